// The SQL layer on a PostgreSQL server through libpq: placeholders rewritten, values
// bound as text and read back by column type, transactions that lock one table.
#include "host/data/server/pg_sql.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <optional>

namespace host::data::pg {

namespace {

// Type oids of pg_type, as the server reports a result column's type.
constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
              Float4Oid = 700, Float8Oid = 701, NumericOid = 1700;

// Looks whether `text` ends in `word`, not counting white space after it, and sets `start` to
// where the word begins; on false `start` is left alone. For "a IS " the end is 4 and `start`
// becomes 2, so serverSql can cut the operator off there.
bool endsWithWord(const std::string& text, std::string_view word, size_t& start)
{
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    if (end < word.size())
        return false;
    const size_t begin = end - word.size();
    // Only the text is folded to capitals, so `word` must be given in capitals to match at all.
    for (size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[begin + i]))
            != static_cast<unsigned char>(word[i]))
            return false;
    }
    // A longer word that merely ends the same does not count: in "THIS" the H before IS is a
    // letter, so the answer is false.
    if (begin > 0) {
        const auto before = static_cast<unsigned char>(text[begin - 1]);
        if (std::isalnum(before) || before == '_' || before == '"')
            return false;
    }
    start = begin;
    return true;
}

// PostgreSQL's hex input for bytea: \x and then two digits for each byte, the high half first. The
// bytes 00 and ff give \x00ff.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

/// A value as PostgreSQL's text input reads it; nullopt for NULL.
std::optional<std::string> textOf(const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Blank:
        return std::nullopt;
    case Value::Kind::Text:
        // A text that counts as blank is sent as NULL, the same as a value of kind Blank.
        if (value.isBlank())
            return std::nullopt;
        return value.text();
    case Value::Kind::Bytes:
        return hex(value.text());
    case Value::Kind::Integer:
    case Value::Kind::Logical:
        // A logical value goes as its integer, which PostgreSQL's boolean input reads as well when
        // it is 1 or 0.
        return std::to_string(value.integer());
    case Value::Kind::Number: {
        char buffer[32];
        // Seventeen significant digits bring any double back unchanged: 0.1 goes as
        // 0.10000000000000001 and reads as the same number. The longest finite result, such as
        // -1.7976931348623157e+308, has 24 characters and fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%.17g", value.number());
        return std::string(buffer);
    }
    }
    return std::nullopt;
}

// Turns one field of a result in text format into a Value, choosing by the column's type oid.
// Types without a case of their own, dates for instance, come back as the text the server wrote.
Value valueOf(const PGresult* result, int row, int column)
{
    // This has to be asked first: for a NULL, PQgetvalue gives an empty string, which alone can't
    // be told from an empty text.
    if (PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    const auto length = static_cast<size_t>(PQgetlength(result, row, column));
    switch (PQftype(result, column)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return Value(static_cast<int64_t>(std::strtoll(text, nullptr, 10)));
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        // A NUMERIC becomes a double here, so digits beyond a double's precision are rounded away.
        return Value(std::strtod(text, nullptr));
    case BoolOid:
        return Value(static_cast<int64_t>(text[0] == 't' ? 1 : 0));
    case ByteaOid: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        std::string data(reinterpret_cast<const char*>(bytes), size);
        // libpq allocated the unescaped bytes, so they are copied into `data` and then given back
        // through PQfreemem.
        PQfreemem(bytes);
        return Value::bytes(std::move(data));
    }
    default:
        return Value(std::string(text, length));
    }
}

