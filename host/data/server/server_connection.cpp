// The SQL layer on a PostgreSQL server through libpq: values bound as text and read back
// by column type, the server's error codes as statuses, transactions that lock one table,
// and a cancel that never makes its caller wait.
#include "host/data/server/server_connection.h"

#include "host/data/server/server_functions.h"
#include "host/data/server/server_values.h"
#include "host/data/sql/sql_faults.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <libpq-fe.h>
#include <thread>

namespace host::data::server {

namespace {

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Messages from libpq end in a line break, which is cut off here.
std::string trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

/// What kind of failure the server's SQLSTATE names.
StatusCode codeOf(std::string_view state)
{
    // SQLSTATEs have five characters. The empty one that failure() passes when there is none ends
    // here as a plain failure.
    if (state.size() != 5)
        return StatusCode::Failed;
    // The first two characters are the class. It is compared alone where a whole class means the
    // same, as with 08006 and every other 08 code for a broken connection.
    const std::string_view cls = state.substr(0, 2);
    if (state == "55P03" || state == "40P01" || state == "40001")
        return StatusCode::Busy;
    // The code of a statement cancelled on request, which is how one stopped through interrupt()
    // ends. It is kept apart from Busy.
    if (state == "57014")
        return StatusCode::Cancelled;
    if (cls == "08" || state == "57P01" || state == "57P02" || state == "57P03")
        return StatusCode::Unreachable;
    if (state == "42501")
        return StatusCode::Permission;
    if (state == "23505")
        return StatusCode::KeyViolation;
    if (state == "53100" || state == "53200" || state == "53300" || state == "54000")
        return StatusCode::Full;
    if (cls == "58")
        return StatusCode::Io;
    if (state == "42P01" || state == "3F000")
        return StatusCode::Gone;
    // What the server can't run as we would: an operator or function it lacks for the
    // types given, a feature it does not have.
    if (state == "42883" || state == "42804" || state == "42846" || state == "42725"
        || state == "0A000")
        return StatusCode::NotHere;
    return StatusCode::Failed;
}

// Gives a planned fault the status and the kind of wording a real one from the server would have,
// so callers handle both on the same path.
Status plannedStatus(sql::Failure failure)
{
    switch (failure) {
    case sql::Failure::Busy:
        return Status(StatusCode::Busy, "canceling statement due to lock timeout");
    case sql::Failure::DiskFull:
        return Status(StatusCode::Full, "could not extend file: No space left on device");
    case sql::Failure::IoError:
        break;
    }
    return Status(StatusCode::Io, "could not read block: Input/output error");
}

// Holds text and bindings until the first step, which asks the target for a connection, runs there
// and keeps all the rows. The connection is not stored, so a statement stepped again after reset
// may run on another one.
class ServerStatement final : public sql::Statement {
public:
    ServerStatement(StatementTarget& connection, std::string_view text)
        : m_target(connection)
        , m_text(text)
    {
    }

    Status bind(int index, const Value& value) override
    {
        if (index < 1)
            return Status(StatusCode::Invalid, "no parameter " + std::to_string(index));
        // The list grows to the highest index bound: binding 3 first makes three entries, with 1
        // and 2 sent as NULL until they are bound. The placeholders are not counted in the text.
        if (static_cast<size_t>(index) > m_parameters.size())
            m_parameters.resize(static_cast<size_t>(index));
        m_parameters[static_cast<size_t>(index - 1)] = textOf(value);
        return {};
    }

