// A working database on a PostgreSQL server, as two users see it: each user a session of
// its own (its own connections), sharing the tables of one schema. Needs
// VELTA_TEST_WORK_SERVER (a connection URI); ctest runs it in a throwaway cluster.
#include "host/data/cursor/table_transaction.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/import/table_builder.h"
#include "host/data/server/server_connection.h"
#include "host/data/server/server_format.h"
#include "host/data/server/server_location.h"
#include "tests/support/seen_within.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace host::data;
using namespace testing_support;

namespace {

// Seq is of type "+", a counter: the tests give only a Name and the table fills the number in, so
// the first row of a fresh table reads back as A|1.
const FieldList SeqFields {{"Name", "A40"}, {"Seq", "+"}};

// Each row is one value short of SeqFields on purpose; the missing Seq is left to the table to
// number.
Rows named(const std::vector<std::string>& names)
{
    Rows rows;
    for (const auto& name : names)
        rows.push_back({Value(name)});
    return rows;
}

// Moves to the end first, so the new record comes after the last row whatever row the cursor stood
// on. The chain stops at the first step that fails, which leaves the reason in cursor.status() and
// may leave the new record unposted; a caller that goes on after a failure calls cancelEdit()
// first.
bool append(TCursor& cursor, const std::string& name)
{
    return cursor.end() && cursor.insertAfterRecord() && cursor.setValue("Name", Value(name))
        && cursor.postRecord();
}

const FieldList NoteFields {{"Name", "A20"}, {"Note", "A20"}};
// Three rows, so that row 2, the one fought over, has a neighbour on both sides. The tables made
// from them have no key, so a renamed row keeps its place: row 3 reads back third as theirs|c.
const Rows NoteRows {{Value("A"), Value("a")}, {Value("B"), Value("b")}, {Value("C"), Value("c")}};
// The tests compare the whole message, so a change to the wording must be made here too.
constexpr const char* RecordLocked = "the record is locked by another user";

// Starts an edit and leaves it pending: setting the first value is what takes the record lock, and
// the caller decides whether to post or cancel. Rows count from 1, so row 2 of NoteRows is B.
// False, with the reason in the cursor's status, when the lock is refused.
bool editRow(TCursor& cursor, int64_t row, const char* field, const char* value)
{
    return cursor.moveToRecord(row) && cursor.setValue(field, Value(value));
}

/// Another user in a process of its own: it opens T.DB for editing (inside a transaction,
/// with `inTransaction`), does `work` and waits to be killed. Its pid once the work is
/// done; -1 when it failed.
pid_t forkUser(
    const Aliases& aliases, bool inTransaction, const std::function<bool(TCursor&)>& work)
{
    // The pipe tells the parent how the child fared: one byte means the work is done, and end of
    // file without a byte means that the child ended early.
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        // The session is made after the fork, so the child's server connections are its own and
        // end with it. The child leaves by _exit() so that it never runs the test program's own
        // cleanup or returns into the test.
        Session session(aliases);
        TCursor cursor(session);
        if (!cursor.open("T.DB") || !cursor.edit())
            _exit(1);
        // Declared outside the if so that the transaction is still open when the process is
        // killed; inside the braces it would end before the work began.
        std::optional<TableTransaction> transaction;
        if (inTransaction)
            transaction.emplace(cursor);
        if (!work(cursor))
            _exit(1);
        (void)!write(ready[1], "r", 1);
        // Holds the cursor, its locks and any transaction as they are until the signal comes.
        // SIGKILL can't be handled, so nothing after this line runs and no destructor gives them
        // back.
        pause();
        _exit(0);
    }
    // The parent has to close its copy of the writing end: while a writer is open, read() on an
    // empty pipe blocks, and a child that failed would leave the parent waiting for good.
    close(ready[1]);
    char byte = 0;
    // With a failed fork child is -1 and the read is skipped, since no one would ever write the
    // byte.
    const bool done = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // A child that ended before it was ready is reaped here, because the caller gets -1 and has no
    // pid left to wait for.
    if (child > 0 && !done)
        waitpid(child, nullptr, 0);
    return done ? child : -1;
}