// Sorts the server's SQLSTATE for recordResult. A null state, as for an error that did not come
// from the server, is not busy; a statement stopped through interrupt() ends with 57014 and is.
bool isBusyState(const char* state)
{
    if (!state)
        return false;
    const std::string_view code(state);
    // lock_not_available, deadlock_detected, serialization_failure, query_canceled
    return code == "55P03" || code == "40P01" || code == "40001" || code == "57014";
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// A statement that keeps its text and bindings on this side and sends both at the first step. The
// whole result is then held in m_result, and m_row walks over it. It refers to the connection,
// which must outlive it.
class ServerStatement : public sql::Statement {
public:
    ServerStatement(ServerConnection& connection, std::string_view original)
        : Statement(false)
        , m_connection(connection)
        , m_original(original)
    {
        int count = 0;
        // The rewriting also tells the highest parameter number, and that fixes the size of the
        // list. Parameters not bound later are sent as NULL.
        m_text = serverSql(original, &count);
        m_parameters.resize(static_cast<size_t>(count));
    }

    // Indexes count from 1, and one outside the statement's parameters is refused. The value is
    // turned into text at once, so the caller's Value need not live until step.
    bool bind(int index, const Value& value) override
    {
        if (index < 1 || static_cast<size_t>(index) > m_parameters.size())
            return false;
        m_parameters[static_cast<size_t>(index - 1)] = textOf(value);
        return true;
    }

    bool bindUncopied(int index, const Value& value) override { return bind(index, value); }

    Step step() override
    {
        // Without a result the statement has not run since it was made, reset or failed, so this
        // step sends it. Later steps only move on through the rows held.
        if (!m_result) {
            std::vector<const char*> values;
            // These pointers look into m_parameters, which must not change before PQexecParams
            // returns. A null pointer stands for NULL.
            for (const auto& parameter : m_parameters)
                values.push_back(parameter ? parameter->c_str() : nullptr);
            // With no types given the server infers them from the statement. The last 0 asks for
            // results as text, which valueOf relies on.
            m_result.reset(PQexecParams(m_connection.raw(), m_text.c_str(),
                static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
            m_row = -1;
            const auto status = PQresultStatus(m_result.get());
            if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
                // The error is read from the result, so it has to be recorded before the result is
                // freed. With m_result empty again, another step would run the statement anew.
                m_connection.recordResult(m_result.get());
                m_result.reset();
                return Step::Error;
            }
            // The count is an empty string for commands that affect no rows, such as CREATE TABLE;
            // the connection's former count then stays.
            const char* tuples = PQcmdTuples(m_result.get());
            if (tuples && *tuples)
                m_connection.setChanges(std::strtoll(tuples, nullptr, 10));
        }
        // From -1 the first step reaches row 0. A command without rows has zero tuples and is Done
        // at once.
        ++m_row;
        return m_row < PQntuples(m_result.get()) ? Step::Row : Step::Done;
    }

    int columnCount() const override { return m_result ? PQnfields(m_result.get()) : 0; }
    std::string columnName(int index) const override
    {
        const char* name = m_result ? PQfname(m_result.get(), index) : nullptr;
        return name ? name : "";
    }
    // Before the first step, after the last row and for a column out of range the answer is a
    // blank value.
    Value column(int index) const override
    {
        if (!m_result || m_row < 0 || m_row >= PQntuples(m_result.get()) || index < 0
            || index >= PQnfields(m_result.get()))
            return {};
        return valueOf(m_result.get(), m_row, index);
    }
    /// As SQLite's reset, it clears the bindings too.
    bool reset() override
    {
        // With the result gone, the next step sends the statement again. The parameter list keeps
        // its length, so the server still gets as many parameters as the text names.
        m_result.reset();
        for (auto& parameter : m_parameters)
            parameter.reset();
        return true;
    }
    std::string sql() const override { return m_original; }

private:
    ServerConnection& m_connection;
    std::string m_text, m_original;
    std::vector<std::optional<std::string>> m_parameters;
    ResultPtr m_result {nullptr, &PQclear};
    int m_row = -1;
};

/// COPY's text format: backslash escapes, \N for NULL.
void appendCopyField(std::string& line, const Value& value)
{
    const auto text = textOf(value);
    if (!text) {
        // A NULL is an unescaped \N. A text of those same two characters has its backslash doubled
        // below, so the two stay apart.
        line += "\\N";
        return;
    }
    for (char c : *text) {
        switch (c) {
        case '\\':
            // This also covers bytea values: textOf gives \x00ff, the line carries \\x00ff, and
            // COPY turns it back before the bytea input reads it.
            line += "\\\\";
            break;
        case '\t':
            // A bare tab would end the field, and a bare line break the row.
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

} // namespace

// Copies the text character by character and rewrites placeholders outside quotes. "a = ? AND b =
// ?5 AND c = ?" gets $1, $5 and $6, and `parameters` is 6, although only three of those numbers
// occur.
std::string serverSql(std::string_view text, int* parameters)
{
    std::string out;
    int highest = 0;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote inside quoted text needs no case of its own: the first closes the text
        // and the second opens it again at once.
        if (quote) {
            out += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        if (c != '?') {
            out += c;
            continue;
        }
        std::string number;
        while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))
            number += text[++i];
        // As SQLite numbers them: a bare "?" takes one more than the highest so far.
        if (number.empty())
            number = std::to_string(highest + 1);
        highest = std::max(highest, std::stoi(number));
        size_t start = 0;
        // The operator is already in `out` when its placeholder is met, so it is cut off there and
        // written anew. "a IS ?" is cut to "a " and becomes "a IS NOT DISTINCT FROM $1".
        if (endsWithWord(out, "IS", start)) {
            out.resize(start);
            out += "IS NOT DISTINCT FROM ";
        } else if (endsWithWord(out, "NOT", start)) {
            // NOT counts only with IS before it: "a IS NOT ?" is cut at 2 and becomes "a IS
            // DISTINCT FROM $1", while a plain "NOT ?" keeps its NOT.
            size_t isStart = 0;
            std::string before = out.substr(0, start);
            if (endsWithWord(before, "IS", isStart)) {
                out.resize(isStart);
                out += "IS DISTINCT FROM ";
            }
        }
        out += "$" + number;
    }
    if (parameters)
        *parameters = highest;
    return out;
}

// Walks the text word by word outside quotes and replaces whole words only, so a name that merely
// contains LIKE stays as it is. The first word the server can't take ends the work with nullopt.
std::optional<std::string> serverDialect(
    std::string_view text, std::string_view schema, const std::set<std::string>& functions)
{
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (quote) {
            out += c;
            quote = c == quote ? 0 : quote;
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') {
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size()
            && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
            ++end;
        std::string word(text.substr(i, end - i));
        std::string upper = word;
        for (char& u : upper)
            u = static_cast<char>(std::toupper(static_cast<unsigned char>(u)));
        if (upper == "GLOB")
            return std::nullopt;
        if (upper.rfind("VELTA_", 0) == 0) {
            // The name is looked up as written, not in capitals, so with a lower-case set a call
            // in capitals is not found.
            if (!functions.contains(word))
                return std::nullopt;
            word = sql::quoteIdentifier(schema) + "." + word;
        } else if (upper == "LIKE")
            word = "ILIKE";
        else if (upper == "IFNULL")
            word = sql::quoteIdentifier(schema) + ".ifnull";
        out += word;
        i = end;
    }
    return out;
}

ServerConnection::ServerConnection()
    : Connection(false)
{
}

// Also closes a connection that open() gave up on, where m_cancel may still be null.
ServerConnection::~ServerConnection()
{
    if (m_cancel)
        PQfreeCancel(m_cancel);
    if (m_conn)
        PQfinish(m_conn);
}

std::unique_ptr<ServerConnection> ServerConnection::open(
    const ServerLocation& location, std::string& error)
{
    // Owned from here on, so each early return below closes the connection. libpq hands out an
    // object that needs PQfinish also when connecting failed.
    std::unique_ptr<ServerConnection> connection(new ServerConnection());
    connection->m_conn = PQconnectdb(location.conninfo.c_str());
    if (PQstatus(connection->m_conn) != CONNECTION_OK) {
        error = PQerrorMessage(connection->m_conn);
        while (!error.empty() && std::isspace(static_cast<unsigned char>(error.back())))
            error.pop_back();
        return nullptr;
    }
    // Notices (an IF NOT EXISTS that found its object) are not for the user.
    PQsetNoticeProcessor(
        connection->m_conn, [](void*, const char*) {}, nullptr);
    if (!connection->exec("SET client_min_messages = warning; SET client_encoding = 'UTF8'")) {
        error = connection->lastError();
        return nullptr;
    }
    // Sends the default bound to the server, which until then knows nothing of m_busyTimeoutMs.
    connection->setBusyTimeout(connection->m_busyTimeoutMs);
    connection->m_cancel = PQgetCancel(connection->m_conn);
    return connection;
}

// Takes the message from the result, or from the connection when there is none or it has no
// message field. Without a result the failure never counts as busy.
void ServerConnection::recordResult(const PGresult* result)
{
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    m_error = message ? message : PQerrorMessage(m_conn);
    while (!m_error.empty() && std::isspace(static_cast<unsigned char>(m_error.back())))
        m_error.pop_back();
    m_busy = result && isBusyState(PQresultErrorField(result, PG_DIAG_SQLSTATE));
}

bool ServerConnection::exec(std::string_view sql)
{
    return execStatements(sql);
}

bool ServerConnection::execStatements(std::string_view sql)
{
    // PQexec needs a terminated string, which a string_view need not be, hence the copy. It takes
    // several statements separated by semicolons in one call.
    ResultPtr result(PQexec(m_conn, std::string(sql).c_str()), &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        recordResult(result.get());
        return false;
    }
    m_busy = false;
    return true;
}

// Runs a statement to its end and drops any rows it gives. Parameters beyond those the text names
// are refused by bind and have no effect.
bool ServerConnection::run(std::string_view sql, const std::vector<Value>& parameters)
{
    auto statement = prepare(sql);
    if (!statement)
        return false;
    for (size_t i = 0; i < parameters.size(); ++i)
        statement->bind(static_cast<int>(i + 1), parameters[i]);
    while (true) {
        const auto step = statement->step();
        if (step == sql::Statement::Step::Error)
            return false;
        if (step == sql::Statement::Step::Done)
            return true;
    }
}

// Nothing is sent to the server here, so an error in the SQL shows only at the first step.
std::unique_ptr<sql::Statement> ServerConnection::prepare(std::string_view sql)
{
    return std::make_unique<ServerStatement>(*this, sql);
}

bool ServerConnection::createFunction(const std::string&, int, Function)
{
    m_error = "functions of our own do not run in the server";
    return false;
}

bool ServerConnection::createAggregate(const std::string&, int, AggregateFactory)
{
    m_error = "functions of our own do not run in the server";
    return false;
}

// lastval() is the value this session last drew from any sequence. It fails when none was drawn
// yet, and the answer is then 0.
int64_t ServerConnection::lastInsertRowId() const
{
    ResultPtr result(PQexec(m_conn, "SELECT lastval()"), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        return 0;
    return std::strtoll(PQgetvalue(result.get(), 0, 0), nullptr, 10);
}

bool ServerConnection::forEachRow(std::string_view select, const std::vector<Value>& parameters,
    const std::function<bool(const std::vector<Value>&)>& take)
{
    int count = 0;
    const std::string text = serverSql(select, &count);
    std::vector<std::optional<std::string>> texts(static_cast<size_t>(count));
    // Parameters the caller leaves out stay NULL, and those beyond the statement's highest number
    // are ignored.
    for (size_t i = 0; i < parameters.size() && i < texts.size(); ++i)
        texts[i] = textOf(parameters[i]);
    std::vector<const char*> values;
    for (const auto& parameter : texts)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    // Single-row mode can only be chosen right after sending, before the first result is fetched.
    if (!PQsendQueryParams(m_conn, text.c_str(), count, nullptr, values.data(), nullptr, nullptr, 0)
        || !PQsetSingleRowMode(m_conn)) {
        recordResult(nullptr);
        while (PGresult* rest = PQgetResult(m_conn))
            PQclear(rest);
        return false;
    }
    bool ok = true;
    std::vector<Value> row;
    // Every result is read to the end, also after a failure: the connection is free then.
    while (PGresult* raw = PQgetResult(m_conn)) {
        ResultPtr result(raw, &PQclear);
        const auto status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE && ok) {
            const int columns = PQnfields(raw);
            row.resize(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c)
                row[static_cast<size_t>(c)] = valueOf(raw, 0, c);
            // `row` is filled anew for each call, so `take` must copy what it keeps. It must not
            // run anything on this connection, whose results are still being read. After a false
            // the remaining rows are read and dropped.
            ok = take(row);
        } else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE
            && status != PGRES_COMMAND_OK) {
            recordResult(raw);
            ok = false;
        }
    }
    return ok;
}

bool ServerConnection::listenForChanges()
{
    return exec("LISTEN velta_changed");
}

bool ServerConnection::changeAnnounced(const std::string& table)
{
    // A connection that can't read is taken as changed: the check that follows fails.
    if (!PQconsumeInput(m_conn))
        return true;
    bool changed = false;
    // The server also notifies the session that made the change, so notices from this connection's
    // own process are passed over.
    const int self = PQbackendPID(m_conn);
    while (PGnotify* notice = PQnotifies(m_conn)) {
        if (notice->be_pid != self && table == notice->extra)
            changed = true;
        PQfreemem(notice);
    }
    return changed;
}

void ServerConnection::setBusyTimeout(int ms)
{
    // A lock_timeout of 0 would mean waiting without end, so 0 or less becomes 1 millisecond.
    m_busyTimeoutMs = std::max(1, ms);
    (void)exec("SET lock_timeout = " + std::to_string(m_busyTimeoutMs));
}

bool ServerConnection::isOk() const
{
    return PQstatus(m_conn) == CONNECTION_OK;
}

bool ServerConnection::inTransaction() const
{
    // A transaction that failed and awaits its ROLLBACK counts too, as does a connection whose
    // state libpq can't tell.
    return PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void ServerConnection::interrupt()
{
    // The request made when the connection opened: PQcancel, unlike the connection's
    // other calls, may run on another thread while a statement runs.
    if (m_cancel) {
        char message[256];
        PQcancel(m_cancel, message, sizeof message);
    }
}

bool ServerConnection::beginTransaction(bool immediate)
{
    // A read sees one state of the tables throughout; a write holds the table against
    // other writers (readers go on), waiting for them within the busy bound.
    if (!immediate || m_lockTarget.empty())
        return exec("BEGIN ISOLATION LEVEL REPEATABLE READ");
    if (!exec("BEGIN"))
        return false;
    if (exec("LOCK TABLE " + m_lockTarget + " IN SHARE ROW EXCLUSIVE MODE"))
        return true;
    // The ROLLBACK would overwrite the reason: when it succeeds, execStatements clears m_busy.
    // Both are saved and put back, so the caller still sees a busy lock as busy.
    const std::string error = m_error;
    const bool busy = m_busy;
    (void)execStatements("ROLLBACK");
    m_error = error;
    m_busy = busy;
    return false;
}

bool ServerConnection::copyIn(const std::string& table, const std::vector<std::string>& columns,
    const std::vector<std::vector<Value>>& rows)
{
    std::string text = "COPY " + table + "(";
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i ? ", " : "") + columns[i];
    text += ") FROM STDIN";
    ResultPtr start(PQexec(m_conn, text.c_str()), &PQclear);
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        recordResult(start.get());
        return false;
    }
    std::string chunk;
    bool sent = true;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                chunk += '\t';
            appendCopyField(chunk, row[i]);
        }
        chunk += '\n';
        // Rows are gathered to 64 KiB before sending, and a chunk is cut only between rows.
        if (chunk.size() >= 1 << 16) {
            sent = PQputCopyData(m_conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
            chunk.clear();
            if (!sent)
                break;
        }
    }
    if (sent && !chunk.empty())
        sent = PQputCopyData(m_conn, chunk.data(), static_cast<int>(chunk.size())) == 1;
    // Ending with a message makes the server fail the COPY, so none of the rows already sent are
    // kept.
    PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent");
    bool ok = true;
    // Bad values and broken constraints are reported only here. Reading until null also takes the
    // connection out of its COPY state, ready for the next command.
    while (PGresult* result = PQgetResult(m_conn)) {
        ResultPtr end(result, &PQclear);
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            recordResult(result);
            ok = false;
        }
    }
    return ok && sent;
}

} // namespace host::data::pg
