// The SQLite wrapper: values through bind and column, functions, transactions, locks,
// interrupts.
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace host::data;
using testing_support::TempWorkspace;

namespace {

// The ASSERT macros return void, so a helper with a result records a failed open with EXPECT and
// still hands the pointer back.
std::unique_ptr<sql::SqliteConnection> openDb(const std::filesystem::path& file)
{
    std::string error;
    auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
    EXPECT_TRUE(db) << error;
    return db;
}

// Gives the first column of the first row. A failed prepare yields a blank value; a failed step is
// recorded as a test failure and the column is read regardless.
Value selectOne(sql::Connection& db, const std::string& text, const Value& bound = {})
{
    auto statement = db.prepare(text);
    EXPECT_TRUE(statement.ok()) << statement.status().message();
    if (!statement.ok())
        return {};
    // The search for ? is purely textual and decides whether to bind at all, because SQLite
    // reports an error when a statement has no parameter 1. A question mark inside a string
    // literal would count too.
    if (text.find('?') != std::string::npos) {
        EXPECT_TRUE((*statement)->bind(1, bound).ok());
    }
    EXPECT_EQ((*statement)->step(), sql::Statement::Step::Row) << (*statement)->status().message();
    return (*statement)->column(0);
}

} // namespace

// SQLite takes its process-wide configuration only before it starts, and asking for the
// file system's limits starts it: the configuration holds whichever comes first.
TEST(SqlConfiguration, HoldsWhenTheLimitsAreAskedBeforeAnyConnection)
{
    // This call has to stay ahead of openDb. It starts SQLite before a connection exists, which is
    // the order under test.
    EXPECT_GT(sql::maxPathBytes(), 0u);
    auto db = openDb(":memory:");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t(x); INSERT INTO t VALUES (randomblob(100000));").ok());
    // Without memory statistics SQLite counts no memory in use.
    sqlite3_int64 used = -1, highest = -1;
    // Both counters start at -1, so the zero expected next must have been written by SQLite. The
    // connection is still open after handling a 100,000-byte blob, so zero can't mean that nothing
    // was allocated.
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0), SQLITE_OK);
    EXPECT_EQ(used, 0);
}

TEST(SqlValues, RoundTripThroughBindAndColumn)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "values.sqlite");
    struct Case {
        const char* name;
        Value in;
        Value::Kind kind;
        const char* typeofResult;
    };
    // The values are picked to show damage: "00123" would lose its zeros as a number, 1 << 40 does
    // not fit in 32 bits, and the bytes hold a zero in the middle, so their length of 3 must be
    // carried along.
    const Case cases[] = {
        {"text", Value("00123"), Value::Kind::Text, "text"},
        {"utf8 text", Value("São José"), Value::Kind::Text, "text"},
        {"integer", Value(int64_t(1) << 40), Value::Kind::Integer, "integer"},
        {"number", Value(0.99), Value::Kind::Number, "real"},
        {"logical", Value::logical(true), Value::Kind::Integer, "integer"},
        {"bytes", Value::bytes(std::string("a\0b", 3)), Value::Kind::Bytes, "blob"},
        {"blank", Value(), Value::Kind::Blank, "null"},
        {"empty text is blank", Value(""), Value::Kind::Blank, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Value out = selectOne(*db, "SELECT ?", c.in);
        EXPECT_EQ(out.kind(), c.kind);
        // A logical comes back as an integer, so it can't equal what went in, and a blank has no
        // more to compare than its kind.
        if (c.kind != Value::Kind::Blank && c.in.kind() != Value::Kind::Logical) {
            EXPECT_EQ(out, c.in);
        }
        EXPECT_EQ(selectOne(*db, "SELECT typeof(?)", c.in).text(), c.typeofResult);
    }
}

TEST(SqlFunctions, RunFromSqlAndReportExceptionsAsErrors)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "functions.sqlite");
    ASSERT_TRUE(db->createFunction("twice", 1, [](const std::vector<Value>& args) {
                      return Value(args[0].integer() * 2);
                  }).ok());
    ASSERT_TRUE(db->createFunction("explode", 0, [](const std::vector<Value>&) -> Value {
                      // An exception must not unwind through SQLite's C code, so the wrapper has
                      // to catch it and turn it into a failed step that keeps the text.
                      throw std::runtime_error("boom");
                  }).ok());
    EXPECT_EQ(selectOne(*db, "SELECT twice(21)").integer(), 42);

    // Prepared and stepped here because selectOne expects a row, and this statement must fail.
    auto statement = testing_support::prepared(*db, "SELECT explode()");
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->step(), sql::Statement::Step::Error);
    EXPECT_NE(statement->status().message().find("boom"), std::string::npos);
}