    Step step() override
    {
        // Only a step without a result runs the statement; the later ones move through the rows
        // held.
        if (!m_result) {
            ServerConnection* connection = &m_target.target();
            // A statement that reads nothing writes: the plan's write site takes it.
            const bool writes = !startsWithSelect();
            // Asked before anything is sent, so an interrupted connection or a planned fault stops
            // the statement with nothing done on the server.
            if (Status refused = connection->refusal(
                    static_cast<unsigned>(writes ? sql::FaultSite::Write : sql::FaultSite::Step));
                !refused.ok())
                return failStep(std::move(refused));
            // Has to be read before the run, since a connection that breaks no longer tells
            // whether a transaction was open.
            const bool idle = PQtransactionStatus(connection->raw()) == PQTRANS_IDLE;
            Status failed = run(*connection);
            // A read outside a transaction that met a connection the server had dropped
            // (a restart) runs again on the one made in its place, if the target has one.
            if (failed.is(StatusCode::Unreachable) && idle && !writes) {
                // The target is asked again and may answer with a new connection; the same pointer
                // means there is none, and the failure stands. Writes are left out because the
                // server may have carried one out before the connection broke, and inside a
                // transaction the earlier work is lost with it.
                if (ServerConnection* again = &m_target.target(); again != connection) {
                    connection = again;
                    failed = run(*connection);
                }
            }
            // The target sees the failure first, along with whether the statement wrote or stood
            // in a transaction, and what it returns becomes the statement's status.
            if (!failed.ok())
                return failStep(m_target.failed(std::move(failed), writes || !idle));
            const char* tuples = PQcmdTuples(m_result.get());
            // The count goes to the connection that ran the statement, which after a second run is
            // the new one.
            if (tuples && *tuples)
                connection->setChanges(std::strtoll(tuples, nullptr, 10));
            clearStatus();
        }
        // run() leaves m_row at -1, so the first step lands on row 0. A command without rows is
        // Done at once.
        ++m_row;
        return m_row < PQntuples(m_result.get()) ? Step::Row : Step::Done;
    }

    int columnCount() const override { return m_result ? PQnfields(m_result.get()) : 0; }
    std::string columnName(int index) const override
    {
        const char* name = m_result ? PQfname(m_result.get(), index) : nullptr;
        return name ? name : "";
    }
    Value column(int index) const override
    {
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result.get()) || index < 0
            || index >= PQnfields(m_result.get()))
            return {};
        return valueOf(m_result.get(), m_row, index);
    }
    /// As SQLite's reset, it clears the bindings too.
    void reset() override
    {
        // The next step runs the statement again. The list of parameters keeps its length, its
        // entries going as NULL until bound anew.
        m_result.reset();
        for (auto& parameter : m_parameters)
            parameter.reset();
    }
    std::string sql() const override { return m_text; }

private:
    /// Runs the statement on `connection`, its rows held; why it failed.
    Status run(ServerConnection& connection)
    {
        std::vector<const char*> values;
        for (const auto& parameter : m_parameters)
            values.push_back(parameter ? parameter->c_str() : nullptr);
        // Types are left for the server to infer, and both parameters and results travel as text.
        // The pointers in `values` look into m_parameters, which stays unchanged during the call.
        m_result.reset(PQexecParams(connection.raw(), m_text.c_str(),
            static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        m_row = -1;
        const auto status = PQresultStatus(m_result.get());
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
            return {};
        // failure() reads the message and the code out of the result, so it comes before the
        // reset. The empty m_result then lets step() try again.
        Status failed = connection.failure(m_result.get());
        m_result.reset();
        return failed;
    }

    // Tells reads from writes by the first word, whatever its case. Text that opens with a comment
    // or a parenthesis gives an empty word and counts as a write, so it is not run a second time.
    bool startsWithSelect() const
    {
        size_t i = 0;
        while (i < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[i])))
            ++i;
        std::string word;
        while (i < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[i])))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[i++])));
        return word == "SELECT" || word == "WITH";
    }

    StatementTarget& m_target;
    std::string m_text;
    std::vector<std::optional<std::string>> m_parameters;
    ResultPtr m_result {nullptr, &PQclear};
    int m_row = -1;
};

} // namespace

/// The cancel request made when the connection opened, shared with the threads that
/// send it so that it outlives a connection closed meanwhile.
struct ServerConnection::Cancel {
    // A PGcancel is a copy of what libpq needs to reach the server process, so it stays usable
    // after PQfinish.
    PGcancel* request = nullptr;
    ~Cancel()
    {
        if (request)
            PQfreeCancel(request);
    }
};

