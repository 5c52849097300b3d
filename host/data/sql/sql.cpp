// The RAII layer over sqlite3: connections, prepared statements and scalar and
// aggregate functions, with values converted to and from Value.
#include "host/data/sql/sql.h"

#include "host/data/sql/sql_faults.h"

#include <atomic>
#include <sqlite3.h>
#include <sys/stat.h>

namespace host::data::sql {

// Runs SQL on SQLite databases and turns its handles, result codes and values into owned objects,
// kept errors and Values. Connection::open checks the path, opens the database and hardens it;
// prepare then makes Statements, which are bound, stepped and reset. A failure leaves its text and
// a busy mark on the Connection, through recordError for SQLite's own and recordFault for planned
// ones. The fault plan, shared by the process, is asked before the real call and can make it fail
// without reaching SQLite. Registered functions live on the heap until SQLite calls their destroy
// callback.
struct Connection::Impl {
    sqlite3* db = nullptr;
    // Kept beside the handle because SQLite is given this Impl's address as the progress
    // callback's argument.
    std::function<void()> progress;
    ~Impl()
    {
        // The v2 form lets a connection go while statements on it are still unfinalized; SQLite
        // frees it after the last of them.
        if (db)
            sqlite3_close_v2(db);
    }
};

struct Statement::Impl {
    sqlite3_stmt* stmt = nullptr;
    // Not owned. Bind, step and reset record their failures through it, so the connection must
    // outlive their use.
    Connection* connection = nullptr;
    ~Impl()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

namespace {

// Counts Connection objects, including those made without an SQLite handle.
std::atomic<int64_t> openConnections {0};

struct Faults {
    std::atomic<bool> planned {false};
    FaultPlan plan;
    std::atomic<int64_t> counted {0}, failed {0};
};

Faults& faults()
{
    static Faults instance;
    return instance;
}

// Maps a planned failure to the SQLite code a real one would give, so that busy detection treats
// both alike.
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

/// SQLITE_OK, or the code the fault plan makes this call fail with.
int plannedFailure(FaultSite site)
{
    Faults& state = faults();
    // Without a plan a call costs one atomic load and is not counted.
    if (!state.planned.load(std::memory_order_acquire))
        return SQLITE_OK;
    const FaultPlan& plan = state.plan;
    // Sites are bits of a mask; a call at a site outside the plan does not advance the count.
    if ((plan.sites & static_cast<unsigned>(site)) == 0)
        return SQLITE_OK;
    const int64_t n = state.counted.fetch_add(1) + 1;
    // The count starts at 1. With failAt 2, the second matching call fails, and later ones fail
    // only if the plan is persistent.
    if (n < plan.failAt || (n > plan.failAt && !plan.persistent))
        return SQLITE_OK;
    state.failed.fetch_add(1);
    return sqliteCode(plan.failure);
}

bool isBusyCode(int code)
{
    // Extended codes carry their primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff is 5, SQLITE_BUSY.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Copies text and bytes out, because SQLite's pointers last only until the value changes or the
// statement moves on.
Value valueOf(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return Value(static_cast<int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return Value(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        // The text is fetched before its length: the fetch may convert the encoding, and the byte
        // count must be that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return Value(
            std::string(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    case SQLITE_BLOB: {
        // An empty blob comes as a null pointer, which std::string must not be given; the empty
        // literal takes its place.
        const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
        return Value::bytes(
            std::string(data ? data : "", static_cast<size_t>(sqlite3_value_bytes(value))));
    }
    default:
        return {};
    }
}

// SQLITE_TRANSIENT has SQLite copy the data before this returns, which is needed because the
// callers pass temporary Values.
void setResult(sqlite3_context* context, const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Blank:
        sqlite3_result_null(context);
        return;
    case Value::Kind::Text:
        // A blank text goes out as NULL, as bindValue does with parameters, so SQL sees one kind
        // of blank.
        if (value.isBlank())
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, value.text().data(), static_cast<int>(value.text().size()),
                SQLITE_TRANSIENT);
        return;
    case Value::Kind::Bytes:
        sqlite3_result_blob(
            context, value.text().data(), static_cast<int>(value.text().size()), SQLITE_TRANSIENT);
        return;
    case Value::Kind::Integer:
    case Value::Kind::Logical:
        sqlite3_result_int64(context, value.integer());
        return;
    case Value::Kind::Number:
        sqlite3_result_double(context, value.number());
        return;
    }
}

std::vector<Value> argumentsOf(int argc, sqlite3_value** argv)
{
    std::vector<Value> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(valueOf(argv[i]));
    return args;
}

void callFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* function = static_cast<Connection::Function*>(sqlite3_user_data(context));
    // Nothing may throw through SQLite's frames, not even building the arguments.
    try {
        setResult(context, (*function)(argumentsOf(argc, argv)));
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "function failed", -1);
    }
}

void destroyFunction(void* function)
{
    delete static_cast<Connection::Function*>(function);
}

/// What SQLite's aggregate context holds for a group: its state, made at its first row.
struct AggregateSlot {
    // A raw pointer, because SQLite hands out this memory zeroed and frees it without running
    // destructors. Null means not made yet; stepAggregate fills it and finishAggregate takes it
    // back.
    Aggregate* state;
};

/// The group's slot (zeroed when new); null on no memory, or when `make` is false and no
/// row came.
AggregateSlot* aggregateSlot(sqlite3_context* context, bool make)
{
    return static_cast<AggregateSlot*>(
        sqlite3_aggregate_context(context, make ? static_cast<int>(sizeof(AggregateSlot)) : 0));
}

void stepAggregate(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* factory = static_cast<Connection::AggregateFactory*>(sqlite3_user_data(context));
    try {
        AggregateSlot* slot = aggregateSlot(context, true);
        if (!slot) {
            sqlite3_result_error_nomem(context);
            return;
        }
        // If step() throws after this, the state stays in the slot and finishAggregate still frees
        // it.
        if (!slot->state)
            slot->state = (*factory)().release();
        slot->state->step(argumentsOf(argc, argv));
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "function failed", -1);
    }
}

/// SQLite calls this once for every group, also when a statement ends early.
void finishAggregate(sqlite3_context* context)
{
    auto* factory = static_cast<Connection::AggregateFactory*>(sqlite3_user_data(context));
    AggregateSlot* slot = aggregateSlot(context, false);
    // Ownership is taken before anything can throw, so the state is freed whether or not result()
    // succeeds.
    std::unique_ptr<Aggregate> state(slot ? slot->state : nullptr);
    if (slot)
        slot->state = nullptr;
    try {
        // An aggregate over no rows never had a step, so a fresh state supplies the result for an
        // empty group.
        if (!state)
            state = (*factory)();
        setResult(context, state->result());
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "function failed", -1);
    }
}