TEST(SqlTransaction, RollsBackUnlessCommitted)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "tx.sqlite");
    ASSERT_TRUE(db->exec("CREATE TABLE t(x)").ok());
    {
        // Nothing commits tx, so its destructor at the closing brace rolls the insert back. The
        // count is taken after that brace for this reason.
        sql::Transaction tx(*db);
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(db->exec("INSERT INTO t VALUES(1)").ok());
    }
    EXPECT_EQ(selectOne(*db, "SELECT count(*) FROM t").integer(), 0);
    {
        sql::Transaction tx(*db);
        ASSERT_TRUE(db->exec("INSERT INTO t VALUES(1)").ok());
        ASSERT_TRUE(tx.commit().ok());
    }
    // A count of 1 and not 2 also shows that the insert from the first block stayed undone.
    EXPECT_EQ(selectOne(*db, "SELECT count(*) FROM t").integer(), 1);
    EXPECT_FALSE(db->inTransaction());
}

// Where the engine ended a transaction by itself, the parts begun after it are refused:
// begun as transactions of their own they would commit apart from the writes before them.
TEST(SqlTransaction, APartOfATransactionTheEngineEndedIsRefused)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "tx.sqlite");
    ASSERT_TRUE(db->exec("CREATE TABLE t(x)").ok());
    {
        sql::Transaction outer(*db);
        ASSERT_TRUE(outer.active());
        ASSERT_TRUE(db->exec("INSERT INTO t VALUES(1)").ok());
        ASSERT_TRUE(db->exec("ROLLBACK").ok()); // as SQLite does on some errors
        // The outer object still exists although SQLite is back in autocommit mode. A plain BEGIN
        // would succeed here, so the refusal has to come from the wrapper's own record of the
        // outer transaction.
        sql::Transaction part(*db);
        EXPECT_FALSE(part.active());
        EXPECT_EQ(part.status().code(), StatusCode::Failed);
        EXPECT_FALSE(outer.commit().ok());
    }
    EXPECT_EQ(selectOne(*db, "SELECT count(*) FROM t").integer(), 0);
    // Once the outer one has ended, transactions begin again.
    sql::Transaction next(*db);
    // This transaction is left uncommitted. Being declared after db, it is destroyed first and
    // ends while the connection still exists.
    EXPECT_TRUE(next.active()) << next.status().message();
}

TEST(SqlTransaction, LockedDatabaseFailsAfterBoundedWait)

{
    TempWorkspace ws;
    auto holder = openDb(ws.work() / "lock.sqlite");
    auto waiter = openDb(ws.work() / "lock.sqlite");
    ASSERT_TRUE(holder->exec("CREATE TABLE t(x); BEGIN EXCLUSIVE; INSERT INTO t VALUES(1)").ok());
    // A short timeout keeps the test quick: the holder commits later on this same thread, so
    // waiting longer could not help.
    waiter->setBusyTimeout(50);
    sql::Transaction tx(*waiter);
    EXPECT_FALSE(tx.active());
    EXPECT_EQ(tx.status().code(), StatusCode::Busy) << tx.status().message();

    ASSERT_TRUE(holder->exec("COMMIT").ok());
}

TEST(SqlQuoting, IdentifiersAndStringsWithQuotes)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "quote.sqlite");
    // SQL doubles a quote inside a quoted name or string. The value is compared below, not just
    // the success of the query, because SQLite may read a double-quoted name that matches no
    // column as a string.
    const std::string column = sql::quoteIdentifier("odd \"name\"");
    ASSERT_TRUE(db->exec("CREATE TABLE t(" + column + ")").ok());
    ASSERT_TRUE(db->exec("INSERT INTO t VALUES(" + sql::quoteString("it's") + ")").ok());
    EXPECT_EQ(selectOne(*db, "SELECT " + column + " FROM t").text(), "it's");
}
