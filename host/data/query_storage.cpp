// Table schemas for the QBE engine, and the answer it writes: a new file with its own
// connection, the source tables attached to it, the rows inserted in one statement,
// then flushed and renamed over the old answer.
#include "host/data/query_storage.h"

#include "host/data/file/table_files.h"
#include "host/data/file/table_format.h"
#include "host/data/file/table_handle.h"
#include "host/data/server/pg_sql.h"
#include "host/data/server/server_format.h"
#include "host/data/session_access.h"

#include <cerrno>
#include <system_error>

namespace host::data {

using sql::quoteIdentifier;

std::optional<TableSchema> readTableSchema(
    Session& session, const std::filesystem::path& file, std::string& error)
{
    if (session.isServerFile(file)) {
        auto* server = internal::SessionAccess::server(session, error);
        if (!server)
            return std::nullopt;
        return server::readTable(*server, session.aliases().workServer->schema,
            server::tableName(file.filename().string()), error);
    }
    auto connection = sql::Connection::open(file, sql::OpenMode::ReadOnly, error);
    if (!connection)
        return std::nullopt;
    connection->setBusyTimeout(session.busyTimeoutMs());
    return format::readSchema(*connection, "main", error);
}

bool isReservedFieldName(std::string_view name)
{
    return format::isReservedName(name);
}

AnswerWriter::AnswerWriter(Session& session)
    : m_session(session)
{
}

AnswerWriter::~AnswerWriter()
{
    abandon();
}

void AnswerWriter::unwatch()
{
    if (!m_progress)
        return;
    m_progress->setInterrupt({});
    m_progress = nullptr;
    // The handler that counts the rows would outlive what it counts into.
    if (m_connection)
        m_connection->setProgressHandler(0, {});
}

void AnswerWriter::abandon()
{
    unwatch();
    m_connection.reset();
    m_written.reset();
    if (!m_temporary.empty())
        files::removeWithJournal(m_temporary);
    m_temporary.clear();
}

bool AnswerWriter::fail()
{
    if (m_connection)
        m_error = m_connection->lastError();
    return false;
}

bool AnswerWriter::begin(const std::filesystem::path& answerFile)
{
    abandon();
    m_error.clear();
    m_answer = answerFile;
    m_error = files::creationRefusal(answerFile);
    if (!m_error.empty())
        return false;
    files::removeAbandonedTemporaries(answerFile.parent_path());
    m_temporary = files::temporaryBeside(answerFile);
    files::removeWithJournal(m_temporary);
    m_connection = sql::Connection::open(m_temporary, sql::OpenMode::Create, m_error);
    if (!m_connection)
        return false;
    m_connection->setBusyTimeout(m_session.busyTimeoutMs());
    // The file is private until renamed and thrown away on any failure, and commit()
    // flushes it once: it needs neither a journal nor syncs while it is written. Sorts
    // beyond the page cache spill to temporary files instead of growing in memory.
    return m_connection->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                              "PRAGMA temp_store = FILE; PRAGMA cache_size = -32768;")
        || fail();
}

sql::Connection& AnswerWriter::connection()
{
    return *m_connection;
}

bool AnswerWriter::onServer(const std::filesystem::path& file) const
{
    return m_session.isServerFile(file);
}

std::optional<std::string> AnswerWriter::serverTable(const std::filesystem::path& file)
{
    if (!m_session.isServerFile(file)) {
        m_error = "not a table of the server";
        return std::nullopt;
    }
    return server::qualified(
        m_session.aliases().workServer->schema, server::tableName(file.filename().string()));
}

bool AnswerWriter::copyFromServer(const std::filesystem::path& file, const std::string& select,
    const std::vector<Value>& parameters, const std::vector<std::string>& fields,
    const std::string& name, bool found)
{
    // The session's own connection to the server: the query needs no table's handle.
    auto* server = m_session.isServerFile(file)
        ? internal::SessionAccess::server(m_session, m_error)
        : nullptr;
    if (!server)
        return false;
    std::string columns, marks;
    for (const auto& field : fields) {
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(field);
        marks += marks.empty() ? "?" : ", ?";
    }
    // In a transaction of its own, so that a refused statement leaves no table behind.
    sql::Transaction transaction(*m_connection);
    if (!transaction.active()
        || !m_connection->exec("CREATE TEMP TABLE " + quoteIdentifier(name) + "(" + columns + ")"))
        return fail();
    auto insert = m_connection->prepare(
        "INSERT INTO \"temp\"." + quoteIdentifier(name) + " VALUES(" + marks + ")");
    if (!insert)
        return fail();
    bool inserted = true;
    const bool read = server->forEachRow(select, parameters, [&](const std::vector<Value>& row) {
        for (size_t i = 0; i < row.size(); ++i)
            insert->bind(static_cast<int>(i + 1), row[i]);
        inserted = insert->step() == sql::Statement::Step::Done;
        insert->reset();
        if (found && m_progress)
            m_progress->addFoundRow();
        return inserted && !(m_progress && m_progress->cancelled());
    });
    if (!inserted)
        return fail();
    if (!read) {
        m_error = server->lastError();
        return false;
    }
    insert.reset();
    return transaction.commit() || fail();
}

std::optional<std::string> AnswerWriter::serverDialect(
    const std::filesystem::path& file, const std::string& select)
{
    if (!m_session.isServerFile(file))
        return std::nullopt;
    return pg::serverDialect(select, m_session.aliases().workServer->schema, m_serverFunctions);
}

