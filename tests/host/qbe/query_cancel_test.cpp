// A run of long work that the user cancels, before it starts, while rows are found or
// while they are written: the run fails as cancelled, the old answer stays byte for byte,
// and the work stops where it was, far short of the rows it would have reached; a run left
// alone counts the rows it finds and writes.
#include "host/data/import/table_builder.h"
#include "host/data/long_work.h"
#include "tests/host/qbe/query_fixture.h"

#include <atomic>
#include <thread>

namespace velta::testing {
namespace {

using host::data::WorkProgress;
using host::qbe::ErrorCode;
using host::qbe::Query;

enum class CancelAt { Never, Before, WhileFinding, WhileWriting };

/// Runs long work on a thread of its own, as the desktop does, and cancels it when told.
class CancellingRunner final : public host::data::WorkRunner {
public:
    explicit CancellingRunner(CancelAt at)
        : m_at(at)
    {
    }
    void run(std::string_view, const std::function<void(WorkProgress&)>& work) override
    {
        WorkProgress progress;
        if (m_at == CancelAt::Before)
            progress.cancel();
        std::atomic<bool> done {false};
        std::thread worker([&] {
            work(progress);
            done = true;
        });
        if (m_at == CancelAt::WhileFinding || m_at == CancelAt::WhileWriting) {
            const auto reached = [&] {
                return (m_at == CancelAt::WhileFinding ? progress.rowsFound() : progress.rows())
                    >= 1000;
            };
            while (!done && !reached())
                std::this_thread::yield();
            progress.cancel();
        }
        worker.join();
        m_rows = progress.rows();
        m_found = progress.rowsFound();
    }
    int64_t rows() const { return m_rows; }
    int64_t found() const { return m_found; }

private:
    CancelAt m_at;
    int64_t m_rows = 0;
    int64_t m_found = 0;
};

TEST_F(QbeTest, ACancelledRunKeepsTheOldAnswerByteForByte)
{
    host::data::TableSchema schema;
    schema.fields = {*host::data::FieldDef::make("N", "I"), *host::data::FieldDef::make("M", "I")};
    for (const char* path : {":WORK:MANY.DB", ":WORK:OTHER.DB"}) {
        host::data::TableBuilder many(session());
        ASSERT_TRUE(many.begin(path, schema).ok());
        for (int i = 1; i <= 700; ++i)
            ASSERT_TRUE(many.append({i, i % 7}).ok());
        ASSERT_TRUE(many.finish().ok());
    }
    // Each row with the 100 of the other table that share its M: 70,000 rows to write.
    const std::string text = queryText(
        {"MANY.DB | N | M |", " | check | _m |", "", "OTHER.DB | N | M |", " | check | _m |"});

    struct Case {
        const char* name;
        CancelAt at;
    } cases[] = {
        {"before the run", CancelAt::Before}, {"while rows are written", CancelAt::WhileWriting}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerRows(queryText({"ITEMS.DB | Product |", " | check |"}));
        const std::string bytes = TempWorkspace::readFile(answerFile());
        CancellingRunner runner(c.at);
        session().setWorkRunner(&runner);
        Query query(session());
        ASSERT_TRUE(query.readFromString(text));
        EXPECT_FALSE(query.executeQBE(":PRIV:ANSWER.DB"));
        session().setWorkRunner(nullptr);
        EXPECT_EQ(query.lastError().code, ErrorCode::Cancelled);
        EXPECT_EQ(query.errorMessage(), "Query cancelled.");
        EXPECT_EQ(TempWorkspace::readFile(answerFile()), bytes);
    }

    // The rows found and written are counted, also where four workers find them.
    for (unsigned workers : {1U, 4U}) {
        SCOPED_TRACE(workers);
        session().setQueryWorkers({workers, 1, 0});
        CancellingRunner runner(CancelAt::Never);
        session().setWorkRunner(&runner);
        Query query(session());
        ASSERT_TRUE(query.readFromString(text));
        EXPECT_TRUE(query.executeQBE(":PRIV:ANSWER.DB"));
        session().setWorkRunner(nullptr);
        EXPECT_EQ(runner.found(), 70000);
        EXPECT_EQ(runner.rows(), 70000);
        EXPECT_EQ(answerRows(text).size(), 70000u);
    }
}

// Each row of one table with each of the other: a million rows that the run, uncancelled,
// would find and write; once Cancel is pressed every statement of the run stops.
TEST_F(QbeTest, CancelStopsTheWorkFarShortOfItsEnd)
{
    host::data::TableSchema schema;
    schema.fields = {*host::data::FieldDef::make("N", "I"), *host::data::FieldDef::make("M", "I")};
    for (const char* path : {":WORK:LEFT.DB", ":WORK:RIGHT.DB"}) {
        host::data::TableBuilder rows(session());
        ASSERT_TRUE(rows.begin(path, schema).ok());
        for (int i = 1; i <= 1000; ++i)
            ASSERT_TRUE(rows.append({i, 0}).ok());
        ASSERT_TRUE(rows.finish().ok());
    }
    constexpr int64_t Total = 1'000'000;
    const std::string text = queryText(
        {"LEFT.DB | N | M |", " | check | _m |", "", "RIGHT.DB | N | M |", " | check | _m |"});
    // Found whole on one connection, and in parts on four workers, each of which stops.
    struct Case {
        const char* name;
        CancelAt at;
        unsigned workers;
    } cases[] = {{"while rows are found", CancelAt::WhileFinding, 1},
        {"while rows are written", CancelAt::WhileWriting, 1},
        {"while rows are found in parts", CancelAt::WhileFinding, 4},
        {"while rows found in parts are written", CancelAt::WhileWriting, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session().setQueryWorkers({c.workers, 1, 0});
        CancellingRunner runner(c.at);
        session().setWorkRunner(&runner);
        Query query(session());
        ASSERT_TRUE(query.readFromString(text));
        EXPECT_FALSE(query.executeQBE(":PRIV:ANSWER.DB"));
        session().setWorkRunner(nullptr);
        EXPECT_EQ(query.lastError().code, ErrorCode::Cancelled);
        const int64_t reached = c.at == CancelAt::WhileFinding ? runner.found() : runner.rows();
        EXPECT_GE(reached, 1000);
        EXPECT_LT(reached, Total / 2) << "the work went on after Cancel";
    }
}

} // namespace
} // namespace velta::testing