// Takes a pid that forkUser() returned and the caller has checked to be above 0: kill() with -1
// would signal each process that the user may signal. Waiting afterwards means that the process is
// gone and its sockets closed on return, though the server may notice a moment later.
void killUser(pid_t user)
{
    kill(user, SIGKILL);
    waitpid(user, nullptr, 0);
}

// GoogleTest makes a new fixture for each test, so each one starts with a workspace of its own.
class ServerStorage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, which is why the bodies
        // dereference workServer without looking.
        ASSERT_TRUE(ws.aliases().workServer) << "VELTA_TEST_WORK_SERVER is not set";
    }
    TempWorkspace ws;
};

} // namespace

// A plain TEST without the fixture: reading a location is work on text alone and needs no server.
TEST(ServerLocation, ReadsUrisAndServicesAndTakesOutTheSchema)
{
    // Each case gives the text, whether it names a server, what is left to connect with, and the
    // schema, "velta" when none is given. Taking the schema out keeps a URI well formed: in
    // ?schema=a%20b&sslmode=disable the ? stays, the & goes and the name is decoded to "a b". In
    // the keyword form the blank before schema= stays, hence "service=office " with a blank at its
    // end.
    const struct {
        const char* text;
        bool server;
        const char* conninfo;
        const char* schema;
    } cases[] = {
        {"/home/office/tables", false, "", ""},
        {"postgresql://u@db.example/office", true, "postgresql://u@db.example/office", "velta"},
        {"postgresql://u@/office?host=/run/pg&schema=sales", true,
            "postgresql://u@/office?host=/run/pg", "sales"},
        {"postgres://h/d?schema=a%20b&sslmode=disable", true, "postgres://h/d?sslmode=disable",
            "a b"},
        {"service=office", true, "service=office", "velta"},
        {"service=office schema=sales", true, "service=office ", "sales"},
        {"host=/run/pg port=5433 dbname=office", true, "host=/run/pg port=5433 dbname=office",
            "velta"},
        {" dbname = office schema=sales", true, " dbname = office ", "sales"},
        {"hostname=files", false, "", ""},
        {"./host=/run/pg", false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto location = parseServerLocation(c.text, error);
        EXPECT_EQ(location.has_value(), c.server) << error;
        // A plain path gives no location and no error either. That is how a caller tells a
        // directory from server text that is wrong, which gives no location but an error.
        EXPECT_EQ(error, "");
        if (location) {
            EXPECT_EQ(location->conninfo, c.conninfo);
            EXPECT_EQ(location->schema, c.schema);
            // The label keeps the text as it was typed, with the schema that conninfo has lost.
            EXPECT_EQ(location->label, c.text);
        }
    }
    // These are recognised as server locations and then refused, in order: an empty schema, a
    // broken percent escape, an unknown URI option, a word without a value, and an unknown
    // keyword.
    for (const char* bad : {"postgresql://u@h/d?schema=", "postgresql://h/d?schema=%zz",
             "postgresql://h/d?bogus=1", "service=office bogus", "host=/run/pg bogus=1"}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(parseServerLocation(bad, error));
        EXPECT_NE(error, "");
    }
}

// SQL written once is put in each engine's terms where it is rendered: parameters numbered
// where they stand (a value standing twice is bound twice), IN lists, null-safe equality,
// matching without case, truth, and the functions each engine has.
TEST_F(ServerStorage, TextIsPutInEachEnginesTerms)
{
    ASSERT_TRUE(reachServer(*ws.aliases().workServer).ok()) << "the schema is made";
    auto opened = server::ServerConnection::open(*ws.aliases().workServer);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    const sql::Dialect& pg = (*opened)->dialect();
    const sql::Dialect& lite = sql::sqliteDialect();
    using sql::Text;
    // The number given here is a place in `values`, not the number that the SQL will show. In the
    // first case y, x, y stand in that order, so they become 1, 2, 3 and the bound list is y, x,
    // y, although y is values[1].
    const Text x = Text::parameter(0), y = Text::parameter(1);
    const struct {
        const char* what;
        // A function rather than a finished Text, because same(), likeWithoutCase() and the like
        // are asked of a dialect, so the text is built once for each engine.
        std::function<Text(const sql::Dialect&)> text;
        const char* sqlite;
        const char* server;
        std::vector<Value> bound;
    } cases[] = {
        {"numbered where they stand",
            [&](const sql::Dialect&) { return "a = " + y + " AND b = " + x + " OR c = " + y; },
            "a = ?1 AND b = ?2 OR c = ?3", "a = $1 AND b = $2 OR c = $3",
            {Value("y"), Value("x"), Value("y")}},
        {"an IN list",
            [&](const sql::Dialect&) { return "a IN (" + x.inList() + ", " + y.inList() + ")"; },
            "a IN (?, ?)", "a IN ($1, $2)", {Value("x"), Value("y")}},
        {"null-safe equality", [&](const sql::Dialect& d) { return d.same("a", x); }, "a IS ?1",
            "a IS NOT DISTINCT FROM $1", {Value("x")}},
        {"matching without case",
            [&](const sql::Dialect& d) { return d.likeWithoutCase("a", x, true); },
            "a LIKE ?1 ESCAPE '\\'", "CAST(a AS text) ILIKE $1 ESCAPE '\\'", {Value("x")}},
        {"not true", [&](const sql::Dialect& d) { return d.notTrue("a = " + x); },
            "(NOT IFNULL(a = ?1, 0))", "(NOT COALESCE(a = $1, FALSE))", {Value("x")}},
        {"truth", [&](const sql::Dialect& d) { return Text(d.truth(true)); }, "1", "TRUE", {}},
    };
    const std::vector<Value> values {Value("x"), Value("y")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One list serves both renderings. It equals c.bound after the second as well, so render()
        // has to start the list afresh: appending would give {x, x} where {x} is expected.
        std::vector<Value> bound;
        EXPECT_EQ(c.text(lite).render(lite, values, bound), c.sqlite);
        EXPECT_EQ(bound, c.bound);
        EXPECT_EQ(c.text(pg).render(pg, values, bound), c.server);
        EXPECT_EQ(bound, c.bound);
    }
    // function() gives the name to call, or nothing when the engine lacks the function. On the
    // server the name carries the schema, so the call doesn't depend on the search path.
    EXPECT_EQ(lite.function("velta_fold"), "velta_fold");
    EXPECT_EQ(pg.function("velta_fold"), std::nullopt) << "the server has no folding of ours";
    EXPECT_EQ(pg.function("velta_soundex"),
        sql::quoteIdentifier(ws.aliases().workServer->schema) + ".velta_soundex");
    EXPECT_FALSE(pg.hasGlob());
}

TEST_F(ServerStorage, TablesAreListedAndNamedWithoutCase)
{
    // One name is given with a lower-case extension and one with none; both are listed with .DB,
    // and the rest of the name keeps its case.
    makeTable(ws.session(), "Album.db", SeqFields, {});
    makeTable(ws.session(), "ARTIST", SeqFields, {});
    std::vector<std::string> names;
    // The pattern matches without case, and its final ? also matches when nothing follows .DB. The
    // order ignores case too: by bytes ARTIST.DB would come first, as R sorts before l.
    ASSERT_TRUE(ws.session().enumDataBaseTables(names, ":WORK:", "*.db?"));
    EXPECT_EQ(names, (std::vector<std::string> {"Album.DB", "ARTIST.DB"}));
    auto resolved = ws.session().resolve("album.DB");
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->exists);
    EXPECT_EQ(resolved->home, TableRef::Home::Server);
    // The name comes back as the table was made, not as it was asked for.
    EXPECT_EQ(resolved->fileName, "Album.DB");
    // A name taken without regard to case can't be made twice.
    Table again(ws.session());
    ASSERT_TRUE(again.attach("ALBUM2"));
    ASSERT_TRUE(again.create(SeqFields));
    // The alias and the lower case lead to the same table. Attaching to a taken name is allowed;
    // it is create() that refuses.
    Table twice(ws.session());
    ASSERT_TRUE(twice.attach(":WORK:album2"));
    EXPECT_FALSE(twice.create(SeqFields));
    EXPECT_EQ(column(ws.session(), "album2"), Names {});
}

