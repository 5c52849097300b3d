// Cursors that share a table: in one process through one connection, and against
// another process that writes, holds a lock, or is killed in the middle of a write.
#include "host/data/import/table_builder.h"
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this. It is passed to posix_spawn, so that the child
// gets the same environment as the test.
extern char** environ;

using namespace host::data;
using namespace testing_support;

namespace {

/// The table_writer helper, run as a child process with its output on a pipe.
class Writer {
public:
    Writer(const std::filesystem::path& work, std::vector<std::string> args)
    {
        // The program's own path goes first, as argv[0]. This must be done before argv is filled:
        // argv points into these strings, and a later insert could move them.
        args.insert(args.begin(), {VELTA_TABLE_WRITER, work.string()});
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) {
            // ADD_FAILURE is used because gtest's ASSERT can't be used in a constructor. After the
            // return, m_pid is -1 and m_out is null, so the destructor has nothing to kill or
            // close.
            ADD_FAILURE() << "pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe. It has no use for the
        // read end, which is closed in the child.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (posix_spawn(&m_pid, VELTA_TABLE_WRITER, &actions, nullptr, argv.data(), environ) != 0)
            ADD_FAILURE() << "can't start " << VELTA_TABLE_WRITER;
        // The close that follows matters for the reader: while the parent held its own copy of the
        // write end, readLine() would wait for ever instead of seeing the end of the output.
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The stream takes over the descriptor, so the fclose in the destructor closes both.
        m_out = fdopen(fds[0], "r");
    }
    ~Writer()
    {
        // The check matters, because kill with a pid of -1 would signal all processes the user may
        // signal, not none.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            // A killed child stays in the process table until its parent collects it.
            wait();
        }
        if (m_out)
            fclose(m_out);
    }
    // A copy would kill the same child and close the same stream a second time.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    /// The next line of output, without its newline; empty at the end.
    std::string readLine()
    {
        char buffer[256];
        // An empty result therefore means the end of the output, and callers use it to stop or to
        // notice that the child has gone.
        if (!m_out || !fgets(buffer, sizeof buffer, m_out))
            return {};
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        return line;
    }
    int wait()
    {
        int status = 0;
        if (m_pid > 0)
            waitpid(m_pid, &status, 0);
        // Marks the child as collected. Its pid may now be used for another process, which the
        // destructor must not kill.
        m_pid = -1;
        return status;
    }
    // SIGKILL can't be caught, so the child gets no chance to roll back or to tidy its files.
    // Lines it had already written stay in the pipe and can still be read afterwards.
    void killHard()
    {
        ::kill(m_pid, SIGKILL);
        wait();
    }

private:
    pid_t m_pid = -1;
    FILE* m_out = nullptr;
};

void runWriter(const TempWorkspace& ws, std::vector<std::string> args)
{
    Writer writer(ws.work(), std::move(args));
    // Waits for the child to end, so that what the test does next comes after the child's work.
    // WIFEXITED tells a normal end from death by a signal, where there is no exit code to look at.
    const int status = writer.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "table_writer failed";
}

const FieldList SeqFields {{"Name", "A40"}, {"Seq", "+"}};

// Makes rows with a value for the first field only. With SeqFields the table numbers them itself,
// so A, B, C get Seq 1, 2, 3.
std::vector<Row> named(const Names& names)
{
    std::vector<Row> rows;
    for (const auto& name : names)
        rows.push_back({Value(name)});
    return rows;
}

} // namespace