void destroyAggregate(void* factory)
{
    delete static_cast<Connection::AggregateFactory*>(factory);
}

} // namespace

void setFaultPlan(const FaultPlan& plan)
{
    Faults& state = faults();
    // Turned off while plan and counts are rewritten; the release store at the end publishes them
    // to calls that then read true.
    state.planned.store(false, std::memory_order_release);
    state.plan = plan;
    state.counted = 0;
    state.failed = 0;
    state.planned.store(true, std::memory_order_release);
}

// Leaves the counts alone, so faultCount can still be read after the plan has ended.
void clearFaultPlan()
{
    faults().planned.store(false, std::memory_order_release);
}

FaultCount faultCount()
{
    return {faults().counted.load(), faults().failed.load()};
}

Connection::Connection(bool sqlite)
    : m_impl(sqlite ? std::make_unique<Impl>() : nullptr)
{
    ++openConnections;
}

Connection::~Connection()
{
    // The handle is released before the count falls, not after the body as a member would be.
    m_impl.reset();
    --openConnections;
}

int64_t Connection::openCount()
{
    return openConnections.load();
}

void configure()
{
    // A function-local static runs once even when threads race here. The order inside matters:
    // SQLite takes this setting only before it is initialized.
    static const bool started = [] {
        // Nothing reads SQLite's memory statistics, and keeping them takes a global mutex
        // on every allocation.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return sqlite3_initialize() == SQLITE_OK;
    }();
    (void)started;
}

