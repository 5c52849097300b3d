// The SQL layer over sqlite3: connections and prepared statements, with SQLite's codes
// turned to statuses (our functions on it in sqlite_functions.cpp).
#include "host/data/file/sqlite_connection.h"

#include "host/data/file/sqlite_values.h"
#include "host/data/sql/sql_faults.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>

namespace host::data::sql {

namespace {

/// Virtual machine steps between two calls of the progress handler.
constexpr int ProgressSteps = 4096;

// Turns a planned failure into the SQLite code a real one would carry, so that plannedStatus() can
// send it through codeOf() like any other: Busy becomes SQLITE_BUSY and comes out as
// StatusCode::Busy. The last return serves values outside the three cases.
int sqliteCode(Failure failure)
{
    switch (failure) {
    case Failure::IoError:
        return SQLITE_IOERR;
    case Failure::DiskFull:
        return SQLITE_FULL;
    case Failure::Busy:
        return SQLITE_BUSY;
    }
    return SQLITE_ERROR;
}

// Extended codes keep the primary code in their low byte, and open() turns them on, so the mask
// comes first: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR, which gives Io.
// Without it extended codes would fall to Failed. Constraints of every kind give KeyViolation, NOT
// NULL and CHECK included.
StatusCode codeOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StatusCode::Busy;
    case SQLITE_FULL:
        return StatusCode::Full;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOLFS:
        return StatusCode::Io;
    case SQLITE_CONSTRAINT:
        return StatusCode::KeyViolation;
    case SQLITE_INTERRUPT:
        return StatusCode::Cancelled;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return StatusCode::Permission;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
        return StatusCode::Invalid;
    default:
        return StatusCode::Failed;
    }
}

// Ok when no failure is planned for `site`. The text is SQLite's general one for the code, because
// no call on a connection has failed that could have left a message.
Status plannedStatus(FaultSite site)
{
    if (const auto failure = plannedFailure(site)) {
        const int code = sqliteCode(*failure);
        return Status(codeOf(code), sqlite3_errstr(code));
    }
    return {};
}

// The same code and text for work refused before it reaches SQLite as codeOf() gives for
// SQLITE_INTERRUPT, so callers need not tell the two apart.
Status cancelledStatus()
{
    return Status(StatusCode::Cancelled, sqlite3_errstr(SQLITE_INTERRUPT));
}

/// SQLite's terms: numbered parameters (plain ones in IN lists, which it compiles in time
/// linear in their length), IS for null-safe equality, LIKE that folds ASCII letters.
class SqliteDialect final : public Dialect {
public:
    std::string parameter(int n) const override { return "?" + std::to_string(n); }
    // The number is ignored: SQLite gives a plain "?" the number after the largest one used so
    // far. After "?2" the next two are 3 and 4, so list values are bound in the order in which
    // they stand in the text.
    std::string listParameter(int) const override { return "?"; }
    Text same(const Text& a, const Text& b) const override { return a + " IS " + b; }
    Text likeWithoutCase(const Text& text, const Text& pattern, bool escaped) const override
    {
        // The C++ literal yields a single backslash between the quotes. SQLite's LIKE has no
        // escape character unless one is named, so an escaped pattern without this clause would
        // match its backslashes literally.
        return text + " LIKE " + pattern + (escaped ? " ESCAPE '\\'" : "");
    }
    Text notTrue(const Text& condition) const override
    {
        // A NULL condition must count as not true. NOT NULL is NULL again, which a WHERE clause
        // drops; IFNULL makes it 0 first, and NOT 0 is 1.
        return "(NOT IFNULL(" + condition + ", 0))";
    }
    std::string truth(bool value) const override { return value ? "1" : "0"; }
    Text ifBlank(const Text& value, const Text& fallback) const override
    {
        return "IFNULL(" + value + ", " + fallback + ")";
    }

    /// Every function of ours is registered on the connections that run our queries.
    std::optional<std::string> function(std::string_view name) const override
    {
        return std::string(name);
    }
    bool hasGlob() const override { return true; }
};

} // namespace

const Dialect& sqliteDialect()
{
    static const SqliteDialect dialect;
    return dialect;
}