TEST(CursorSharing, TwoCursorsSeeEachOthersInsertsAndDeletesAtOnce)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B", "C"}));
    TCursor first(ws.session()), second(ws.session());
    ASSERT_TRUE(first.open("T.DB"));
    // The alias and the lower case lead to the same table as "T.DB". The rest of the test depends
    // on both cursors sharing it.
    ASSERT_TRUE(second.open(":work:t.db"));
    ASSERT_TRUE(first.edit());
    ASSERT_TRUE(second.edit());
    ASSERT_TRUE(second.moveToRecord(2)); // on B

    // An insert before B through the first cursor: the second stays on B, now row 3.
    ASSERT_TRUE(first.moveToRecord(2));
    ASSERT_TRUE(first.insertBeforeRecord());
    ASSERT_TRUE(first.setValue("Name", Value("X")));
    ASSERT_TRUE(first.postRecord());
    // The rows are now A X B C, so the second cursor keeps its row while its number goes from 2 to
    // 3.
    EXPECT_EQ(second.nRecords(), 4);
    EXPECT_EQ(second.value("Name").display(), "B");
    EXPECT_EQ(second.recNo(), 3);

    // The first deletes B, where the second stands: the second is on the row that followed.
    ASSERT_TRUE(first.locate("Name", Value("B")));
    ASSERT_TRUE(first.deleteRecord());
    EXPECT_EQ(second.value("Name").display(), "C");
    EXPECT_EQ(second.recNo(), 3);
    // The second cursor was put on C by the other's delete and never moved there itself. Refusing
    // keeps it from deleting a row the caller didn't choose; after a move of its own, such as
    // end() below, deleting works again.
    EXPECT_FALSE(second.deleteRecord()) << "the row it stood on went elsewhere";
    EXPECT_EQ(second.nRecords(), 3);

    // The second deletes the last row, where the first stands: the first is on the new last.
    ASSERT_TRUE(first.end());
    ASSERT_TRUE(second.end());
    ASSERT_TRUE(second.deleteRecord());
    // The rows were A X C. With C gone, no row follows the first cursor's place, so it goes back
    // to X. Its own moves didn't run past the end, so eot stays false.
    EXPECT_EQ(first.value("Name").display(), "X");
    EXPECT_EQ(first.recNo(), 2);
    EXPECT_FALSE(first.eot());

    // An edit through one is read through the other.
    ASSERT_TRUE(second.home());
    ASSERT_TRUE(second.setValue("Name", Value("A2")));
    ASSERT_TRUE(second.postRecord());
    ASSERT_TRUE(first.home());
    EXPECT_EQ(first.value("Name").display(), "A2");
    // Taken before the second cursor posts again, so the comparison below shows that a change made
    // elsewhere raises this cursor's count.
    const uint64_t seen = first.changeCount();
    ASSERT_TRUE(second.setValue("Name", Value("A3")));
    ASSERT_TRUE(second.endEdit());
    EXPECT_GT(first.changeCount(), seen);
    // The argument is the position of the field, not of a row. The first cursor has not moved
    // since home(), and still reads the new value.
    EXPECT_EQ(first.value(1).display(), "A3");
}

TEST(CursorSharing, AKeyedRowMovedByAnotherCursorIsFollowed)
{
    TempWorkspace ws;
    makeTable(ws.session(), "K.DB", {{"Name", "A10"}}, named({"A", "C", "E"}), {"Name"});
    TCursor first(ws.session()), second(ws.session());
    ASSERT_TRUE(first.open("K.DB"));
    ASSERT_TRUE(second.open("K.DB"));
    ASSERT_TRUE(second.qLocate({Value("C")}));
    EXPECT_EQ(second.recNo(), 2);
    ASSERT_TRUE(first.edit());
    ASSERT_TRUE(first.qLocate({Value("C")}));
    ASSERT_TRUE(first.setValue("Name", Value("F")));
    ASSERT_TRUE(first.postRecord());
    // The rows go from A C E to A E F. Both cursors stay with the changed row, from place 2 to
    // place 3, although only the first one made the change.
    EXPECT_EQ(first.recNo(), 3);
    EXPECT_EQ(second.value("Name").display(), "F");
    EXPECT_EQ(second.recNo(), 3);
    ASSERT_TRUE(first.home());
    ASSERT_TRUE(first.deleteRecord());
    // A row deleted above moves F from 3 to 2 without changing what the second cursor stands on.
    EXPECT_EQ(second.recNo(), 2);
    EXPECT_EQ(column(ws.session(), "K.DB"), (Names {"E", "F"}));
}