// The longest path of a database file, leaving room for the journal name that SQLite forms by
// adding a suffix: a limit of 512 leaves 504.
std::size_t maxPathBytes()
{
    // Comes first because sqlite3_vfs_find may itself initialize SQLite, after which the setting
    // would be refused.
    configure();
    constexpr std::size_t JournalSuffix = 8; // "-journal"
    const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    const auto longest = static_cast<std::size_t>(vfs ? vfs->mxPathname : 512);
    // The sizes are unsigned, so a limit of 8 or less gives 0 instead of wrapping round.
    return longest > JournalSuffix ? longest - JournalSuffix : 0;
}

// Gives the reason a file must not be opened, or an empty string when there is none.
std::string openRefusal(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    // Measures the absolute path, so a short relative name in a deep directory counts in full; if
    // it can't be made absolute, the path as given is measured.
    const std::size_t length = (ec ? file : absolute).native().size();
    if (length > maxPathBytes())
        return "the path is too long (" + std::to_string(length)
            + " bytes; a table's path has at most " + std::to_string(maxPathBytes()) + ")";
    for (const std::string& path : {file.string(), file.string() + "-journal"}) {
        struct stat info { };
        // A path with nothing there passes, as a new table or an absent journal must. stat follows
        // links, so a link to a regular file passes and a directory does not.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            return (path == file.string() ? "it" : "its journal " + path) + " is no regular file";
    }
    return {};
}

std::unique_ptr<Connection> Connection::open(
    const std::filesystem::path& file, OpenMode mode, std::string& error)
{
    configure();
    // An in-memory database has no file or journal to check.
    if (file != ":memory:") {
        error = openRefusal(file);
        if (!error.empty())
            return nullptr;
    }
    // SQLite then takes no lock per connection, so two threads must not use one Connection at the
    // same time.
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
    if (const int code = plannedFailure(FaultSite::Open)) {
        error = sqlite3_errstr(code);
        return nullptr;
    }
    // Before SQLite's first use in the process: no counts of its memory, which cost a
    // lock and bookkeeping on every allocation and which nothing here reads.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
    std::unique_ptr<Connection> connection(new Connection());
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    // Handed over before the result is checked: a failed open usually still yields a handle, which
    // must be closed. The error text is copied before the return destroys the connection.
    connection->m_impl->db = db;
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return nullptr;
    }
    // Gives finer codes from here on, which is why isBusyCode masks them.
    sqlite3_extended_result_codes(db, 1);
    // A table file may come from anywhere: its schema must not run our functions, nor be
    // edited behind SQLite's back.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return connection;
}

// Must run before another SQLite call on this connection, which would replace the message it
// reads.
void Connection::recordError(int code)
{
    m_busy = isBusyCode(code);
    m_error = sqlite3_errmsg(m_impl->db);
}

// Takes its text from the code, since SQLite never saw the call and its own message would be an
// older one. Returns false so that callers can return the result directly.
bool Connection::recordFault(int code)
{
    m_busy = isBusyCode(code);
    m_error = sqlite3_errstr(code);
    return false;
}

bool Connection::exec(std::string_view sqlText)
{
    // Counts as a write whatever the text holds, so a planned write failure can also hit a BEGIN.
    if (const int code = plannedFailure(FaultSite::Write))
        return recordFault(code);
    return execStatements(sqlText);
}