// Owns its sqlite3_stmt and finalizes it. The connection is held by reference for its interrupt
// flag and its error messages, so it must outlive every call but the destructor, which touches the
// statement alone.
class SqliteStatement final : public Statement {
public:
    SqliteStatement(SqliteConnection& connection, sqlite3_stmt* stmt)
        : m_connection(connection)
        , m_stmt(stmt)
    {
    }
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    // SQLite copies text and bytes during the call, so `value` may go away right after it.
    Status bind(int index, const Value& value) override
    {
        return bindValue(index, value, SQLITE_TRANSIENT);
    }
    // SQLite keeps a pointer into `value` for text and bytes: they must stay alive and unchanged
    // until the parameter is bound anew, reset() clears it or the statement is destroyed. Numbers
    // and blanks are held by value in either case.
    Status bindUncopied(int index, const Value& value) override
    {
        return bindValue(index, value, SQLITE_STATIC);
    }

    // Checks the interrupt flag, then a planned failure, and only then runs SQLite. Each failing
    // path resets the statement but keeps its bindings, so the caller can step it again from the
    // start, for example after Busy.
    Step step() override
    {
        if (m_connection.interrupted()) {
            sqlite3_reset(m_stmt);
            return failStep(cancelledStatus());
        }
        // A SELECT counts as a Step and an INSERT as a Write, so failures of reading and writing
        // can be planned apart.
        const FaultSite site = sqlite3_stmt_readonly(m_stmt) ? FaultSite::Step : FaultSite::Write;
        if (Status planned = plannedStatus(site); !planned.ok()) {
            sqlite3_reset(m_stmt);
            return failStep(std::move(planned));
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
            clearStatus();
            return rc == SQLITE_ROW ? Step::Row : Step::Done;
        }
        // The message belongs to the connection and later calls may replace it, so it is read
        // before the reset.
        Status failed = m_connection.failure(rc);
        // Leave the statement ready to run again.
        sqlite3_reset(m_stmt);
        return failStep(std::move(failed));
    }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    std::string columnName(int index) const override
    {
        // SQLite gives null for an index out of range or when memory runs out; a std::string must
        // not be built from that.
        const char* name = sqlite3_column_name(m_stmt, index);
        return name ? name : "";
    }
    Value column(int index) const override { return valueOf(sqlite3_column_value(m_stmt, index)); }
    void reset() override
    {
        // sqlite3_reset alone keeps the bindings. Clearing them makes parameters that are not
        // bound again read as NULL, and lets go of the pointers bindUncopied() left.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    std::string sql() const override
    {
        const char* text = sqlite3_sql(m_stmt);
        return text ? text : "";
    }

    sqlite3_stmt* handle() const { return m_stmt; }
    // Passes SQLite's own value on with its type, without a detour through Value. SQLite copies
    // it, so the source statement may step on afterwards.
    Status bindRaw(int index, const sqlite3_value* value)
    {
        const int rc = sqlite3_bind_value(m_stmt, index, value);
        return rc == SQLITE_OK ? okStatus() : m_connection.failure(rc);
    }

private:
    // `lifetime` is SQLITE_TRANSIENT or SQLITE_STATIC and matters for text and bytes alone.
    // Parameters count from 1; an index outside the statement's range comes back as SQLITE_RANGE,
    // thus Invalid.
    Status bindValue(int index, const Value& value, void (*lifetime)(void*))
    {
        int rc = SQLITE_OK;
        switch (value.kind()) {
        case Value::Kind::Blank:
            rc = sqlite3_bind_null(m_stmt, index);
            break;
        case Value::Kind::Text:
            // A value of kind Text can be blank too, and is then stored as NULL, just like one of
            // kind Blank.
            if (value.isBlank())
                rc = sqlite3_bind_null(m_stmt, index);
            else
                rc = sqlite3_bind_text64(
                    m_stmt, index, value.text().data(), value.text().size(), lifetime, SQLITE_UTF8);
            break;
        case Value::Kind::Bytes:
            rc = sqlite3_bind_blob64(
                m_stmt, index, value.text().data(), value.text().size(), lifetime);
            break;
        case Value::Kind::Integer:
        case Value::Kind::Logical:
            rc = sqlite3_bind_int64(m_stmt, index, value.integer());
            break;
        case Value::Kind::Number:
            rc = sqlite3_bind_double(m_stmt, index, value.number());
            break;
        }
        return rc == SQLITE_OK ? okStatus() : m_connection.failure(rc);
    }

    SqliteConnection& m_connection;
    sqlite3_stmt* m_stmt;
};

namespace {

/// SQLite's order of a whole number and a decimal one, as its own comparison makes it.
int compareWholeWithDecimal(sqlite3_int64 whole, double decimal)
{
    // A double holds 2^63 exactly but not the largest whole number, 2^63 - 1. Hence the uneven
    // tests: -2^63 is itself a valid whole number and passes, 2^63 is one too many and does not.
    // The cast below is undefined outside this range.
    constexpr double Past = 9223372036854775808.0; // 2^63
    if (decimal < -Past)
        return 1;
    if (decimal >= Past)
        return -1;
    // Comparing as whole numbers first keeps digits a double would lose: 9007199254740993 against
    // 9007199254740992.0 gives 1 here, while widening would round the first and call them equal.
    const auto truncated = static_cast<sqlite3_int64>(decimal);
    if (whole != truncated)
        return whole < truncated ? -1 : 1;
    // The whole parts agree, so only a fraction can decide: 3 against 3.5 gives 3.0 < 3.5, thus
    // -1; -3 against -3.5 also truncates to -3, and -3.0 > -3.5 gives 1.
    const auto widened = static_cast<double>(whole);
    return widened < decimal ? -1 : widened > decimal ? 1 : 0;
}

// When one is the start of the other the shorter comes first: "ab" and "abc" agree in 2 bytes, and
// 2 - 3 is -1. With no common bytes memcmp is skipped, as the pointer of an empty value may be
// null.
int compareBytes(const void* a, int aSize, const void* b, int bSize)
{
    const int common = std::min(aSize, bSize);
    const int order = common > 0 ? std::memcmp(a, b, static_cast<std::size_t>(common)) : 0;
    return order != 0 ? order : aSize - bSize;
}

// Whole and decimal numbers share a rank, because between them the value decides and not the type.
int rankOf(int type)
{
    switch (type) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return 1;
    case SQLITE_TEXT:
        return 2;
    default:
        return 3;
    }
}

} // namespace

