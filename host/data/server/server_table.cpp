// A server's table handle: opening it on a connection of its own, the order's SQL, other
// users' commits noticed by the change notices and the table's change counter, and the
// numbers of autoincrement fields given out by the schema's counters.
#include "host/data/server/server_table.h"

#include "host/data/server/server_format.h"

namespace host::data {

ServerTable::ServerTable(TableRef table, TableSchema schema,
    std::unique_ptr<server::TableConnection> connection, std::string name, std::string schemaName)
    : TableHandle(std::move(table), std::move(schema), std::move(connection),
        server::qualified(schemaName, name))
    , m_name(std::move(name))
    , m_schemaName(std::move(schemaName))
{
}

ServerTable::~ServerTable()
{
    m_readVersion.reset();
    m_readCounter.reset();
}

server::TableConnection& ServerTable::server()
{
    return static_cast<server::TableConnection&>(connection());
}

StatusOr<std::shared_ptr<ServerTable>> ServerTable::open(
    std::shared_ptr<server::ConnectionPool> pool, const TableRef& table, int busyTimeoutMs)
{
    auto shared = pool->shared();
    if (!shared.ok())
        return shared.status();
    const ServerLocation& location = pool->location();
    const std::string name = server::tableName(table.fileName());
    auto schema = server::readTable(**shared, location.schema, name);
    if (!schema.ok())
        return schema.status();
    pool->setBusyTimeout(busyTimeoutMs);
    auto connection = std::make_unique<server::TableConnection>(
        std::move(pool), server::qualified(location.schema, name));
    auto& server = *connection;
    std::shared_ptr<ServerTable> handle(
        new ServerTable(table, std::move(*schema), std::move(connection), name, location.schema));
    // The table itself must be there and readable: one that another connection holds
    // against all (while it replaces it) is locked, as a file is.
    if (Status readable = server.exec("SELECT 1 FROM " + handle->dataTable() + " LIMIT 0");
        !readable.ok()) {
        if (readable.is(StatusCode::Busy))
            return Status(StatusCode::Busy, "the table is locked by another process")
                .setHolder(server.lockHolder());
        return readable;
    }

    handle->m_tableId = handle->tableId();
    auto readVersion = server.prepare("SELECT version FROM "
        + server::qualified(location.schema, server::TablesTable) + " WHERE name = $1");
    // One statement gives out the numbers: the row lock it takes keeps two writers apart.
    auto readCounter
        = server.prepare("UPDATE " + server::qualified(location.schema, server::CountersTable)
            + " SET next = next + $1 WHERE tbl = $2 AND field = $3 RETURNING next - $1");
    if (!readVersion.ok())
        return readVersion.status();
    if (!readCounter.ok())
        return readCounter.status();
    handle->m_readVersion = std::move(*readVersion);
    handle->m_readCounter = std::move(*readCounter);
    if (Status prepared = handle->prepareStatements(); !prepared.ok())
        return prepared;
    return handle;
}

int64_t ServerTable::tableId() const
{
    auto& server = const_cast<ServerTable*>(this)->server();
    int64_t id = 0;
    (void)server.forEachRow("SELECT to_regclass($1)::oid::bigint", {Value(dataTable())},
        [&](const std::vector<Value>& row) {
            id = row[0].integer();
            return true;
        });
    return id;
}

Status ServerTable::prepareOrder()
{
    // Blanks sort first, as SQLite sorts them, and the key's index has them so.
    m_positioned = !keyed();
    if (keyed()) {
        m_orderClause = m_descendingClause = "ORDER BY ";
        const auto& fields = schema().fields;
        for (size_t i = 0; i < keyFields().size(); ++i) {
            const std::string column = sql::quoteIdentifier(fields[keyFields()[i]].name);
            m_orderClause += (i ? ", " : "") + column + " NULLS FIRST";
            m_descendingClause += (i ? ", " : "") + column + " DESC NULLS LAST";
        }
    } else {
        m_sortKeyColumns = sql::quoteIdentifier(PositionColumn);
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
        m_descendingClause = m_orderClause + " DESC";
    }
    return {};
}

bool ServerTable::isSameTable() const
{
    // The table of that name is still the one opened (not dropped and made again by a
    // replacing import), as its object id says.
    return tableId() == m_tableId;
}

void ServerTable::invalidate()
{
    TableHandle::invalidate();
    m_count = 0;
}

void ServerTable::orderClear()
{
    invalidate();
    m_orderValid = true;
}

StatusOr<int64_t> ServerTable::readVersion()
{
    (void)m_readVersion->bind(1, Value(m_name));
    const auto step = m_readVersion->step();
    if (step != sql::Statement::Step::Row) {
        Status failed = step == sql::Statement::Step::Done
            ? Status(StatusCode::Gone, "the table is gone")
            : m_readVersion->status().within("read");
        m_readVersion->reset();
        return failed;
    }
    const int64_t version = m_readVersion->column(0).integer();
    m_readVersion->reset();
    return version;
}

Status ServerTable::refresh(bool force)
{
    if (!force && m_versionKnown && connection().inTransaction())
        return {};
    // The server announces other connections' commits: while none came, nothing changed.
    if (!force && m_versionKnown && !server().pool().changeAnnounced(m_schemaName + "." + m_name))
        return {};
    const auto version = readVersion();
    if (!version.ok()) {
        fail(version.status());
        return m_status;
    }
    if (!m_versionKnown || *version != m_version) {
        const bool first = !m_versionKnown;
        m_versionKnown = true;
        m_version = *version;
        if (!first)
            invalidate();
    }
    return {};
}

Status ServerTable::ensureOrder()
{
    if (m_orderValid)
        return {};
    auto count = statement("SELECT count(*) FROM " + dataTable());
    if (!count)
        return m_status;
    if (count->step() != sql::Statement::Step::Row)
        return count->status().within("read order");
    m_count = count->column(0).integer();
    m_orderValid = true;
    return {};
}

Status ServerTable::takeNumbers(size_t field, int64_t count, int64_t& first)
{
    (void)m_readCounter->bind(1, Value(count));
    (void)m_readCounter->bind(2, Value(m_name));
    (void)m_readCounter->bind(3, Value(schema().fields[field].name));
    const auto step = m_readCounter->step();
    first = step == sql::Statement::Step::Row ? m_readCounter->column(0).integer() : 0;
    Status taken = step == sql::Statement::Step::Row ? okStatus()
        : step == sql::Statement::Step::Error
        ? m_readCounter->status()
        : Status(StatusCode::Gone, "the table has no counter for its field");
    m_readCounter->reset();
    return taken;
}

Status ServerTable::commitWrite(sql::Transaction& transaction)
{
    // The change counter moved with our writes: read here, while our transaction holds
    // the table against other writers, so that the next refresh does not take our commit
    // for another user's and read the order again.
    std::optional<int64_t> version;
    if (!transaction.nested()) {
        if (auto read = readVersion(); read.ok())
            version = *read;
    }
    if (Status committed = transaction.commit(); !committed.ok())
        return committed;
    if (version)
        m_version = *version;
    return {};
}

} // namespace host::data