bool Connection::beginTransaction(bool immediate)
{
    // IMMEDIATE takes the write lock at once, so a busy database shows here and not at the first
    // write.
    return exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

bool Connection::execStatements(std::string_view sqlText)
{
    // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
    const std::string text(sqlText);
    char* message = nullptr;
    const int rc = sqlite3_exec(m_impl->db, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_busy = isBusyCode(rc);
        m_error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }
    // Success clears the busy mark but leaves the old error text, which therefore means something
    // only after a failure.
    m_busy = false;
    return true;
}

std::unique_ptr<Statement> Connection::prepare(std::string_view sqlText)
{
    if (const int code = plannedFailure(FaultSite::Prepare)) {
        recordFault(code);
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    // The length is passed, so no NUL is needed. The null tail means only the first statement of
    // the text is compiled and the rest ignored.
    const int rc = sqlite3_prepare_v2(
        m_impl->db, sqlText.data(), static_cast<int>(sqlText.size()), &stmt, nullptr);
    if (rc != SQLITE_OK || !stmt) {
        if (stmt)
            sqlite3_finalize(stmt);
        // Text of only blanks or comments compiles without error to no statement; it is reported
        // as a failure so callers never get an empty Statement.
        if (rc == SQLITE_OK) {
            m_busy = false;
            m_error = "empty statement";
        } else {
            recordError(rc);
        }
        return nullptr;
    }
    std::unique_ptr<Statement> statement(new Statement());
    statement->m_impl->stmt = stmt;
    statement->m_impl->connection = this;
    return statement;
}

bool Connection::run(std::string_view sqlText, const std::vector<Value>& parameters)
{
    auto statement = prepare(sqlText);
    if (!statement)
        return false;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers parameters from 1, so parameters[0] goes to index 1.
        if (!statement->bind(static_cast<int>(i + 1), parameters[i]))
            return false;
    }
    Statement::Step step;
    // Rows are discarded, but stepping must go on to Done for the statement to finish its work.
    while ((step = statement->step()) == Statement::Step::Row) { }
    return step == Statement::Step::Done;
}

bool Connection::createFunction(const std::string& name, int argumentCount, Function function)
{
    // On the heap because SQLite keeps the pointer and hands it to callFunction long after this
    // method returns.
    auto* holder = new Function(std::move(function));
    // On failure SQLite calls destroyFunction itself.
    const int rc = sqlite3_create_function_v2(m_impl->db, name.c_str(), argumentCount, SQLITE_UTF8,
        holder, callFunction, nullptr, nullptr, destroyFunction);
    if (rc != SQLITE_OK) {
        recordError(rc);
        return false;
    }
    return true;
}

bool Connection::createAggregate(
    const std::string& name, int argumentCount, AggregateFactory factory)
{
    auto* holder = new AggregateFactory(std::move(factory));
    // A null function with step and finish callbacks registers an aggregate. SQLite calls
    // destroyAggregate on failure too, so the holder must not be deleted here.
    const int rc = sqlite3_create_function_v2(m_impl->db, name.c_str(), argumentCount, SQLITE_UTF8,
        holder, nullptr, stepAggregate, finishAggregate, destroyAggregate);
    if (rc != SQLITE_OK) {
        recordError(rc);
        return false;
    }
    return true;
}

void Connection::setBusyTimeout(int ms)
{
    sqlite3_busy_timeout(m_impl->db, ms);
}

int64_t Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_impl->db);
}

int64_t Connection::changes() const
{
    return sqlite3_changes64(m_impl->db);
}

bool Connection::inTransaction() const
{
    // SQLite leaves autocommit mode while a transaction is open. Asking it also covers a rollback
    // it made itself after an error.
    return sqlite3_get_autocommit(m_impl->db) == 0;
}

void Connection::interrupt()
{
    // May be called from another thread while a statement runs, provided the connection is not
    // closed meanwhile.
    sqlite3_interrupt(m_impl->db);
}

void Connection::setLastInsertRowId(int64_t rowid)
{
    sqlite3_set_last_insert_rowid(m_impl->db, rowid);
}