TEST(CursorSharing, AKeyedUpdateIsReadBackThroughASecondCursor)
{
    struct Case {
        const char* name;
        Row update; // Name (the key), Note
        std::string seen; // by the second cursor, which stood on the row: "Name|Note"
        int64_t recNo; // of the second cursor
        Names rows; // "Name|Note", walked by the second cursor
    };
    // The place follows from the new key among A, E and G. F passes E and becomes row 3, H passes
    // G as well and becomes row 4, "0" sorts before the letters and becomes row 1, and D stays
    // between A and E as row 2.
    const Case cases[] = {
        {"a field beside the key", {"C", "x"}, "C|x", 2, {"A|a", "C|x", "E|e", "G|g"}},
        {"the key moves down", {"F", "c"}, "F|c", 3, {"A|a", "E|e", "F|c", "G|g"}},
        {"the key moves to the end", {"H", "c"}, "H|c", 4, {"A|a", "E|e", "G|g", "H|c"}},
        {"the key moves to the front", {"0", "c"}, "0|c", 1, {"0|c", "A|a", "E|e", "G|g"}},
        {"the key and a field in place", {"D", "d"}, "D|d", 2, {"A|a", "D|d", "E|e", "G|g"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        makeTable(ws.session(), "K.DB", {{"Name", "A10"}, {"Note", "A10"}},
            {{"A", "a"}, {"C", "c"}, {"E", "e"}, {"G", "g"}}, {"Name"});
        TCursor first(ws.session()), second(ws.session());
        ASSERT_TRUE(first.open("K.DB"));
        ASSERT_TRUE(second.open("K.DB"));
        const auto current = [&second] {
            return second.value("Name").display() + "|" + second.value("Note").display();
        };
        // The second cursor has read the row, and a block of rows around it.
        ASSERT_TRUE(second.qLocate({Value("C")}));
        // Reading here is part of the setup: what the second cursor holds of the row is now out of
        // date once the first one posts.
        EXPECT_EQ(current(), "C|c");
        ASSERT_TRUE(first.edit());
        ASSERT_TRUE(first.qLocate({Value("C")}));
        // Sets the key and Note in one pending record, so both change in a single post.
        ASSERT_TRUE(first.copyFromArray(c.update));
        ASSERT_TRUE(first.postRecord()) << first.status().message();
        EXPECT_EQ(current(), c.seen);
        EXPECT_EQ(second.recNo(), c.recNo);
        Names rows;
        // The table has four rows. The limit of 10 ends a walk that goes round in circles, so the
        // test fails instead of hanging.
        for (bool more = second.home(); more && rows.size() < 10; more = second.nextRecord())
            rows.push_back(current());
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(CursorSharing, AnotherProcessesWritesAreSeenByAnOpenCursor)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B", "C"}));
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.moveToRecord(2));
    EXPECT_EQ(cursor.value("Name").display(), "B");

    runWriter(ws, {"append", "D"});
    // The cursor is neither reopened nor moved after the child has written, but already counts the
    // new row and is still on B.
    EXPECT_EQ(cursor.nRecords(), 4);
    EXPECT_EQ(cursor.value("Name").display(), "B");
    ASSERT_TRUE(cursor.end());
    EXPECT_EQ(cursor.value("Name").display(), "D");
    // The child's row took number 4, following the three made in this process.
    EXPECT_EQ(cursor.value("Seq").integer(), 4);

    ASSERT_TRUE(cursor.moveToRecord(2));
    runWriter(ws, {"delete", "B"});
    // Losing the current row to another process works as with a cursor in the same one: the
    // following row takes its place.
    EXPECT_EQ(cursor.value("Name").display(), "C");
    EXPECT_EQ(cursor.recNo(), 2);
    EXPECT_EQ(cursor.nRecords(), 3);

    // Our own insert after theirs gets the next number.
    ASSERT_TRUE(cursor.edit());
    ASSERT_TRUE(cursor.insertAfterRecord());
    ASSERT_TRUE(cursor.setValue("Name", Value("E")));
    ASSERT_TRUE(cursor.endEdit());
    // Only three rows were left before this insert, but 4 was the last number given.
    EXPECT_EQ(cursor.value("Seq").integer(), 5);
    // E went in after C, where the cursor stood, and so comes before the D that was appended
    // earlier.
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A", "C", "E", "D"}));
}

TEST(CursorSharing, ABatchOfRowsSeesAnotherProcessesCommitsMadeBeforeIt)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B", "C"}));
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    std::vector<std::vector<Value>> rows;
    ASSERT_TRUE(cursor.readRows(2, rows));
    ASSERT_EQ(rows.size(), 2U);
    // C would have been the next row to read. Both changes fall between two batches, while the
    // cursor stands on B.
    runWriter(ws, {"delete", "C"});
    runWriter(ws, {"append", "D"});
    ASSERT_TRUE(cursor.nextRecord());
    ASSERT_TRUE(cursor.readRows(10, rows)) << cursor.status().message();
    Names names;
    for (const auto& row : rows)
        names.push_back(row.front().display() + "|" + row.back().display());
    // The step from B goes straight to D. Rows remembered from the first batch's time would give C
    // here, and would lack D.
    EXPECT_EQ(names, (Names {"D|4"}));
}

TEST(CursorSharing, AWriterKilledWhileInsertingLosesNoCommittedRow)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, {});
    std::vector<int64_t> committed;
    {
        Writer writer(ws.work(), {"insert-forever"});
        // Waiting for 40 lines makes sure that the child is well into its inserts when it is
        // killed.
        for (int i = 0; i < 40; ++i) {
            const std::string line = writer.readLine();
            ASSERT_FALSE(line.empty()) << "the writer stopped";
            committed.push_back(std::stoll(line));
        }
        writer.killHard();
        // The pipe may still hold numbers printed before the kill. They count as committed as
        // well, so they are read up to the end of the output.
        for (std::string line; !(line = writer.readLine()).empty();)
            committed.push_back(std::stoll(line));
    }
    // A new session opens the table as the killed child left it.
    Session session(ws.aliases());
    std::set<std::string> seqs;
    const Names stored = column(session, "T.DB", "Seq");
    for (const auto& seq : stored)
        EXPECT_TRUE(seqs.insert(seq).second) << "Seq " << seq << " twice";
    // Checked in one direction only: the child may have been killed after storing a row but before
    // printing its number, so the table can hold more rows than were reported.
    for (int64_t seq : committed)
        EXPECT_TRUE(seqs.count(std::to_string(seq))) << "committed row " << seq << " lost";

    TCursor cursor(session);
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.edit());
    ASSERT_TRUE(cursor.end());
    ASSERT_TRUE(cursor.insertAfterRecord());
    ASSERT_TRUE(cursor.setValue("Name", Value("after")));
    ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
    // Numbers start at 1 and don't repeat, so the highest is at least the number of rows. The new
    // one has to lie above that and above the last number the child reported.
    EXPECT_GT(cursor.value("Seq").integer(), static_cast<int64_t>(stored.size()));
    EXPECT_GT(cursor.value("Seq").integer(), committed.back());
}