// A keyed table made when the key was a unique constraint (its index sorting blanks last)
// gets the key's index, blanks first, when a user next starts; its rows and key stay.
TEST_F(ServerStorage, AKeyMadeAsAConstraintGetsTheKeysIndex)
{
    // The rows go in out of key order, with the blank in the middle, so that reading them back as
    // blank, a, b shows the key's order and not that of insertion.
    makeTable(ws.session(), "K.DB", {{"Code", "A10"}, {"Name", "A10"}},
        {{"b", "two"}, {"", "blank"}, {"a", "one"}}, {"Code"});
    auto opened = server::ServerConnection::open(*ws.aliases().workServer);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    auto& admin = *opened;
    const std::string table = server::qualified(ws.aliases().workServer->schema, "K");
    // One string for each unique index of the table other than a primary key: its name, then "
    // nulls first" when bit 2 of the first column's options is set, then " constraint" when a
    // constraint owns it. The LEFT JOIN keeps the indexes that no constraint owns.
    const auto uniqueIndexes = [&] {
        std::vector<std::string> found;
        EXPECT_TRUE(
            admin
                ->forEachRow(
                    "SELECT indexrelid::regclass::text || CASE WHEN (indoption[0] & 2) <> 0 THEN "
                    "' nulls first' ELSE '' END || CASE WHEN c.conname IS NULL THEN '' ELSE "
                    "' constraint' END FROM pg_index LEFT JOIN pg_constraint c ON c.conindid = "
                    "indexrelid WHERE indrelid = $1::regclass AND indisunique AND NOT indisprimary",
                    {Value(table)},
                    [&](const std::vector<Value>& row) {
                        found.push_back(row[0].text());
                        return true;
                    })
                .ok());
        return found;
    };
    const auto made = uniqueIndexes();
    ASSERT_EQ(made.size(), 1u);
    // The index name is what stands before the first blank, which holds as long as neither the
    // schema nor the index has a blank in its name. The constraint's own index sorts nulls last,
    // PostgreSQL's default, and NULLS NOT DISTINCT keeps a second blank key out.
    ASSERT_TRUE(admin
                    ->exec("DROP INDEX " + made[0].substr(0, made[0].find(' ')) + "; ALTER TABLE "
                        + table + " ADD UNIQUE NULLS NOT DISTINCT (\"Code\")")
                    .ok());
    // Checks the setting-up itself: if the index still sorted blanks first, the checks after the
    // next session would pass without any upgrade.
    ASSERT_EQ(uniqueIndexes().size(), 1u);
    EXPECT_EQ(uniqueIndexes()[0].find("nulls first"), std::string::npos);

    // The table is read through the new session before the indexes are looked at again, so that
    // the session has reached the server by then.
    Session next(ws.aliases());
    EXPECT_EQ(column(next, "K.DB", "Code"), (Names {"", "a", "b"}));
    const auto upgraded = uniqueIndexes();
    // Still one: the new index takes the place of the constraint's and does not stand beside it.
    ASSERT_EQ(upgraded.size(), 1u);
    EXPECT_NE(upgraded[0].find(" nulls first"), std::string::npos) << upgraded[0];
    EXPECT_EQ(upgraded[0].find("constraint"), std::string::npos) << upgraded[0];
    TCursor cursor(next);
    // The new index has to refuse a repeated key as the constraint did, and the user sees the
    // message about keys, not the server's own.
    ASSERT_TRUE(cursor.open("K.DB") && cursor.edit() && cursor.insertRecord());
    ASSERT_TRUE(cursor.setValue("Code", Value("a")));
    EXPECT_FALSE(cursor.postRecord());
    EXPECT_EQ(cursor.status().message(), "the key already exists");
}

