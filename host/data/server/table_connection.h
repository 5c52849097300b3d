// A table's connection to a working database, as its handle sees it: a lane over the
// process's pool that runs each statement on the shared connection, or, from BEGIN to
// COMMIT, on the one that holds the table's own transaction (which locks that table for
// writing). Two tables' transactions at once are apart, as they were on connections of
// their own, and no table costs a connection of its own.
#pragma once

#include "host/data/server/connection_pool.h"

#include <memory>
#include <string>

namespace host::data::server {

class TableConnection final : public sql::Connection, public StatementTarget {
public:
    /// `table`: qualified and quoted, the table that a write transaction locks.
    /// The pool's shared connection must have been made.
    TableConnection(std::shared_ptr<ConnectionPool> pool, std::string table);
    ~TableConnection() override;

    ServerConnection& target() override;
    /// A write, or any statement of the table's transaction, that met a dropped
    /// connection lost the change: said so once the server is back.
    Status failed(Status failure, bool wrote) override;

    Status exec(std::string_view sql) override;
    StatusOr<std::unique_ptr<sql::Statement>> prepare(std::string_view sql) override;
    Status forEachRow(std::string_view select, const std::vector<Value>& parameters,
        const std::function<bool(const std::vector<Value>&)>& take) override;
    void setBusyTimeout(int ms) override { m_pool->setBusyTimeout(ms); }
    int64_t lastInsertRowId() override { return target().lastInsertRowId(); }
    int64_t changes() const override;
    /// True while this table's own transaction is open.
    bool inTransaction() const override;
    void interrupt() override { target().interrupt(); }
    void clearInterrupt() override { target().clearInterrupt(); }
    bool interrupted() const override;
    const sql::Dialect& dialect() const override { return m_dialect; }

    ConnectionPool& pool() { return *m_pool; }
    /// Who holds a lock of the table that this connection waited for (as
    /// ServerConnection::lockHolder says).
    std::string lockHolder() { return target().lockHolder(m_table); }

private:
    Status beginTransaction(bool immediate) override;
    void rollbackTransaction(bool nested) override;
    /// Gives the transaction's connection back once its transaction has ended.
    void releaseEnded();

    std::shared_ptr<ConnectionPool> m_pool;
    std::string m_table;
    ServerConnection* m_held = nullptr; // from BEGIN to its end
    ServerDialect m_dialect;
};

} // namespace host::data::server
