// The working database on a server: its tables found, listed, opened, made and read in
// the schema, over the process's connections (the shared one made on first use, with the
// schema's tables of tables; each open table a lane over them), and a connection apart
// for queries.
#pragma once

#include "host/data/server/connection_pool.h"
#include "host/data/storage.h"

#include <memory>

namespace host::data::server {

class ServerStorage final : public Storage {
public:
    explicit ServerStorage(ServerLocation location);
    ~ServerStorage() override;

    StatusOr<std::string> find(
        const std::filesystem::path& place, const std::string& fileName) override;
    StatusOr<std::vector<std::string>> list(const std::filesystem::path& place) override;
    StatusOr<std::shared_ptr<TableHandle>> open(const TableRef& table, int busyTimeoutMs) override;
    Status create(const TableRef& table, const TableSchema& schema) override;
    StatusOr<TableSchema> readSchema(const TableRef& table, int busyTimeoutMs) override;
    /// What the schema lists is a table, with its fields.
    std::vector<Status> probeTables(
        const std::vector<TableRef>& tables, int busyTimeoutMs) override;
    bool buildsInPlace() const override { return false; }
    Status adopt(
        const std::filesystem::path& directory, const std::vector<std::string>& fileNames) override;
    StatusOr<std::vector<QuerySource>> querySources(const std::vector<TableRef>& tables) override;

    void setBusyTimeout(int ms) override;
    void keepToOneConnection() override { m_oneConnection = true; }

private:
    /// The shared connection, the schema prepared on first use.
    StatusOr<ServerConnection*> connection();

    ServerLocation m_location;
    std::shared_ptr<ConnectionPool> m_pool;
    bool m_prepared = false;
    int m_busyTimeoutMs = 2000;
    bool m_oneConnection = false; // queries on the shared connection
};

} // namespace host::data::server