bool AnswerWriter::provideServerFunction(
    const std::filesystem::path& file, const std::string& name, const std::string& definition)
{
    if (m_serverFunctions.contains(name))
        return true;
    std::string unreachable;
    auto* server = m_session.isServerFile(file)
        ? internal::SessionAccess::server(m_session, unreachable)
        : nullptr;
    if (!server)
        return false;
    const std::string& schema = m_session.aliases().workServer->schema;
    auto present = server->prepare("SELECT to_regprocedure(?)");
    present->bind(1, Value(server::qualified(schema, name) + "(text)"));
    if (present->step() != sql::Statement::Step::Row)
        return false;
    bool there = !present->column(0).isBlank();
    present->reset();
    // Made under the schema's lock, so that two users making it at once don't trip over
    // each other.
    if (!there) {
        there = server->exec("BEGIN; " + server::schemaLock(schema) + "; SET LOCAL search_path TO "
            + quoteIdentifier(schema) + "; " + definition + "; COMMIT");
        if (!there && server->inTransaction())
            (void)server->exec("ROLLBACK");
    }
    if (there)
        m_serverFunctions.insert(name);
    return there;
}

std::optional<std::string> AnswerWriter::attach(
    const std::filesystem::path& file, const std::string& alias, bool mapped)
{
    const std::string name = quoteIdentifier(alias);
    m_error = sql::openRefusal(file);
    if (!m_error.empty())
        return std::nullopt;
    if (!m_connection->run("ATTACH DATABASE ?1 AS " + name, {Value(file.string())})
        || (mapped && !m_connection->exec("PRAGMA " + name + ".mmap_size = 1073741824"))) {
        fail();
        return std::nullopt;
    }
    return name + "." + quoteIdentifier(format::DataTable);
}

bool AnswerWriter::detach(const std::string& alias)
{
    return m_connection->exec("DETACH DATABASE " + quoteIdentifier(alias)) || fail();
}

bool AnswerWriter::watch(WorkProgress& progress)
{
    WorkProgress* counted = &progress;
    if (!m_connection->createFunction(
            std::string(FoundRowCounter), -1, [counted](const std::vector<Value>&) {
                counted->addFoundRow();
                return Value(int64_t {1});
            }))
        return fail();
    m_progress = counted;
    sql::Connection* connection = m_connection.get();
    // A query on a server's working database also stops what runs there.
    std::string unreachable;
    sql::Connection* server = m_session.aliases().workServer
        ? internal::SessionAccess::server(m_session, unreachable)
        : nullptr;
    progress.setInterrupt([connection, server] {
        connection->interrupt();
        if (server)
            server->interrupt();
    });
    return true;
}

bool AnswerWriter::create(const TableSchema& schema)
{
    m_fields = schema.fields;
    return format::writeSchema(*m_connection, "main", schema, m_error);
}

bool AnswerWriter::insertRows(const std::string& select, const std::vector<std::string>& columns,
    const std::vector<SortColumn>& order, const std::vector<Value>& parameters)
{
    // The fields take the SELECT's columns in order. The rows go in in answer order, so
    // that their rowids number them: the answer's table order is its rowid order.
    std::string fields;
    for (const FieldDef& field : m_fields)
        fields += (fields.empty() ? "" : ", ") + quoteIdentifier(field.name);
    std::string orderBy;
    for (const SortColumn& sort : order) {
        if (sort.column >= columns.size()) {
            m_error = "no answer column " + std::to_string(sort.column + 1);
            return false;
        }
        orderBy += (orderBy.empty() ? " ORDER BY " : ", ") + std::to_string(sort.column + 1);
        if (sort.descending)
            orderBy += " DESC";
    }
    m_statement = "INSERT INTO \"main\"." + quoteIdentifier(format::DataTable) + "(" + fields + ") "
        + select + orderBy;
    // While the work is watched, the rowid of the row inserted last counts the rows
    // written so far.
    if (m_progress) {
        WorkProgress* counted = m_progress;
        sql::Connection* connection = m_connection.get();
        connection->setLastInsertRowId(0);
        connection->setProgressHandler(ProgressSteps,
            [counted, connection] { counted->setRows(connection->lastInsertRowId()); });
    }
    const bool inserted = m_connection->run(m_statement, parameters);
    if (m_progress) {
        m_connection->setProgressHandler(0, {});
        if (inserted)
            m_progress->setRows(m_connection->changes());
    }
    if (!inserted)
        return fail();
    const TableSchema schema {m_fields, {}};
    return format::writeStatistics(
        *m_connection, "main", format::newLayout(schema), schema, m_connection->changes(), m_error);
}

bool AnswerWriter::commit()
{
    unwatch();
    m_connection.reset();
    if (!files::syncFile(m_temporary)) {
        m_error = "The new answer could not be flushed to disk.";
        abandon();
        return false;
    }
    // Open before the rename: from then on the path may name another writer's answer.
    m_written = TableHandle::open(m_temporary, m_session.busyTimeoutMs(), m_error);
    if (!m_written) {
        abandon();
        return false;
    }
    if (!files::renameOver(m_temporary, m_answer)) {
        m_error = std::error_code(errno, std::generic_category()).message();
        abandon();
        return false;
    }
    m_temporary.clear();
    m_written->renamed(m_answer);
    files::syncDirectory(m_answer.parent_path());
    m_session.forget(m_answer);
    return true;
}

} // namespace host::data
