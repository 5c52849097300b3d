// What the engine refuses to hand to SQLite: FIFOs (as a table or as its journal), which
// would block open() until a writer came, and names or paths too long for a table and
// its journal, refused with the reason instead of SQLite's "unable to open".
#include "host/data/import/table_builder.h"
#include "host/data/query_storage.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace host::data;
using namespace testing_support;

namespace {

/// Counts the readers that open a FIFO, and lets each of them go at once (a writer
/// opens and closes it), so that a fault shows as a count, not as a hung test.
class FifoWatch {
public:
    explicit FifoWatch(std::filesystem::path fifo)
        : m_fifo(std::move(fifo))
        , m_thread([this] { watch(); })
    {
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    int readers() const { return m_readers; }

private:
    void watch()
    {
        while (!m_stop) {
            // Succeeds only while a reader waits on the other end.
            const int fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ++m_readers;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::filesystem::path m_fifo;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_readers {0};
    std::thread m_thread;
};

} // namespace

TEST(FileKinds, AFifoIsNeverOpenedAsATableNorAsItsJournal)
{
    TempWorkspace ws;
    makeTable(ws.session(), "GOOD.DB", {{"Name", "A20"}}, {{Value("kept")}});
    const struct {
        const char* what;
        const char* table;
        const char* fifo;
        std::string reason;
    } cases[] = {
        {"a FIFO named as a table", "PIPE.DB", "PIPE.DB", "it is no regular file"},
        {"a table whose journal is a FIFO", "GOOD.DB", "GOOD.DB-journal",
            "its journal " + (ws.work() / "GOOD.DB-journal").string() + " is no regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fifo = ws.work() / c.fifo;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const auto file = ws.work() / c.table;
        {
            FifoWatch watch(fifo);
            Session session(ws.aliases()); // nothing cached from before
            const auto schema = readTableSchema(session, TableRef::file(file));
            EXPECT_FALSE(schema.ok());
            EXPECT_EQ(schema.status().message(), c.reason);
            TCursor cursor(session);
            EXPECT_FALSE(cursor.open(c.table));
            Table table(session);
            ASSERT_TRUE(table.attach(c.table));
            EXPECT_FALSE(table.isTable());
            AnswerWriter writer(session);
            EXPECT_EQ(
                writer.begin(ws.priv() / "ANSWER.DB", {TableRef::file(file)}).message(), c.reason);
            EXPECT_EQ(watch.readers(), 0) << "the FIFO was opened";
        }
        std::filesystem::remove(fifo);
    }
    EXPECT_EQ(column(ws.session(), "GOOD.DB", "Name"), Names {"kept"});
}

TEST(FileKinds, ANameOrPathTooLongForATableIsRefusedWithTheReason)
{
    TempWorkspace ws;
    // Directories nested so deep that a table's path in them passes the limit.
    std::filesystem::path deep = ws.root() / "deep";
    while (deep.native().size() < 520)
        deep /= std::string(100, 'd');
    std::filesystem::create_directories(deep);
    const std::string fits(241, 'N'), tooLong(248, 'N');
    const std::size_t deepPath = (deep / "T.DB").native().size();
    const std::string pathReason = "the path is too long (" + std::to_string(deepPath)
        + " bytes; a table's path has at most 504)";
    const struct {
        const char* what;
        std::filesystem::path file;
        std::string reason; // empty: the table is made, and takes rows
    } cases[] = {
        {"a long name that leaves room for the journal", ws.work() / (fits + ".DB"), ""},
        {"a name with no room for its journal", ws.work() / (tooLong + ".DB"),
            "the name is too long (251 bytes; a table's file name has at most 247)"},
        {"a path past the longest SQLite takes", deep / "T.DB", pathReason},
    };
    const TableSchema schema {{*FieldDef::make("Name", "A20")}, {}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Session session({c.file.parent_path(), ws.priv(), ws.velta()});
        const std::string name = c.file.filename().string();

        Table table(session);
        ASSERT_TRUE(table.attach(name));
        EXPECT_EQ(table.create(schema.fields), c.reason.empty());
        EXPECT_EQ(table.status().message(), c.reason);
        std::filesystem::remove(c.file);

        TableBuilder builder(session);
        const Status begun = builder.begin(name, schema);
        EXPECT_EQ(begun.message(), c.reason);
        if (begun.ok()) {
            ASSERT_TRUE(builder.append({Value("built")}).ok());
            ASSERT_TRUE(builder.finish().ok());
            TCursor cursor(session);
            ASSERT_TRUE(cursor.open(name)) << cursor.status().message();
            ASSERT_TRUE(cursor.edit());
            ASSERT_TRUE(cursor.setValue("Name", Value("edited"))) << cursor.status().message();
            EXPECT_TRUE(cursor.endEdit()) << cursor.status().message();
            EXPECT_EQ(column(session, name, "Name"), Names {"edited"});
        }

        AnswerWriter writer(session);
        EXPECT_EQ(writer.begin(c.file, {}).message(), c.reason);
    }
    // A table that came there by other means does not open either, and says why.
    std::filesystem::copy_file(ws.work() / (fits + ".DB"), deep / "T.DB");
    Session session({deep, ws.priv(), ws.velta()});
    const auto found = readTableSchema(session, TableRef::file(deep / "T.DB"));
    EXPECT_FALSE(found.ok());
    EXPECT_EQ(found.status().message(), pathReason);
}

// A table file cut short (a copy that stopped half-way, a full disk) may still open in
// SQLite, whose first pages hold its schema: the engine refuses it as damaged at once,
// instead of reading rows that end in the middle.
TEST(FileKinds, ATableFileCutShortIsRefusedAsDamaged)
{
    TempWorkspace ws({}, {}, true);
    TableBuilder builder(ws.session());
    ASSERT_TRUE(builder.begin("T.DB", {{*FieldDef::make("Name", "A40")}, {}}).ok());
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(builder.append({Value("a row of some length " + std::to_string(i))}).ok());
    ASSERT_TRUE(builder.finish().ok());

    const auto file = ws.work() / "T.DB";
    const auto size = std::filesystem::file_size(file);
    // Where SQLite finds the cut itself, it says so; else the engine does.
    const std::string damaged = "not a table: the file is damaged";
    const struct {
        const char* what;
        std::uintmax_t size;
        std::string reason;
    } cases[] = {
        {"half of its pages", size / 2 / 4096 * 4096,
            "not a table: database disk image is malformed"},
        {"its last page", size - 4096, "not a table: database disk image is malformed"},

        {"not a whole number of pages", size - 100, damaged},
    };
    const std::string bytes = TempWorkspace::readFile(file);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ws.writeFile(file, bytes.substr(0, static_cast<size_t>(c.size)));
        Session session(ws.aliases());
        TCursor cursor(session);
        EXPECT_FALSE(cursor.open("T.DB"));
        EXPECT_EQ(cursor.status().code(), StatusCode::Invalid);
        EXPECT_EQ(cursor.status().message(), c.reason);
    }
}
