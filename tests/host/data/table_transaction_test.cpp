// Writes grouped into one transaction on a table: they land together or not at all, the
// lock is held from before the first read to the commit, and a process killed inside
// leaves the table as it was. Also many rows inserted at once.
#include "host/data/cursor/table_transaction.h"
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace host::data;
using namespace testing_support;

namespace {

const FieldList SeqFields {{"Name", "A40"}, {"Seq", "+"}};
const FieldList PairFields {{"First", "A12"}, {"Second", "A12"}, {"Seq", "+"}};
const Names PairKey {"First", "Second"};

Rows named(const Names& names)
{
    Rows rows;
    for (const auto& name : names)
        rows.push_back({Value(name)});
    return rows;
}

/// Moves the first row to the end, as the catalogue form moves a row: a delete, then an
/// insert of the same values.
bool moveFirstToEnd(TCursor& cursor)
{
    std::vector<Value> row;
    return cursor.home() && cursor.copyToArray(row) && cursor.deleteRecord() && cursor.end()
        && cursor.insertAfterRecord() && cursor.copyFromArray(row) && cursor.postRecord();
}

/// Every row as "First+Second+Seq", in table order.
Names pairs(Session& session, const std::string& path)
{
    Names out;
    TCursor cursor(session);
    if (!cursor.open(path) || cursor.nRecords() == 0)
        return out;
    do {
        out.push_back(cursor.value("First").display() + "+" + cursor.value("Second").display() + "+"
            + cursor.value("Seq").display());
    } while (cursor.nextRecord());
    return out;
}

} // namespace

TEST(TableTransaction, WritesLandTogetherOrNotAtAll)
{
    struct Case {
        const char* name;
        bool commit;
        Names expected;
    } cases[] = {
        {"committed", true, {"B", "C", "A", "D"}},
        {"left uncommitted", false, {"A", "B", "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B", "C"}));
        TCursor cursor(ws.session()), other(ws.session());
        ASSERT_TRUE(cursor.open("T.DB") && other.open("T.DB") && other.end());
        ASSERT_TRUE(cursor.edit() && other.edit());
        {
            TableTransaction transaction(cursor);
            ASSERT_TRUE(transaction.active()) << transaction.status().message();
            ASSERT_TRUE(moveFirstToEnd(cursor)) << cursor.status().message();
            ASSERT_TRUE(other.end() && other.insertAfterRecord()
                && other.setValue("Name", Value("D")) && other.postRecord());
            // Inside, every cursor of the session sees the writes.
            EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"B", "C", "A", "D"}));
            if (c.commit) {
                ASSERT_TRUE(transaction.commit().ok()) << transaction.status().message();
            }
        }
        EXPECT_EQ(column(ws.session(), "T.DB"), c.expected);
        Session fresh(ws.aliases());
        EXPECT_EQ(column(fresh, "T.DB"), c.expected);
        // The cursors go on from the table as it is.
        ASSERT_TRUE(cursor.home());
        EXPECT_EQ(cursor.value("Name").display(), c.expected.front());
        EXPECT_EQ(cursor.nRecords(), static_cast<int64_t>(c.expected.size()));
        ASSERT_TRUE(other.end());
        EXPECT_EQ(other.value("Name").display(), c.expected.back());
        // A number given out in a rolled back transaction was never seen: it may go again.
        ASSERT_TRUE(cursor.end() && cursor.insertAfterRecord() && cursor.postRecord());
        EXPECT_EQ(cursor.value("Seq").integer(), c.commit ? 6 : 4);
    }
}