TEST_F(ServerStorage, AnotherUsersCommitsAreSeenAtTheNextMove)
{
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "C"}));
    Session other(ws.aliases());
    TCursor mine(ws.session()), theirs(other);
    // Opened before the other user writes, so what this cursor knows of the table is out of date
    // once D is committed.
    ASSERT_TRUE(mine.open("T.DB"));
    ASSERT_TRUE(theirs.open("T.DB"));
    ASSERT_TRUE(theirs.edit());
    ASSERT_TRUE(append(theirs, "D"));
    // The server passes the commit on to the other connections as it ends; a move after
    // that sees it.
    EXPECT_TRUE(seenWithin([&] { return mine.nRecords() == 3; }));
    ASSERT_TRUE(theirs.home());
    ASSERT_TRUE(theirs.deleteRecord());
    // home() is inside the repeated check because a move is what makes the cursor take notice of
    // the commit; reading the value alone would not test that. With A deleted the first row is C.
    EXPECT_TRUE(seenWithin([&] { return mine.home() && mine.value("Name").display() == "C"; }));
    EXPECT_EQ(mine.nRecords(), 2);
    // Nothing announced since: the next move goes on from where the cursor stands.
    EXPECT_TRUE(mine.nextRecord());
    EXPECT_EQ(mine.value("Name").display(), "D");
}