// Columns count from 0 and parameters from 1: with `count` 2 and `first` 3, columns 0 and 1 go to
// parameters 3 and 4. It stops at the first failure, leaving the earlier parameters bound.
Status bindColumns(Statement& target, const Statement& source, int count, int first)
{
    auto& to = static_cast<SqliteStatement&>(target);
    sqlite3_stmt* from = static_cast<const SqliteStatement&>(source).handle();
    for (int i = 0; i < count; ++i) {
        if (Status bound = to.bindRaw(first + i, sqlite3_column_value(from, i)); !bound.ok())
            return bound;
    }
    return {};
}

int compareColumns(const Statement& a, const Statement& b, int column)
{
    sqlite3_stmt* left = static_cast<const SqliteStatement&>(a).handle();
    sqlite3_stmt* right = static_cast<const SqliteStatement&>(b).handle();
    // Both types are read before any value, since SQLite leaves a column's type undefined once
    // reading it has converted the value.
    const int leftType = sqlite3_column_type(left, column);
    const int rightType = sqlite3_column_type(right, column);
    if (const int rank = rankOf(leftType) - rankOf(rightType); rank != 0)
        return rank;
    // Equal ranks mean both are blank, both numbers, both text or both bytes, so the left type
    // picks the case for both.
    switch (leftType) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (leftType == SQLITE_INTEGER && rightType == SQLITE_INTEGER) {
            const sqlite3_int64 x = sqlite3_column_int64(left, column);
            const sqlite3_int64 y = sqlite3_column_int64(right, column);
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (leftType == SQLITE_INTEGER)
            return compareWholeWithDecimal(
                sqlite3_column_int64(left, column), sqlite3_column_double(right, column));
        // The arguments are swapped, so the sign is turned back: 2.5 against 2 compares 2 with
        // 2.5, gets -1 and returns 1.
        if (rightType == SQLITE_INTEGER)
            return -compareWholeWithDecimal(
                sqlite3_column_int64(right, column), sqlite3_column_double(left, column));
        {
            const double x = sqlite3_column_double(left, column);
            const double y = sqlite3_column_double(right, column);
            return x < y ? -1 : x > y ? 1 : 0;
        }
    case SQLITE_TEXT: {
        // The text is fetched before its size: sqlite3_column_text may convert to UTF-8, and the
        // size must be that of the converted bytes. A collation declared for the column plays no
        // part.
        const unsigned char* x = sqlite3_column_text(left, column);
        const int xSize = sqlite3_column_bytes(left, column);
        const unsigned char* y = sqlite3_column_text(right, column);
        return compareBytes(x, xSize, y, sqlite3_column_bytes(right, column));
    }
    default: {
        const void* x = sqlite3_column_blob(left, column);
        const int xSize = sqlite3_column_bytes(left, column);
        const void* y = sqlite3_column_blob(right, column);
        return compareBytes(x, xSize, y, sqlite3_column_bytes(right, column));
    }
    }
}