// Unlike "=", this is true for two NULLs and false, not NULL, for a NULL against a value.
sql::Text ServerDialect::same(const sql::Text& a, const sql::Text& b) const
{
    return a + " IS NOT DISTINCT FROM " + b;
}

// With `escaped`, a backslash in the pattern takes the next character literally: 5\% matches the
// text 5% and not 50.
sql::Text ServerDialect::likeWithoutCase(
    const sql::Text& text, const sql::Text& pattern, bool escaped) const
{
    // ILIKE folds ASCII letters as SQLite's LIKE does on text ordered byte by byte; any
    // field is matched as its text.
    return "CAST(" + text + " AS text) ILIKE " + pattern + (escaped ? " ESCAPE '\\'" : "");
}

// A condition that comes out NULL counts as not true. A bare NOT would leave it NULL, and a WHERE
// would drop the row.
sql::Text ServerDialect::notTrue(const sql::Text& condition) const
{
    return "(NOT COALESCE(" + condition + ", FALSE))";
}

sql::Text ServerDialect::ifBlank(const sql::Text& value, const sql::Text& fallback) const
{
    return "COALESCE(" + value + ", " + fallback + ")";
}

// Gives the function's name qualified by the schema, or nullopt when the server can't have it. The
// first call for a name goes through provideFunction and its answer is kept in m_functions, a
// refusal as well, so later calls need only the lookup.
std::optional<std::string> ServerDialect::function(std::string_view name) const
{
    auto known = m_functions.find(name);
    if (known == m_functions.end())
        known = m_functions.emplace(std::string(name), provideFunction(m_connection.target(), name))
                    .first;
    if (!known->second)
        return std::nullopt;
    return sql::quoteIdentifier(m_schema) + "." + std::string(name);
}

ServerConnection::ServerConnection(std::string schema)
    : m_schema(std::move(schema))
    , m_dialect(*this, m_schema)
{
}

// m_cancel is not freed here: a thread still sending the request shares it, and the last owner
// frees it.
ServerConnection::~ServerConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

// Connects, then sets up the session, and gives the connection out only when each checked step
// succeeded. On an early return the unique_ptr closes what was opened.
StatusOr<std::unique_ptr<ServerConnection>> ServerConnection::open(const ServerLocation& location)
{
    if (const auto failure = sql::plannedFailure(sql::FaultSite::Open))
        return Status(StatusCode::Unreachable,
            "could not connect to server: " + plannedStatus(*failure).message());
    std::unique_ptr<ServerConnection> connection(new ServerConnection(location.schema));
    // The server shows the program as "velta" (in pg_stat_activity, and in the lock box's
    // holder) unless the location or PGAPPNAME names another.
    const char* keywords[] = {"dbname", "fallback_application_name", nullptr};
    const char* values[] = {location.conninfo.c_str(), "velta", nullptr};
    // The final 1 lets the dbname value be a whole connection string, which libpq takes apart.
    // With 0 the string would be read as the name of a database.
    connection->m_conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(connection->m_conn) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(connection->m_conn));
        // A full server names itself so; its SQLSTATE does not reach a failed connection.
        const bool full = message.find("too many clients") != std::string::npos
            || message.find("too many connections") != std::string::npos
            || message.find("remaining connection slots") != std::string::npos;
        return Status(full ? StatusCode::Full : StatusCode::Unreachable, message);
    }
    // Notices (an IF NOT EXISTS that found its object) are not for the user.
    PQsetNoticeProcessor(
        connection->m_conn, [](void*, const char*) {}, nullptr);
    if (Status set
        = connection->exec("SET client_min_messages = warning; SET client_encoding = 'UTF8'");
        !set.ok())
        return set;
    // Sends the default bound, which until now is known only on this side.
    connection->setBusyTimeout(connection->m_busyTimeoutMs);
    connection->m_cancel = std::make_shared<Cancel>();
    connection->m_cancel->request = PQgetCancel(connection->m_conn);
    return connection;
}