TEST_F(ServerStorage, CountersOfTwoUsersNeverRepeat)
{
    makeTable(ws.session(), "T.DB", SeqFields, {});
    Session other(ws.aliases());
    TCursor mine(ws.session()), theirs(other);
    ASSERT_TRUE(mine.open("T.DB") && mine.edit());
    ASSERT_TRUE(theirs.open("T.DB") && theirs.edit());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(append(mine, "m" + std::to_string(i))) << mine.status().message();
        ASSERT_TRUE(append(theirs, "t" + std::to_string(i))) << theirs.status().message();
    }
    // Ten numbers are given out and nine rows are left. A counter taken from the number of rows
    // would now give 10 a second time.
    ASSERT_TRUE(mine.deleteRecord());
    ASSERT_TRUE(append(mine, "after delete"));
    std::set<std::string> seen;
    for (const auto& seq : column(ws.session(), "T.DB", "Seq"))
        EXPECT_TRUE(seen.insert(seq).second) << seq << " given out twice";
    // Five rows from each user, less the deleted one, plus the last: ten rows with ten different
    // numbers.
    EXPECT_EQ(seen.size(), 10u);
}

TEST_F(ServerStorage, AWriterHoldingTheTableMakesTheOtherWaitThenGiveUp)
{
    makeTable(ws.session(), "T.DB", SeqFields, named({"A"}));
    Session other(ws.aliases());
    // A short wait for the second user alone, so that the refusals below come quickly.
    other.setBusyTimeoutMs(100);
    TCursor mine(ws.session()), theirs(other);
    ASSERT_TRUE(mine.open("T.DB") && mine.edit());
    ASSERT_TRUE(theirs.open("T.DB") && theirs.edit());
    {
        TableTransaction held(mine);
        ASSERT_TRUE(held.active()) << held.status().message();
        // Posted but not committed: the row is changed inside the transaction, which is why the
        // other user still reads A below.
        ASSERT_TRUE(mine.home() && mine.setValue("Name", Value("held")) && mine.postRecord());
        // Reads go on and see what was committed; a write waits and gives up, as a lock.
        EXPECT_EQ(column(other, "T.DB"), Names {"A"});
        TableTransaction second(theirs);
        EXPECT_FALSE(second.active());
        EXPECT_EQ(second.status().code(), StatusCode::Busy) << second.status().message();
        // The transaction was refused, and a post without one has to wait for the same table and
        // fails as well.
        EXPECT_FALSE(append(theirs, "B"));
        ASSERT_TRUE(held.commit().ok());
    }
    // The refused append left its new record pending; it is dropped here so that the next append
    // starts clean.
    theirs.cancelEdit();
    EXPECT_TRUE(append(theirs, "B")) << theirs.status().message();
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"held", "B"}));
}

TEST_F(ServerStorage, AWriterKilledInsideItsTransactionLeavesTheTableAsItWas)
{
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B"}));
    // The appends run inside one transaction that is never committed, so at the kill the server
    // holds 200 rows that nobody else has seen.
    const pid_t user = forkUser(ws.aliases(), true, [](TCursor& cursor) {
        for (int i = 0; i < 200; ++i) {
            if (!append(cursor, "half " + std::to_string(i)))
                return false;
        }
        return true;
    });
    ASSERT_GT(user, 0);
    killUser(user);
    // The server rolls the dead connection's work back and lets the table go.
    ws.session().setBusyTimeoutMs(5000);
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
    ASSERT_TRUE(append(cursor, "C")) << cursor.status().message();
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"A", "B", "C"}));
    // The counter went back with the rows: the lost appends had numbered on from 3, and C still
    // gets 3. A PostgreSQL sequence would not do, as its numbers are not rolled back.
    EXPECT_EQ(column(ws.session(), "T.DB", "Seq"), (Names {"1", "2", "3"}));
}