void configure()
{
    // A static local is initialized once, and threads that arrive meanwhile wait for it to finish.
    static const bool started = [] {
        // Nothing reads SQLite's memory statistics, and keeping them takes a global mutex
        // on every allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    (void)started;
}

std::size_t maxPathBytes()
{
    // Looking up the file system may start SQLite, after which the configuration would be refused.
    configure();
    constexpr std::size_t JournalSuffix = 8; // "-journal"
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    // With a limit of 512 the answer is 504, so that name and suffix together still fit.
    const auto longest = static_cast<std::size_t>(vfs ? vfs->mxPathname : 512);
    return longest > JournalSuffix ? longest - JournalSuffix : 0;
}

std::string openRefusal(const std::filesystem::path& file)
{
    std::error_code ec;
    // SQLite expands a relative path before it measures it, so the absolute length counts. If that
    // cannot be found, the path as given is measured.
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    const std::size_t length = (ec ? file : absolute).native().size();
    if (length > maxPathBytes())
        return "the path is too long (" + std::to_string(length)
            + " bytes; a table's path has at most " + std::to_string(maxPathBytes()) + ")";
    for (const std::string& path : {file.string(), file.string() + "-journal"}) {
        struct stat info { };
        // stat follows symbolic links, so a link to a regular file passes. A path where nothing
        // stands passes too, which lets OpenMode::Create make the file.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return (path == file.string() ? "it" : "its journal " + path) + " is no regular file";
    }
    return {};
}

SqliteConnection::~SqliteConnection()
{
    // The v2 call puts the real closing off until the last statement is finalized, so a statement
    // may be destroyed after its connection. The handle is null when open() got none.
    if (m_db)
        sqlite3_close_v2(m_db);
}

StatusOr<std::unique_ptr<SqliteConnection>> SqliteConnection::open(
    const std::filesystem::path& file, OpenMode mode)
{
    configure();
    if (file != ":memory:") {
        if (std::string refusal = openRefusal(file); !refusal.empty())
            return Status(StatusCode::Invalid, std::move(refusal));
    }
    // SQLite takes no lock for the connection, so callers must keep it to one thread at a time;
    // interrupt() is the exception.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    if (Status planned = plannedStatus(FaultSite::Open); !planned.ok())
        return planned;
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection());
    const int rc = sqlite3_open_v2(file.c_str(), &connection->m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails: it carries the message, and
        // the destructor closes it. Without one only the general text is left.
        if (!connection->m_db)
            return Status(codeOf(rc), sqlite3_errstr(rc));
        return connection->failure(rc);
    }
    sqlite3_extended_result_codes(connection->m_db, 1);
    // A table file may come from anywhere: its schema must not run our functions, nor be
    // edited behind SQLite's back.
    sqlite3_db_config(connection->m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(connection->m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    connection->installProgressHandler();
    return connection;
}

// Call it right after the call that failed: the message is that of the connection's latest call,
// not of `code`.
Status SqliteConnection::failure(int code) const
{
    const char* message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    return Status(codeOf(code), message ? message : sqlite3_errstr(code));
}

void SqliteConnection::installProgressHandler()
{
    // Stops a running statement once interrupted, also one that began after the
    // interrupt came (sqlite3_interrupt reaches only those running when it is called),
    // and counts for the progress callback.
    sqlite3_progress_handler(
        m_db, ProgressSteps,
        [](void* self) {
            auto* connection = static_cast<SqliteConnection*>(self);
            // A nonzero return makes SQLite end the statement with SQLITE_INTERRUPT, which step()
            // reports as Cancelled.
            if (connection->interrupted())
                return 1;
            if (connection->m_progress)
                connection->m_progress();
            return 0;
        },
        this);
}

// Whatever the text does, it counts as a Write for planned failures, BEGIN included. Rows it
// yields are dropped.
Status SqliteConnection::exec(std::string_view sqlText)
{
    if (interrupted())
        return cancelledStatus();
    if (Status planned = plannedStatus(FaultSite::Write); !planned.ok())
        return planned;
    // sqlite3_exec needs a terminating zero, which a string_view does not promise.
    const std::string text(sqlText);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return {};
    Status failed(codeOf(rc), message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    return failed;
}

Status SqliteConnection::beginTransaction(bool immediate)
{
    // IMMEDIATE takes the write lock at once, so a rival writer shows up here as Busy and not at
    // the first write.
    return exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SqliteConnection::rollbackTransaction(bool nested)
{
    // Calls SQLite directly because exec() refuses once interrupted, and a cancelled transaction
    // must still be undone. ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE
    // then removes it, and the outer transaction goes on.
    sqlite3_exec(m_db, nested ? "ROLLBACK TO velta_nested; RELEASE velta_nested" : "ROLLBACK",
        nullptr, nullptr, nullptr);
}

StatusOr<std::unique_ptr<Statement>> SqliteConnection::prepare(std::string_view sqlText)
{
    if (interrupted())
        return cancelledStatus();
    if (Status planned = plannedStatus(FaultSite::Prepare); !planned.ok())
        return planned;
    sqlite3_stmt* stmt = nullptr;
    // The size is passed, so the text needs no terminating zero. Only its first statement is
    // compiled.
    const int rc = sqlite3_prepare_v2(
        m_db, sqlText.data(), static_cast<int>(sqlText.size()), &stmt, nullptr);
    // Text that is empty or holds nothing but comments succeeds without a statement; that is
    // reported as Invalid, so a returned Statement has a handle.
    if (rc != SQLITE_OK || !stmt) {
        if (stmt)
            sqlite3_finalize(stmt);
        if (rc == SQLITE_OK)
            return Status(StatusCode::Invalid, "empty statement");
        return failure(rc);
    }
    return std::unique_ptr<Statement>(std::make_unique<SqliteStatement>(*this, stmt));
}

void SqliteConnection::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_db, ms);
}

int64_t SqliteConnection::lastInsertRowId()
{
    return sqlite3_last_insert_rowid(m_db);
}

int64_t SqliteConnection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool SqliteConnection::inTransaction() const
{
    // SQLite turns autocommit off from BEGIN until the commit or rollback, also when an error made
    // it roll back by itself.
    return sqlite3_get_autocommit(m_db) == 0;
}

void SqliteConnection::interrupt()
{
    // The flag is set first, so a statement that starts between the two calls is stopped by the
    // progress handler. It stays set, and exec(), prepare() and step() refuse, until
    // clearInterrupt(). Relaxed order is enough, as no other data is handed over with it.
    m_interrupted.store(true, std::memory_order_relaxed);
    sqlite3_interrupt(m_db);
}

void SqliteConnection::clearInterrupt()
{
    m_interrupted.store(false, std::memory_order_relaxed);
}

const Dialect& SqliteConnection::dialect() const
{
    return sqliteDialect();
}

void SqliteConnection::setLastInsertRowId(int64_t rowid)
{
    sqlite3_set_last_insert_rowid(m_db, rowid);
}

void SqliteConnection::setProgressHandler(std::function<void()> handler)
{
    // The installed callback reads m_progress at each call, so a new handler needs no new
    // registration. It is not synchronized: set it while no statement runs on another thread.
    m_progress = std::move(handler);
}

} // namespace host::data::sql