void Connection::setProgressHandler(int steps, std::function<void()> handler)
{
    m_impl->progress = std::move(handler);
    // Zero steps or an empty handler switches the callback off, so SQLite never calls an empty
    // function.
    if (steps <= 0 || !m_impl->progress) {
        sqlite3_progress_handler(m_impl->db, 0, nullptr, nullptr);
        return;
    }
    sqlite3_progress_handler(
        m_impl->db, steps,
        [](void* impl) {
            static_cast<Impl*>(impl)->progress();
            return 0; // go on
        },
        m_impl.get());
}

Statement::Statement(bool sqlite)
    : m_impl(sqlite ? std::make_unique<Impl>() : nullptr)
{
}

Statement::~Statement() = default;

bool Statement::bind(int index, const Value& value)
{
    return bindValue(index, value, SQLITE_TRANSIENT);
}

// SQLite keeps pointing at the value's own bytes, so the value must stay alive and unchanged until
// the parameter is bound again or reset() clears it.
bool Statement::bindUncopied(int index, const Value& value)
{
    return bindValue(index, value, SQLITE_STATIC);
}

bool Statement::bindValue(int index, const Value& value, void (*lifetime)(void*))
{
    sqlite3_stmt* stmt = m_impl->stmt;
    int rc = SQLITE_OK;
    switch (value.kind()) {
    case Value::Kind::Blank:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case Value::Kind::Text:
        // Keeps one form of blank in the database: NULL, never a blank text beside it.
        if (value.isBlank())
            rc = sqlite3_bind_null(stmt, index);
        else
            rc = sqlite3_bind_text64(
                stmt, index, value.text().data(), value.text().size(), lifetime, SQLITE_UTF8);
        break;
    case Value::Kind::Bytes:
        rc = sqlite3_bind_blob64(stmt, index, value.text().data(), value.text().size(), lifetime);
        break;
    case Value::Kind::Integer:
    case Value::Kind::Logical:
        rc = sqlite3_bind_int64(stmt, index, value.integer());
        break;
    case Value::Kind::Number:
        rc = sqlite3_bind_double(stmt, index, value.number());
        break;
    }
    // An index outside the statement's parameters ends here too, as SQLite reports it as a range
    // error.
    if (rc != SQLITE_OK) {
        m_impl->connection->recordError(rc);
        return false;
    }
    return true;
}

Statement::Step Statement::step()
{
    // Lets a plan fail reads and writes apart: a SELECT counts as a step, an INSERT as a write.
    const FaultSite site = sqlite3_stmt_readonly(m_impl->stmt) ? FaultSite::Step : FaultSite::Write;
    if (const int code = plannedFailure(site)) {
        m_impl->connection->recordFault(code);
        // Done as after a real failure, so the statement can be run again in both cases.
        sqlite3_reset(m_impl->stmt);
        return Step::Error;
    }
    const int rc = sqlite3_step(m_impl->stmt);
    if (rc == SQLITE_ROW)
        return Step::Row;
    if (rc == SQLITE_DONE)
        return Step::Done;
    m_impl->connection->recordError(rc);
    // Leave the statement ready to run again.
    sqlite3_reset(m_impl->stmt);
    return Step::Error;
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_impl->stmt);
}

std::string Statement::columnName(int index) const
{
    const char* name = sqlite3_column_name(m_impl->stmt, index);
    // SQLite gives null when it runs out of memory or the index is out of range; that becomes an
    // empty name.
    return name ? name : "";
}

Value Statement::column(int index) const
{
    return valueOf(sqlite3_column_value(m_impl->stmt, index));
}

bool Statement::reset()
{
    const int rc = sqlite3_reset(m_impl->stmt);
    // Drops the old parameters even when the reset reports an error, so none carries over into the
    // next run and no pointer from bindUncopied is kept. Every parameter must be bound again.
    sqlite3_clear_bindings(m_impl->stmt);
    if (rc != SQLITE_OK) {
        m_impl->connection->recordError(rc);
        return false;
    }
    return true;
}

// The text as it was prepared, with its parameter marks and not the bound values.
std::string Statement::sql() const
{
    const char* text = sqlite3_sql(m_impl->stmt);
    return text ? text : "";
}

} // namespace host::data::sql
