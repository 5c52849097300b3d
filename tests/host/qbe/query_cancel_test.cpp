// A run of long work that the user cancels, before it starts or while rows are written:
// the run fails as cancelled and the old answer stays byte for byte; a run left alone
// counts the rows it finds and writes.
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

enum class CancelAt { Never, Before, WhileWriting };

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
        if (m_at == CancelAt::WhileWriting) {
            while (!done && progress.rows() < 1000)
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

} // namespace
} // namespace velta::testing