// Makes a Status of a failed result, or of the connection's last error when `result` is null. It
// reads libpq's current message, so call it before anything else runs on the connection.
Status ServerConnection::failure(const PGresult* result) const
{
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string text = trimmed(message ? message : PQerrorMessage(m_conn));
    // A lost connection outranks whatever code the result carries, since step() decides by
    // Unreachable whether to run a read again.
    if (PQstatus(m_conn) != CONNECTION_OK)
        return Status(StatusCode::Unreachable, text.empty() ? "the server went away" : text);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return Status(codeOf(state ? state : ""), std::move(text));
}

// Describes one other session that holds a lock on the table, the one with the oldest transaction
// first. An unknown table makes to_regclass NULL, so no row matches and the text is empty, as it
// also is when the query fails.
std::string ServerConnection::lockHolder(const std::string& table)
{
    std::string holder;
    (void)forEachRow("SELECT a.usename || coalesce(' (' || nullif(a.application_name, '') || ')',"
                     " '') || ' since ' || to_char(coalesce(a.xact_start, a.backend_start),"
                     " 'HH24:MI:SS') FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid"
                     " WHERE l.locktype = 'relation' AND l.granted AND l.relation ="
                     " to_regclass($1) AND l.pid <> pg_backend_pid() ORDER BY a.xact_start"
                     " LIMIT 1",
        {Value(table)}, [&](const std::vector<Value>& row) {
            holder = row[0].display();
            return true;
        });
    return holder;
}

// The gate that statements pass before they are sent. After interrupt() it refuses everything
// until clearInterrupt(), so a series of statements stops even when the cancel request met none of
// them running.
Status ServerConnection::refusal(unsigned site) const
{
    if (m_interrupted.load(std::memory_order_relaxed))
        return Status(StatusCode::Cancelled, "canceling statement due to user request");
    if (const auto failure = sql::plannedFailure(static_cast<sql::FaultSite>(site)))
        return plannedStatus(*failure);
    return {};
}

// Counts as a write for planned faults, whatever the SQL does.
Status ServerConnection::exec(std::string_view sql)
{
    if (Status refused = refusal(static_cast<unsigned>(sql::FaultSite::Write)); !refused.ok())
        return refused;
    return execUnchecked(std::string(sql));
}