TEST_F(ServerStorage, ATableReplacedByAnotherUserIsOpenedAnew)
{
    makeTable(ws.session(), "T.DB", SeqFields, named({"A", "B"}));
    // Stays open across the replacement, so the session still has a cursor on the old table, with
    // its two fields, when the new one has to be found.
    TCursor before(ws.session());
    ASSERT_TRUE(before.open("T.DB"));
    Session other(ws.aliases());
    TableBuilder builder(other);
    ASSERT_TRUE(builder.begin("T.DB", {{*FieldDef::make("Title", "A10")}, {}}, true).ok());
    ASSERT_TRUE(builder.append({Value("new")}).ok());
    ASSERT_TRUE(builder.finish().ok());
    // A cursor opened now is on the new table, with its fields.
    EXPECT_EQ(column(ws.session(), "T.DB", "Title"), Names {"new"});
    TCursor after(ws.session());
    ASSERT_TRUE(after.open("T.DB"));
    // One field, Title; two would mean that the session had gone on using the old Name and Seq.
    EXPECT_EQ(after.schema().fields.size(), 1u);
}

TEST_F(ServerStorage, ARecordBeingEditedIsLockedAgainstTheOtherUser)
{
    // The first user edits row 2 (its Note) and then holds, posts or cancels the edit;
    // the second user then tries a change of their own, which writes nothing when refused.
    enum class First { Holds, Posts, Cancels };
    const struct {
        const char* name;
        First first;
        // Returns whether the change went through. Edits that should succeed also post; one that
        // should be refused already fails when its value is set, so it has no post.
        std::function<bool(TCursor&)> second;
        bool allowed;
        Names rows; // once the first user's edit is over (posted when held)
    } cases[] = {
        {"edit of the row", First::Holds,
            [](TCursor& c) { return editRow(c, 2, "Name", "theirs"); }, false,
            {"A|a", "B|mine", "C|c"}},
        {"edit of another row", First::Holds,
            [](TCursor& c) { return editRow(c, 3, "Name", "theirs") && c.postRecord(); }, true,
            {"A|a", "B|mine", "theirs|c"}},
        {"delete of the row", First::Holds,
            [](TCursor& c) { return c.moveToRecord(2) && c.deleteRecord(); }, false,
            {"A|a", "B|mine", "C|c"}},
        {"delete of rows with it", First::Holds,
            [](TCursor& c) {
                // Rows 1 and 3 are free, yet they stay: one locked row refuses the whole deletion.
                return c.deleteRecords({1, 2, 3});
            },
            false, {"A|a", "B|mine", "C|c"}},
        {"delete of the other rows", First::Holds,
            [](TCursor& c) {
                // The edited row moves from second place to first while its edit is pending, and
                // the first user's post must still reach B.
                return c.deleteRecords({1, 3});
            },
            true, {"B|mine"}},
        {"emptying the table", First::Holds, [](TCursor& c) { return c.empty(); }, false,
            {"A|a", "B|mine", "C|c"}},
        // The second user's record is the row as the first left it: the Note stays.
        {"edit after a post", First::Posts,
            [](TCursor& c) { return editRow(c, 2, "Name", "theirs") && c.postRecord(); }, true,
            {"A|a", "theirs|mine", "C|c"}},
        {"edit after a cancel", First::Cancels,
            [](TCursor& c) { return editRow(c, 2, "Name", "theirs") && c.postRecord(); }, true,
            {"A|a", "theirs|b", "C|c"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A table for each case, T1.DB, T2.DB and so on, so that no rows or locks carry over from
        // the case before.
        const std::string table = "T" + std::to_string(++n) + ".DB";
        makeTable(ws.session(), table, NoteFields, NoteRows);
        Session other(ws.aliases());
        TCursor mine(ws.session()), theirs(other);
        ASSERT_TRUE(mine.open(table) && mine.edit());
        ASSERT_TRUE(theirs.open(table) && theirs.edit());
        ASSERT_TRUE(editRow(mine, 2, "Note", "mine")) << mine.status().message();
        if (c.first == First::Posts) {
            ASSERT_TRUE(mine.postRecord()) << mine.status().message();
        } else if (c.first == First::Cancels) {
            mine.cancelEdit();
        }
        EXPECT_EQ(c.second(theirs), c.allowed) << theirs.status().message();
        if (!c.allowed) {
            EXPECT_EQ(theirs.status().message(), RecordLocked);
            // A refusal must leave no half-begun edit behind, or the second user's next move would
            // try to post it.
            EXPECT_FALSE(theirs.isPending());
        }
        // Posts the edit in the cases where the first user still holds it; after a post or a
        // cancel there is nothing left to write. It comes after the second user's try, so that the
        // try meets the lock.
        ASSERT_TRUE(mine.endEdit()) << mine.status().message();
        // Read through the second user's session, so the rows are what was committed and not just
        // what the first user sees.
        EXPECT_EQ(rowsOf(other, table), c.rows);
    }
}

TEST_F(ServerStorage, CursorsOfOneUserShareTheRecordLock)
{
    makeTable(ws.session(), "T.DB", NoteFields, NoteRows);
    Session other(ws.aliases());
    TCursor first(ws.session()), second(ws.session()), theirs(other);
    for (TCursor* cursor : {&first, &second, &theirs})
        ASSERT_TRUE(cursor->open("T.DB") && cursor->edit());
    ASSERT_TRUE(editRow(first, 2, "Note", "first")) << first.status().message();
    // Not refused, though the first cursor is editing the same row: the lock belongs to the
    // session and its cursors share it.
    ASSERT_TRUE(editRow(second, 2, "Name", "second")) << second.status().message();
    // One cursor's post leaves the row locked while the other still edits it.
    ASSERT_TRUE(first.postRecord()) << first.status().message();
    EXPECT_FALSE(editRow(theirs, 2, "Name", "theirs"));
    EXPECT_EQ(theirs.status().message(), RecordLocked);
    // Ends the last hold on the row, and only then does the other user get it.
    second.cancelEdit();
    EXPECT_TRUE(editRow(theirs, 2, "Name", "theirs")) << theirs.status().message();
    // And a cursor that goes away gives its hold up.
    ASSERT_TRUE(
        theirs.postRecord() && theirs.moveToRecord(2) && theirs.setValue("Note", Value("x")));
    theirs.close();
    EXPECT_TRUE(editRow(first, 2, "Note", "again")) << first.status().message();
}

TEST_F(ServerStorage, AKilledEditorLeavesItsRecordUnlocked)
{
    makeTable(ws.session(), "T.DB", NoteFields, NoteRows);
    // Run without a transaction, so the lock that is met below is the record's own and not that of
    // a transaction on the table.
    const pid_t user = forkUser(
        ws.aliases(), false, [](TCursor& cursor) { return editRow(cursor, 2, "Note", "dead"); });
    ASSERT_GT(user, 0);
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
    EXPECT_FALSE(editRow(cursor, 2, "Name", "mine"));
    EXPECT_EQ(cursor.status().message(), RecordLocked);
    killUser(user);
    // The server ends the dead connection's session, and its locks with it.
    EXPECT_TRUE(seenWithin([&] { return editRow(cursor, 2, "Name", "mine"); }))
        << cursor.status().message();
    ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
    // The Note is still b: the killed user's value was set but never posted, so it did not reach
    // the table.
    EXPECT_EQ(rowsOf(ws.session(), "T.DB"), (Names {"A|a", "mine|b", "C|c"}));
}

// A failure on the server says what kind it is, so that the user is told why: a table
// another user holds (and who), a right the role lacks, no connection slot left, a server
// that went away.
TEST_F(ServerStorage, FailuresSayWhatKindTheyAreAndWhoHoldsALock)
{
    makeTable(ws.session(), "T.DB", SeqFields, named({"A"}));
    const ServerLocation& location = *ws.aliases().workServer;
    auto opened = server::ServerConnection::open(location);
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    auto& admin = *opened;
    const std::string table = server::qualified(location.schema, "T");
    const auto as = [&](const std::string& role) {
        Aliases aliases = ws.aliases();
        const auto at = aliases.workServer->conninfo.find("postgres@");
        aliases.workServer->conninfo.replace(at, 9, role + "@");
        return aliases;
    };
    // The reader may also read the tables that describe the others, which opening a table needs.
    // The limit of 0 turns away each login of the other role. Roles belong to the whole cluster
    // and not to the schema, so their names must be free in it.
    ASSERT_TRUE(
        admin
            ->exec("CREATE ROLE reader LOGIN; CREATE ROLE crowded LOGIN CONNECTION "
                   "LIMIT 0; GRANT USAGE ON SCHEMA "
                + sql::quoteIdentifier(location.schema) + " TO reader, crowded; GRANT SELECT ON "
                + table + ", " + server::qualified(location.schema, server::TablesTable) + ", "
                + server::qualified(location.schema, server::FieldsTable) + ", "
                + server::qualified(location.schema, server::CountersTable) + " TO reader")
            .ok());

    {
        // Another user holds the table against all: the open waits, gives up, and names them.
        ASSERT_TRUE(admin
                        ->exec("SET application_name = 'replacing'; BEGIN; LOCK TABLE " + table
                            + " IN ACCESS EXCLUSIVE MODE")
                        .ok());
        Session other(ws.aliases());
        other.setBusyTimeoutMs(100);
        TCursor cursor(other);
        EXPECT_FALSE(cursor.open("T.DB"));
        EXPECT_EQ(cursor.status().code(), StatusCode::Busy) << cursor.status().message();
        // rfind() from position 0 asks whether the text starts so; the time that follows differs
        // from run to run. The name in brackets is the application_name set above.
        EXPECT_EQ(cursor.status().holder().rfind("postgres (replacing) since ", 0), 0u)
            << cursor.status().holder();
        EXPECT_EQ(other.lastFailure(), cursor.status()) << "the host is told why";
        // Lets the table go, or the openings in the blocks below would meet the same lock.
        ASSERT_TRUE(admin->exec("ROLLBACK").ok());
    }
    {
        // A role that may read the table but not write it.
        Session reading(as("reader"));
        TCursor cursor(reading);
        ASSERT_TRUE(cursor.open("T.DB")) << cursor.status().message();
        EXPECT_EQ(cursor.value("Name").display(), "A");
        // The role may begin an edit and set a value; the missing right shows when the post
        // writes.
        ASSERT_TRUE(cursor.edit() && cursor.setValue("Name", Value("B")));
        EXPECT_FALSE(cursor.postRecord());
        EXPECT_EQ(cursor.status().code(), StatusCode::Permission) << cursor.status().message();
    }
    {
        // No connection slot left for the role.
        Session crowded(as("crowded"));
        TCursor cursor(crowded);
        // Making the session succeeds; the refusal comes with the first use that needs a
        // connection.
        EXPECT_FALSE(cursor.open("T.DB"));
        EXPECT_EQ(cursor.status().code(), StatusCode::Full) << cursor.status().message();
    }
    {
        // The server ends the session's connections (an administrator, a restart) while a
        // record is being edited: its record lock went with them, and the post says the
        // change was lost. Reads go on, on a connection made again.
        Session session(ws.aliases());
        TCursor cursor(session);
        ASSERT_TRUE(cursor.open("T.DB"));
        ASSERT_TRUE(cursor.edit() && cursor.setValue("Name", Value("C")));
        // Ends the other connections to this database, the workspace session's among them, and
        // spares the one that runs the statement.
        ASSERT_TRUE(admin
                        ->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                               "pid <> pg_backend_pid() AND datname = current_database()")
                        .ok());
        EXPECT_FALSE(cursor.postRecord()) << "the post went through a connection the server ended";
        EXPECT_EQ(cursor.status().code(), StatusCode::Unreachable) << cursor.status().message();
        EXPECT_EQ(
            cursor.status().message(), "the server was restarted; your last change was not saved");
        // The lost change is still pending in the cursor and has to be dropped before the rows are
        // read and a new edit begins.
        cursor.cancelEdit();
        EXPECT_EQ(rowsOf(session, "T.DB"), (Names {"A|1"})) << cursor.status().message();
        // The cursor is still in edit mode, so a new value is enough: it takes a new lock on the
        // new connection, and this time the post holds.
        ASSERT_TRUE(cursor.setValue("Name", Value("D")) && cursor.postRecord())
            << "an edit begun afterwards: " << cursor.status().message();
    }
}