TEST(TableTransaction, AnotherProcessWaitsForTheLockOrTheTransactionDoes)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A"}));
    ws.session().setBusyTimeoutMs(100);
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
    std::string error;
    auto stranger
        = testing_support::openSqlite(ws.work() / "T.DB", sql::OpenMode::ReadWrite, error);
    ASSERT_TRUE(stranger) << error;
    stranger->setBusyTimeout(100);
    {
        // Held before the first read: the stranger's write waits and gives up.
        TableTransaction transaction(cursor);
        ASSERT_TRUE(transaction.active());
        EXPECT_EQ(stranger->exec("UPDATE data SET \"Name\" = 'theirs'").code(), StatusCode::Busy);
        ASSERT_TRUE(transaction.commit().ok());
    }
    {
        // The stranger holds it: the transaction is not had, and nothing is written.
        ASSERT_TRUE(stranger->exec("BEGIN IMMEDIATE").ok());
        TableTransaction transaction(cursor);
        EXPECT_FALSE(transaction.active());
        EXPECT_EQ(transaction.status().code(), StatusCode::Busy);
        EXPECT_FALSE(transaction.commit().ok());
        ASSERT_TRUE(stranger->exec("ROLLBACK").ok());
    }
    {
        // A reader that stays in the stranger's way holds the commit back: rolled back.
        TableTransaction transaction(cursor);
        ASSERT_TRUE(transaction.active());
        ASSERT_TRUE(cursor.insertAfterRecord() && cursor.setValue("Name", Value("B"))
            && cursor.postRecord());
        ASSERT_TRUE(stranger->exec("BEGIN; SELECT count(*) FROM data").ok());
        EXPECT_EQ(transaction.commit().code(), StatusCode::Busy);
        EXPECT_EQ(transaction.status().code(), StatusCode::Busy);
        ASSERT_TRUE(stranger->exec("COMMIT").ok());
    }
    {
        // A read transaction sees one state: the stranger's commit waits for it.
        TableTransaction reading(cursor, TableTransaction::Access::Read);
        ASSERT_TRUE(reading.active());
        EXPECT_EQ(cursor.nRecords(), 1);
        EXPECT_EQ(stranger->exec("UPDATE data SET \"Name\" = 'theirs'").code(), StatusCode::Busy);
        EXPECT_EQ(cursor.value("Name").display(), "A");
        ASSERT_TRUE(reading.commit().ok());
    }
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A"}));
}

TEST(TableTransaction, APartInsideRollsBackAlone)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A"}));
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
    const auto append = [&cursor](const char* name) {
        return cursor.end() && cursor.insertAfterRecord() && cursor.setValue("Name", Value(name))
            && cursor.postRecord();
    };
    {
        TableTransaction outer(cursor);
        ASSERT_TRUE(append("B"));
        {
            TableTransaction inner(cursor);
            ASSERT_TRUE(inner.active()) << inner.status().message();
            ASSERT_TRUE(append("C"));
        }
        {
            TableTransaction inner(cursor);
            ASSERT_TRUE(append("D"));
            ASSERT_TRUE(inner.commit().ok());
        }
        EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A", "B", "D"}));
        ASSERT_TRUE(outer.commit().ok());
    }
    Session fresh(ws.aliases());
    EXPECT_EQ(column(fresh, "T.DB"), (Names {"A", "B", "D"}));
}

// A process killed between the delete and the insert of a move leaves the row where it was.
TEST(TableTransaction, AWriterKilledInsideLeavesTheTableAsItWas)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B", "C"}));
    std::string work = ws.work().string(), program = VELTA_TABLE_WRITER,
                mode = "delete-in-transaction";
    char* argv[] = {program.data(), work.data(), mode.data(), nullptr};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    char ready[16] = {};
    ASSERT_GT(read(fds[0], ready, sizeof ready - 1), 0);
    ::close(fds[0]);
    EXPECT_STREQ(ready, "ready\n");
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    Session fresh(ws.aliases());
    EXPECT_EQ(column(fresh, "T.DB"), (Names {"A", "B", "C"}));
}

