// How many connections a process makes to a server's working database, and what sharing
// them must not change: every open table on one connection, two tables' transactions at
// once still committed apart, each table's change notices its own, and a record lock
// held through the shared connection while the post runs on another. Needs
// VELTA_TEST_WORK_SERVER; ctest runs it in a throwaway cluster.
#include "host/data/cursor/table_transaction.h"
#include "host/data/server/server_connection.h"
#include "tests/support/seen_within.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <memory>

using namespace host::data;
using namespace testing_support;

namespace {

const FieldList NoteFields {{"Name", "A20"}, {"Note", "A20"}};
const Rows NoteRows {{Value("A"), Value("a")}, {Value("B"), Value("b")}};

class ServerConnections : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.aliases().workServer) << "VELTA_TEST_WORK_SERVER is not set";
        auto opened = server::ServerConnection::open(*ws.aliases().workServer);
        ASSERT_TRUE(opened.ok()) << opened.status().message();
        admin = std::move(*opened);
        ASSERT_TRUE(admin->exec("SET application_name = 'admin'").ok());
        for (const char* name : {"A.DB", "B.DB", "C.DB"})
            makeTable(ws.session(), name, NoteFields, NoteRows);
        ws.forgetSession();
    }
    /// Velta's connections to the database but the administrator's, once they settle
    /// (a closed connection's server process ends a moment later).
    bool settlesAt(int64_t expected)
    {
        int64_t count = -1;
        return seenWithin([&] {
            (void)admin->forEachRow("SELECT count(*) FROM pg_stat_activity WHERE"
                                    " datname = current_database() AND application_name = 'velta'",
                {}, [&](const std::vector<Value>& row) {
                    count = row[0].integer();
                    return true;
                });
            return count == expected;
        }) || (ADD_FAILURE() << count << " connections, not " << expected, false);
    }
    TempWorkspace ws;
    std::unique_ptr<server::ServerConnection> admin;
};

bool setNote(TCursor& cursor, const char* note)
{
    return cursor.home() && cursor.setValue("Note", Value(note)) && cursor.postRecord();
}

} // namespace

// The tables a user has open, their reads and writes, cost the process one connection;
// a transaction begun while another table's holds it gets a second, which is kept for the
// next time; a third at once is given up as it ends.
TEST_F(ServerConnections, EveryTableOfAProcessSharesOneConnection)
{
    ASSERT_TRUE(settlesAt(0));
    Session session(ws.aliases());
    TCursor a(session), b(session), c(session);
    for (TCursor* cursor : {&a, &b, &c})
        ASSERT_TRUE(cursor->open(cursor == &a ? "A.DB"
                            : cursor == &b    ? "B.DB"
                                              : "C.DB")
            && cursor->edit())
            << cursor->status().message();
    ASSERT_TRUE(setNote(a, "a1") && setNote(b, "b1") && setNote(c, "c1"));
    EXPECT_TRUE(settlesAt(1));
    {
        TableTransaction first(a), second(b);
        ASSERT_TRUE(first.active() && second.active()) << second.status().message();
        {
            TableTransaction third(c);
            ASSERT_TRUE(third.active());
            EXPECT_TRUE(settlesAt(3));
        }
        // Apart as before: the second commits alone, the first rolls back alone.
        ASSERT_TRUE(setNote(a, "a2") && setNote(b, "b2"));
        ASSERT_TRUE(second.commit().ok());
    }
    EXPECT_TRUE(settlesAt(2));
    EXPECT_EQ(rowsOf(session, "A.DB"), (Names {"A|a1", "B|b"}));
    EXPECT_EQ(rowsOf(session, "B.DB"), (Names {"A|b2", "B|b"}));
    Session other(ws.aliases());
    EXPECT_EQ(rowsOf(other, "B.DB"), (Names {"A|b2", "B|b"})) << "committed for the others";
}

// Another user's commits to two tables are each seen at the next move on that table:
// the notices that the shared connection hears are kept for the table they name.
TEST_F(ServerConnections, EachTableSeesTheOtherUsersCommitsToIt)
{
    Session session(ws.aliases()), other(ws.aliases());
    TCursor a(session), b(session), theirA(other), theirB(other);
    ASSERT_TRUE(a.open("A.DB") && b.open("B.DB"));
    ASSERT_TRUE(a.home() && b.home());
    ASSERT_TRUE(theirA.open("A.DB") && theirA.edit() && setNote(theirA, "theirs"));
    ASSERT_TRUE(theirB.open("B.DB") && theirB.edit() && setNote(theirB, "theirs"));
    EXPECT_TRUE(seenWithin([&] { return a.home() && a.value("Note").display() == "theirs"; }));
    EXPECT_TRUE(seenWithin([&] { return b.home() && b.value("Note").display() == "theirs"; }));
}

// A record being edited is locked through the shared connection; its post, run while
// another table's transaction holds that connection, goes through another of ours and is
// not refused by our own lock, while another user's edit of the row still is.
TEST_F(ServerConnections, ARecordLockHoldsWhateverConnectionThePostTakes)
{
    Session session(ws.aliases()), other(ws.aliases());
    TCursor a(session), b(session), theirs(other);
    ASSERT_TRUE(a.open("A.DB") && a.edit() && b.open("B.DB") && b.edit());
    ASSERT_TRUE(a.home() && a.setValue("Note", Value("mine"))) << a.status().message();
    ASSERT_TRUE(theirs.open("A.DB") && theirs.edit() && theirs.home());
    EXPECT_FALSE(theirs.setValue("Note", Value("theirs")));
    EXPECT_EQ(theirs.status().code(), StatusCode::Locked) << theirs.status().message();
    {
        TableTransaction holding(b);
        ASSERT_TRUE(holding.active());
        EXPECT_TRUE(a.postRecord()) << a.status().message();
    }
    EXPECT_EQ(rowsOf(other, "A.DB"), (Names {"A|mine", "B|b"}));
    EXPECT_TRUE(theirs.home() && theirs.setValue("Note", Value("theirs")) && theirs.postRecord())
        << "the lock went with the post: " << theirs.status().message();
}