TEST(CursorSharing, AWriterKilledInTheMiddleOfATransactionIsRolledBack)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B"}));
    {
        Writer writer(ws.work(), {"mid-transaction"});
        // Waits until the child says it is inside its transaction. Without this the kill could
        // come before there was anything to roll back.
        ASSERT_EQ(writer.readLine(), "ready");
        // SQLite keeps the old pages in a file with this name while a transaction is writing. It
        // is the sign that the kill leaves unfinished work behind.
        EXPECT_TRUE(std::filesystem::exists(ws.work() / "T.DB-journal"));
        writer.killHard();
    }
    Session session(ws.aliases());
    Table table(session);
    // SQLite plays the journal back when the file is next read, so the table is whole again for
    // the new session and the journal is gone.
    ASSERT_TRUE(table.attach("T.DB"));
    EXPECT_TRUE(table.isTable());
    EXPECT_EQ(column(session, "T.DB"), (Names {"A", "B"}));
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "T.DB-journal"));
    TCursor cursor(session);
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.edit());
    ASSERT_TRUE(cursor.insertRecord());
    ASSERT_TRUE(cursor.setValue("Name", Value("C")));
    ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
    // A and B took 1 and 2, and the transaction that was undone leaves no gap after them.
    EXPECT_EQ(cursor.value("Seq").integer(), 3);
}