// Runs without asking refusal(). Rollbacks and the lock timeout go this way, as they have to reach
// the server also after an interrupt.
Status ServerConnection::execUnchecked(const std::string& sql)
{
    ResultPtr result(PQexec(m_conn, sql.c_str()), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return failure(result.get());
    return {};
}

StatusOr<std::unique_ptr<sql::Statement>> ServerConnection::prepare(std::string_view sql)
{
    return prepareFor(*this, sql);
}

// Makes a statement that runs on whatever connection `target` names at its first step, while the
// refusal is asked of this one. Nothing is sent yet, so errors in the SQL show only at that step.
// The target must outlive the statement.
StatusOr<std::unique_ptr<sql::Statement>> ServerConnection::prepareFor(
    StatementTarget& target, std::string_view sql)
{
    if (Status refused = refusal(static_cast<unsigned>(sql::FaultSite::Prepare)); !refused.ok())
        return refused;
    return std::unique_ptr<sql::Statement>(std::make_unique<ServerStatement>(target, sql));
}

// lastval() fails in a session that has not yet drawn from a sequence; the answer is then 0.
int64_t ServerConnection::lastInsertRowId()
{
    ResultPtr result(PQexec(m_conn, "SELECT lastval()"), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        return 0;
    return std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
}

// Sends one query and hands its rows to `take` one at a time. The same vector is filled for each
// row, so `take` must copy what it keeps, and it must not use this connection while the results
// are still being read.
Status ServerConnection::forEachRow(std::string_view select, const std::vector<Value>& parameters,
    const std::function<bool(const std::vector<Value>&)>& take)
{
    if (Status refused = refusal(static_cast<unsigned>(sql::FaultSite::Step)); !refused.ok())
        return refused;
    std::vector<std::optional<std::string>> texts;
    for (const Value& parameter : parameters)
        texts.push_back(textOf(parameter));
    // The pointers look into `texts`, which is complete by now; growing it later could move the
    // strings.
    std::vector<const char*> values;
    for (const auto& parameter : texts)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    const std::string text(select);
    if (!PQsendQueryParams(m_conn, text.c_str(), static_cast<int>(values.size()), nullptr,
            values.data(), nullptr, nullptr, 0)
        || !PQsetSingleRowMode(m_conn)) {
        // Taken before the results are drained, since PQgetResult may replace the connection's
        // message.
        Status failed = failure(nullptr);
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        return failed;
    }
    Status outcome;
    std::vector<Value> row;
    // Every result is read to the end, also after a failure: the connection is free then.
    while (PGresult* raw = PQgetResult(m_conn)) {
        ResultPtr result(raw, &PQclear);
        const auto status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE && outcome.ok()) {
            const int columns = PQnfields(raw);
            row.resize(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row[static_cast<size_t>(c)] = valueOf(raw, 0, c);
            if (!take(row)) {
                outcome = Status(StatusCode::Cancelled, "the rows were not taken");
                // The rest is not wanted: the server may stop sending it.
                char message[256];
                // This request is sent on the calling thread and waited for. The loop then reads
                // what was already under way, and the server's own cancel error does not replace
                // `outcome`, which is no longer ok.
                if (m_cancel && m_cancel->request)
                    PQcancel(m_cancel->request, message, sizeof message);
            }
        } else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE
            && status != PGRES_COMMAND_OK && outcome.ok()) {
            // Only the first failure is kept. Rows handed to `take` before it are not taken back.
            outcome = failure(raw);
        }
    }
    return outcome;
}

Status ServerConnection::listenForChanges()
{
    return exec("LISTEN velta_changed");
}

// Empties the queue of notices and gives the tables named by sessions outside `own`. Nullopt means
// the connection can't be read, an empty list that nothing was announced. A table announced in
// several transactions may appear more than once.
std::optional<std::vector<std::string>> ServerConnection::announcedChanges(
    const std::vector<int>& own)
{
    // Takes in what has already arrived without waiting for more; PQnotifies itself does not read
    // from the socket.
    if (!PQconsumeInput(m_conn))
        return std::nullopt;
    std::vector<std::string> tables;
    while (PGnotify* notice = PQnotifies(m_conn)) {
        if (std::find(own.begin(), own.end(), notice->be_pid) == own.end())
            tables.emplace_back(notice->extra);
        PQfreemem(notice);
    }
    return tables;
}

int ServerConnection::backendPid() const
{
    return PQbackendPID(m_conn);
}

void ServerConnection::setBusyTimeout(int ms)
{
    // A lock_timeout of 0 would switch the bound off, so 0 or less becomes 1 millisecond.
    m_busyTimeoutMs = std::max(1, ms);
    (void)execUnchecked("SET lock_timeout = " + std::to_string(m_busyTimeoutMs));
}

// Reads from the socket first, which is how a connection closed by the server is noticed. isOk()
// alone repeats the state libpq last knew.
bool ServerConnection::stillThere()
{
    return PQconsumeInput(m_conn) && isOk();
}

bool ServerConnection::isOk() const
{
    return PQstatus(m_conn) == CONNECTION_OK;
}

bool ServerConnection::inTransaction() const
{
    // True also for a failed transaction that awaits its rollback, and for a connection whose
    // state libpq can't tell.
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void ServerConnection::interrupt()
{
    // Set before the request goes out: a running statement is ended by the request, and one that
    // has not started is refused by the flag.
    m_interrupted.store(true, std::memory_order_relaxed);
    // The request is a round trip to the server: sent from a thread of its own, so that
    // whoever pressed Cancel goes on at once. It holds the request, not the connection.
    if (m_cancel && m_cancel->request) {
        // The thread copies the shared pointer, so the request stays alive even if the connection
        // is destroyed before the thread ends.
        std::thread([cancel = m_cancel] {
            char message[256];
            PQcancel(cancel->request, message, sizeof message);
        }).detach();
    }
}

// Has to come before the connection is used again after an interrupt, as refusal() goes on
// answering Cancelled until then.
void ServerConnection::clearInterrupt()
{
    m_interrupted.store(false, std::memory_order_relaxed);
}

// The flag is ignored: without a table to lock, this begins a transaction that reads one state. To
// lock a table for writing, call begin() with its name.
Status ServerConnection::beginTransaction(bool)
{
    return begin({});
}

Status ServerConnection::begin(const std::string& lockTarget)
{
    // A read sees one state of the tables throughout; a write holds the table against
    // other writers (readers go on), waiting for them within the busy bound.
    if (lockTarget.empty())
        return exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
    if (Status begun = exec("BEGIN"); !begun.ok())
        return begun;
    // The wait for other writers ends at lock_timeout, and the server's 55P03 comes back as Busy.
    Status locked = exec("LOCK TABLE " + lockTarget + " IN SHARE ROW EXCLUSIVE MODE");
    if (!locked.ok()) {
        (void)execUnchecked("ROLLBACK");
        // The holder is looked up only after the ROLLBACK, because a transaction that has failed
        // refuses further queries. `locked` keeps the first failure whatever the ROLLBACK gives.
        if (locked.is(StatusCode::Busy))
            locked.setHolder(lockHolder(lockTarget));
    }
    return locked;
}

// ROLLBACK TO undoes the work but leaves the savepoint standing, so the nested case releases it as
// well. The call passes by refusal(), or an interrupted transaction could not be ended.
void ServerConnection::rollbackTransaction(bool nested)
{
    (void)execUnchecked(nested ? "ROLLBACK TO velta_nested; RELEASE velta_nested" : "ROLLBACK");
}

// Streams the rows as one COPY, which the server takes whole or not at all. `table` and `columns`
// go into the SQL as given, so they must come quoted.
Status ServerConnection::copyIn(const std::string& table, const std::vector<std::string>& columns,
    const std::vector<std::vector<Value>>& rows)
{
    if (Status refused = refusal(static_cast<unsigned>(sql::FaultSite::Write)); !refused.ok())
        return refused;
    std::string text = "COPY " + table + "(";
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i ? ", " : "") + columns[i];
    text += ") FROM STDIN";
    ResultPtr start(PQexec(m_conn, text.c_str()), &PQclear);
    if (PQresultStatus(start.get()) != PGRES_COPY_IN)
        return failure(start.get());
    std::string chunk;
    bool sent = true;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                chunk += '\t';
            appendCopyField(chunk, row[i]);
        }
        chunk += '\n';
        // Sends once 64 KiB have gathered, and only between rows; what remains at the end goes
        // after the loop.
        if (chunk.size() >= 1 << 16) {
            sent = PQputCopyData(m_conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
            chunk.clear();
            if (!sent)
                break;
        }
    }
    if (sent && !chunk.empty())
        sent = PQputCopyData(m_conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
    // A message in place of null tells the server to fail the COPY, so a transfer that broke off
    // leaves no rows behind.
    PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent");
    // A failed send is recorded before the results are read, so the errors that follow from it
    // don't hide it.
    Status outcome = sent ? okStatus() : failure(nullptr);
    // The server's verdict on the rows, such as a duplicate key, arrives only now. Reading on
    // until null frees the connection for its next command.
    while (PGresult* result = PQgetResult(m_conn)) {
        ResultPtr end(result, &PQclear);
        if (PQresultStatus(result) != PGRES_COMMAND_OK && outcome.ok())
            outcome = failure(result);
    }
    return outcome;
}

} // namespace host::data::server
