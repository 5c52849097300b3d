// A server's working database as a storage of tables.
#include "host/data/server/server_storage.h"

#include "host/data/server/server_copy.h"
#include "host/data/server/server_format.h"
#include "host/data/server/server_table.h"

namespace host::data::server {

ServerStorage::ServerStorage(ServerLocation location)
    : m_location(location)
    , m_pool(std::make_shared<ConnectionPool>(std::move(location)))
{
}

ServerStorage::~ServerStorage() = default;

StatusOr<ServerConnection*> ServerStorage::connection()
{
    auto shared = m_pool->shared();
    if (!shared.ok() || m_prepared)
        return shared;
    if (Status prepared = prepareSchema(**shared, m_location.schema, m_location.makesSchema);
        !prepared.ok())
        return prepared;
    m_prepared = true;
    return shared;
}

StatusOr<std::string> ServerStorage::find(const std::filesystem::path&, const std::string& fileName)
{
    auto server = connection();
    if (!server.ok())
        return server.status();
    return findTable(**server, m_location.schema, fileName);
}

StatusOr<std::vector<std::string>> ServerStorage::list(const std::filesystem::path&)
{
    auto server = connection();
    if (!server.ok())
        return server.status();
    return listTables(**server, m_location.schema);
}

StatusOr<std::shared_ptr<TableHandle>> ServerStorage::open(const TableRef& table, int busyTimeoutMs)
{
    auto opened = ServerTable::open(m_pool, table, busyTimeoutMs);
    if (!opened.ok())
        return opened.status();
    return std::shared_ptr<TableHandle>(std::move(*opened));
}

Status ServerStorage::create(const TableRef& table, const TableSchema& schema)
{
    if (auto server = connection(); !server.ok())
        return server.status();
    // A transaction of its own, apart from any a table holds.
    auto held = m_pool->acquire();
    if (!held.ok())
        return held.status();
    Status created = createTable(**held, m_location.schema, tableName(table.fileName()), schema);
    m_pool->release(*held);
    return created;
}

StatusOr<TableSchema> ServerStorage::readSchema(const TableRef& table, int)
{
    auto server = connection();
    if (!server.ok())
        return server.status();
    return readTable(**server, m_location.schema, tableName(table.fileName()));
}

std::vector<Status> ServerStorage::probeTables(const std::vector<TableRef>& tables, int)
{
    return std::vector<Status>(tables.size());
}

Status ServerStorage::adopt(
    const std::filesystem::path& directory, const std::vector<std::string>& fileNames)
{
    return copyTablesToServer(directory, fileNames, m_location);
}

StatusOr<std::vector<QuerySource>> ServerStorage::querySources(const std::vector<TableRef>& tables)
{
    std::shared_ptr<ServerConnection> engine;
    if (m_oneConnection) {
        if (auto shared = connection(); !shared.ok())
            return shared.status();
        engine = m_pool->sharedHandle();
    } else {
        // Each query a connection of its own, apart from the session's (the query runs on a
        // thread of its own), held by the query alone (one interrupted may still have a
        // cancel on its way) and closed when it lets go: an idle desktop holds none.
        auto opened = ServerConnection::open(m_location);
        if (!opened.ok())
            return opened.status();
        (*opened)->setBusyTimeout(m_busyTimeoutMs);
        engine = std::shared_ptr<ServerConnection>(std::move(*opened));
    }
    std::vector<QuerySource> sources;
    for (const TableRef& table : tables)
        sources.push_back(
            QuerySource {{}, engine, qualified(m_location.schema, tableName(table.fileName()))});
    return sources;
}

void ServerStorage::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    m_pool->setBusyTimeout(ms);
}

} // namespace host::data::server