TEST(CursorSharing, ATableBuiltOverOneAKilledWriterLeftTakesNoneOfItsJournal)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B"}));
    {
        Writer writer(ws.work(), {"mid-transaction"});
        ASSERT_EQ(writer.readLine(), "ready");
        writer.killHard();
    }
    // Makes sure the old journal is still there when the new table is built; otherwise the rest
    // would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(ws.work() / "T.DB-journal"));
    TableBuilder builder(ws.session());
    // SQLite finds a journal by the name of the file beside it. One left from the old T.DB could
    // be played back into the new one and write old pages over it.
    ASSERT_TRUE(builder.begin("T.DB", {{*FieldDef::make("Name", "A40")}, {}}, true).ok());
    ASSERT_TRUE(builder.append({Value("new")}).ok());
    ASSERT_TRUE(builder.finish().ok());
    Session session(ws.aliases());
    EXPECT_EQ(column(session, "T.DB"), (Names {"new"}));
    std::string error;
    // Opens the file with SQLite directly, past the cursor layer, to look at its pages as well as
    // its rows.
    auto db = testing_support::openSqlite(ws.work() / "T.DB", sql::OpenMode::ReadOnly, error);
    ASSERT_TRUE(db) << error;
    auto check = testing_support::prepared(*db, "PRAGMA integrity_check");
    ASSERT_TRUE(check && check->step() == sql::Statement::Step::Row);
    // SQLite answers with a single "ok" when it finds no damage, and otherwise with descriptions
    // of the problems.
    EXPECT_EQ(check->column(0).display(), "ok");
}

TEST(CursorSharing, ALockedTableFailsAfterABoundedWait)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A"}));
    // A short wait keeps the test quick, as the lock is held until the test lets go of it.
    ws.session().setBusyTimeoutMs(100);
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.edit());

    std::string error;
    // A connection of its own, outside the session, so its locks act on the cursor like those of a
    // stranger.
    auto holder = testing_support::openSqlite(ws.work() / "T.DB", sql::OpenMode::ReadWrite, error);
    // Another writer: reads go on, our write waits and gives up.
    ASSERT_TRUE(holder->exec("BEGIN IMMEDIATE; UPDATE data SET \"Name\" = 'held'").ok());
    ASSERT_TRUE(cursor.insertAfterRecord());
    ASSERT_TRUE(cursor.setValue("Name", Value("B")));
    EXPECT_FALSE(cursor.postRecord());
    // The holder has changed the name to "held" but not committed it, so readers still get "A".
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A"}));
    // A writer in the middle of its commit: nothing can be read either.
    ASSERT_TRUE(holder->exec("ROLLBACK; BEGIN EXCLUSIVE; UPDATE data SET \"Name\" = 'held'").ok());
    // The record from the failed post is still pending, so this tries the same one again.
    EXPECT_FALSE(cursor.postRecord());
    Session elsewhere(ws.aliases());
    elsewhere.setBusyTimeoutMs(100);
    TCursor stranger(elsewhere);
    EXPECT_FALSE(stranger.open("T.DB"));
    // Busy lets a caller tell a table that is locked for now from one that can't be opened at all.
    EXPECT_TRUE(stranger.status().is(host::data::StatusCode::Busy)) << stranger.status().message();
    Table table(elsewhere);
    ASSERT_TRUE(table.attach("T.DB"));
    // attach() succeeds under the lock, but isTable() has to look into the file. Its false means
    // "could not tell" here, and the status says so.
    EXPECT_FALSE(table.isTable());
    EXPECT_TRUE(table.status().is(host::data::StatusCode::Busy)) << table.status().message();
    ASSERT_TRUE(holder->exec("ROLLBACK").ok());
    // The same object is asked again after the lock is gone, so neither the answer nor the Busy
    // status may be kept from before.
    EXPECT_TRUE(table.isTable());
    EXPECT_FALSE(table.status().is(host::data::StatusCode::Busy));
    EXPECT_FALSE(stranger.open("NONE.DB"));
    EXPECT_FALSE(stranger.status().is(host::data::StatusCode::Busy))
        << "a missing table is no lock";

    // The pending record has come through two failed posts and is now written without being
    // entered again.
    EXPECT_TRUE(cursor.postRecord()) << cursor.status().message();
    ASSERT_TRUE(cursor.endEdit());
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A", "B"}));
    // The two failed posts used no number, so B gets 2, right after A.
    EXPECT_EQ(cursor.value("Seq").integer(), 2);
}