TEST(TableTransaction, ManyRowsInsertedAtOnce)
{
    struct Case {
        const char* name;
        Rows existing;
        std::vector<Row> inserted;
        bool accepted;
        Names expected; // First+Second+Seq in key order
    } cases[] = {
        {"numbered in row order, placed by key", {{"B", "C"}}, {{"C", "D"}, {"A", "B"}, {"B", "D"}},
            true, {"A+B+3", "B+C+1", "B+D+4", "C+D+2"}},
        {"a key already there refuses all", {{"B", "C"}}, {{"A", "B"}, {"B", "C"}}, false,
            {"B+C+1"}},
        {"a key twice in the rows refuses all", {}, {{"A", "B"}, {"A", "B"}}, false, {}},
        {"a name too long refuses all", {}, {{"A", "B"}, {"THIRTEENCHARS", "B"}}, false, {}},
        {"none", {{"B", "C"}}, {}, true, {"B+C+1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        makeTable(ws.session(), "P.DB", PairFields, c.existing, PairKey);
        TCursor cursor(ws.session());
        ASSERT_TRUE(cursor.open("P.DB"));
        EXPECT_FALSE(cursor.insertRecords(c.inserted)) << "needs edit mode";
        ASSERT_TRUE(cursor.edit());
        EXPECT_EQ(cursor.insertRecords(c.inserted), c.accepted) << cursor.status().message();
        EXPECT_EQ(pairs(ws.session(), "P.DB"), c.expected);
        Session fresh(ws.aliases());
        EXPECT_EQ(pairs(fresh, "P.DB"), c.expected);
        // The cursor goes on in the new order.
        if (!c.expected.empty()) {
            ASSERT_TRUE(cursor.end());
            EXPECT_EQ(cursor.recNo(), static_cast<int64_t>(c.expected.size()));
        }
    }

    // An unkeyed table takes them at its end, inside a transaction of the caller's too.
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", SeqFields, named({"A"}));
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
    {
        TableTransaction transaction(cursor);
        ASSERT_TRUE(cursor.insertRecords({{Value("B")}, {Value("C")}}));
        ASSERT_TRUE(cursor.end() && cursor.insertAfterRecord()
            && cursor.setValue("Name", Value("D")) && cursor.postRecord());
        ASSERT_TRUE(transaction.commit().ok());
    }
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A", "B", "C", "D"}));
    EXPECT_EQ(column(ws.session(), "T.DB", "Seq"), (Names {"1", "2", "3", "4"}));
}

TEST(TableTransaction, ManyRowsDeletedAtOnce)
{
    struct Case {
        const char* name;
        std::vector<int64_t> deleted; // record numbers
        bool accepted;
        Names left;
        std::string other; // where a cursor that stood on "D" stands afterwards
    } cases[] = {
        {"some, in any order", {4, 1, 2}, true, {"C", "E"}, "E"},
        {"all", {1, 2, 3, 4, 5}, true, {}, ""},
        {"one twice", {2, 2}, true, {"A", "C", "D", "E"}, "D"},
        {"none", {}, true, {"A", "B", "C", "D", "E"}, "D"},
        {"a number past the end deletes none", {1, 6}, false, {"A", "B", "C", "D", "E"}, "D"},
        {"a number before the first deletes none", {0, 2}, false, {"A", "B", "C", "D", "E"}, "D"},
    };
    for (const bool keyed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (keyed ? ", keyed" : ", unkeyed"));
            TempWorkspace ws;
            makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B", "C", "D", "E"}),
                keyed ? Names {"Name"} : Names {});
            TCursor cursor(ws.session()), other(ws.session());
            ASSERT_TRUE(cursor.open("T.DB") && other.open("T.DB") && other.moveToRecord(4));
            ASSERT_TRUE(cursor.edit());
            EXPECT_EQ(cursor.deleteRecords(c.deleted), c.accepted) << cursor.status().message();
            EXPECT_EQ(column(ws.session(), "T.DB"), c.left);
            Session fresh(ws.aliases());
            EXPECT_EQ(column(fresh, "T.DB"), c.left);
            // The cursor stands on the first row; another one on a deleted row moves on to
            // the row that followed it.
            EXPECT_EQ(cursor.value("Name").display(), c.left.empty() ? "" : c.left.front());
            EXPECT_EQ(other.value("Name").display(), c.other);
        }
    }

    // Within a range, the numbers count from its first row.
    TempWorkspace ws;
    makeTable(ws.session(), "P.DB", PairFields, {{"A", "B"}, {"A", "C"}, {"B", "C"}, {"B", "D"}},
        PairKey);
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("P.DB") && cursor.edit() && cursor.setRange({Value("B")}));
    ASSERT_TRUE(cursor.deleteRecords({2}));
    ASSERT_TRUE(cursor.setRange({}));
    EXPECT_EQ(pairs(ws.session(), "P.DB"), (Names {"A+B+1", "A+C+2", "B+C+3"}));
}
