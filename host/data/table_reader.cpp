// A table read by the caller's SQL: its own engine held, or a local one with the file
// attached, and stopped through the work's progress.
#include "host/data/table_reader.h"

#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/query_storage.h"
#include "host/data/storage.h"

namespace host::data {

TableReader::TableReader(Session& session)
    : m_session(session)
{
}

TableReader::~TableReader()
{
    close();
}

void TableReader::close()
{
    unwatch();
    m_local.reset();
    m_engine.reset();
    m_rows.clear();
    m_table = {};
}

Status TableReader::open(const TableRef& table)
{
    if (!m_table.empty() && m_table == table)
        return {};
    close();
    auto schema = readTableSchema(m_session, table);
    if (!schema.ok())
        return schema.status();
    auto source = m_session.storage(table).querySource(table);
    if (!source.ok())
        return source.status();
    if (source->engine) {
        m_engine = std::move(source->engine);
        m_rows = source->table;
    } else {
        auto local = sql::SqliteConnection::open(":memory:", sql::OpenMode::Create);
        if (!local.ok())
            return local.status();
        const std::string alias = sql::quoteIdentifier("read");
        if (Status attached
            = (*local)->run("ATTACH DATABASE ?1 AS " + alias, {Value(source->file.string())});
            !attached.ok())
            return attached;
        (*local)->setBusyTimeout(m_session.busyTimeoutMs());
        m_local = std::move(*local);
        m_rows = alias + "." + sql::quoteIdentifier(format::DataTable);
    }
    m_schema = std::move(*schema);
    m_table = table;
    return {};
}

const sql::Dialect& TableReader::dialect() const
{
    if (m_engine)
        return m_engine->dialect();
    return m_local ? m_local->dialect() : answerDialect();
}

sql::FunctionHost* TableReader::functions()
{
    return m_local.get();
}

Status TableReader::forEachRow(const std::string& select, const std::vector<Value>& parameters,
    const std::function<bool(const std::vector<Value>&)>& take)
{
    sql::Connection* engine = m_engine ? m_engine.get() : m_local.get();
    if (!engine)
        return Status(StatusCode::Invalid, "no table is open");
    Status read = engine->forEachRow(select, parameters, take);
    if (m_progress && m_progress->cancelled())
        return Status(StatusCode::Cancelled, "cancelled");
    return read;
}

void TableReader::watch(WorkProgress& progress)
{
    m_progress = &progress;
    sql::Connection* engine = m_engine ? m_engine.get() : m_local.get();
    progress.setInterrupt([engine] {
        if (engine)
            engine->interrupt();
    });
}

void TableReader::unwatch()
{
    if (!m_progress)
        return;
    m_progress->setInterrupt({});
    m_progress = nullptr;
    if (m_engine)
        m_engine->clearInterrupt();
    if (m_local)
        m_local->clearInterrupt();
}

} // namespace host::data
