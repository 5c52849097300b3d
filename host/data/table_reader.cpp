// A table read by the caller's SQL: its own engine held, or a local one with the file
// attached, and stopped through the work's progress.
#include "host/data/table_reader.h"

#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/query_storage.h"
#include "host/data/storage.h"

namespace host::data {

// Only a reference to the session is kept, so the session must outlive the reader.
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
    // Goes first: the interrupt handler holds a bare pointer to the engine that the next lines let
    // go.
    unwatch();
    m_local.reset();
    m_engine.reset();
    m_rows.clear();
    m_tables.clear();
    m_schemas.clear();
}

// The same tables in the same order keep the engine and schemas already held; anything else closes
// and starts anew.
Status TableReader::open(const std::vector<TableRef>& tables)
{
    // An engine of their own that was interrupted is given up: a cancel may still be on
    // its way to it.
    if (!m_tables.empty() && m_tables == tables && !(m_engine && m_engine->interrupted()))
        return {};
    close();
    for (const TableRef& table : tables) {
        auto schema = readTableSchema(m_session, table);
        if (!schema.ok())
            return schema.status();
        m_schemas.push_back(std::move(*schema));
    }
    auto found = querySources(m_session, tables);
    if (!found.ok())
        return found.status();
    const std::vector<QuerySource>& sources = *found;

    // Files have no engine, so a mix of files and server tables differs here as much as tables of
    // two servers do.
    for (const QuerySource& source : sources) {
        if (source.engine != sources.front().engine)
            return Status(StatusCode::NotHere, "the tables are not all in one place");
    }
    if (!sources.empty() && sources.front().engine) {
        m_engine = sources.front().engine;
        for (const QuerySource& source : sources)
            m_rows.push_back(source.table);
    } else {
        // The in-memory database holds no rows of its own; it is there for the files to be
        // attached to.
        auto local = sql::SqliteConnection::open(":memory:", sql::OpenMode::Create);
        if (!local.ok())
            return local.status();
        (*local)->setBusyTimeout(m_session.busyTimeoutMs());
        // The files become r1, r2 and so on, in the order of `tables`. With more than MaxAttached
        // files allRows() is shorter than tables(), so an index into one isn't always good for the
        // other.
        for (std::size_t i = 0; i < sources.size() && i < MaxAttached; ++i) {
            const std::string alias = sql::quoteIdentifier("r" + std::to_string(i + 1));
            if (Status attached = (*local)->run(
                    "ATTACH DATABASE ?1 AS " + alias, {Value(sources[i].file.string())});
                !attached.ok())
                return attached;
            m_rows.push_back(alias + "." + sql::quoteIdentifier(format::DataTable));
        }
        m_local = std::move(*local);
    }
    // Set last, so that after a failed open the same call tries again instead of returning early
    // as already open.
    m_tables = tables;
    return {};
}

// With nothing open this and the two below return a static empty object, so the reference is valid
// either way; one to an open table's data lasts until the reader closes or opens others.
const TableRef& TableReader::table() const
{
    static const TableRef none;
    return m_tables.empty() ? none : m_tables.front();
}

const TableSchema& TableReader::schema() const
{
    static const TableSchema none;
    return m_schemas.empty() ? none : m_schemas.front();
}

const std::string& TableReader::rows() const
{
    static const std::string none;
    return m_rows.empty() ? none : m_rows.front();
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

// `take` may have been given rows before a cancel or an error, so what it gathered counts only
// when the status is good.
Status TableReader::forEachRow(const std::string& select, const std::vector<Value>& parameters,
    const std::function<bool(const std::vector<Value>&)>& take)
{
    sql::Connection* engine = m_engine ? m_engine.get() : m_local.get();
    if (!engine)
        return Status(StatusCode::Invalid, "no table is open");
    Status read = engine->forEachRow(select, parameters, take);
    // Asked before the read's own status, so that a cancel is reported as such and not as the
    // error of an interrupted statement.
    if (m_progress && m_progress->cancelled())
        return Status(StatusCode::Cancelled, "cancelled");
    return read;
}

// Call it after open(): the handler keeps the engine held at this moment, and with none open a
// cancel would interrupt nothing. `progress` must live until unwatch().
void TableReader::watch(WorkProgress& progress)
{
    m_progress = &progress;
    sql::Connection* engine = m_engine ? m_engine.get() : m_local.get();
    progress.setInterrupt([engine] {
        if (engine)
            engine->interrupt();
    });
}

// Does nothing when no work is watched. The handler is removed before the interrupt is cleared, so
// a later cancel isn't sent to the engine. Only the local engine is cleared; open() replaces an
// interrupted engine of the tables' own.
void TableReader::unwatch()
{
    if (!m_progress)
        return;
    m_progress->setInterrupt({});
    m_progress = nullptr;
    if (m_local)
        m_local->clearInterrupt();
}

} // namespace host::data
