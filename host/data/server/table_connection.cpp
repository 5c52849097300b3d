// A table's lane over the process's connections: statements on the shared connection,
// a transaction on the connection the pool gives it, handed back when it ends.
#include "host/data/server/table_connection.h"

namespace host::data::server {

TableConnection::TableConnection(std::shared_ptr<ConnectionPool> pool, std::string table)
    : m_pool(std::move(pool))
    , m_table(std::move(table))
    , m_dialect(*this, m_pool->location().schema)
{
}

TableConnection::~TableConnection()
{
    if (m_held) {
        if (m_held->inTransaction())
            m_held->rollback(false);
        m_pool->release(m_held);
    }
}

ServerConnection& TableConnection::target()
{
    return m_held ? *m_held : *m_pool->current();
}

int64_t TableConnection::changes() const
{
    return m_held ? m_held->changes() : m_pool->existing()->changes();
}

bool TableConnection::inTransaction() const
{
    return m_held && m_held->inTransaction();
}

bool TableConnection::interrupted() const
{
    return m_held ? m_held->interrupted() : m_pool->existing()->interrupted();
}

Status TableConnection::exec(std::string_view sql)
{
    Status done = target().exec(sql);
    releaseEnded();
    return done;
}

StatusOr<std::unique_ptr<sql::Statement>> TableConnection::prepare(std::string_view sql)
{
    return target().prepareFor(*this, sql);
}

Status TableConnection::forEachRow(std::string_view select, const std::vector<Value>& parameters,
    const std::function<bool(const std::vector<Value>&)>& take)
{
    return target().forEachRow(select, parameters, take);
}

Status TableConnection::beginTransaction(bool immediate)
{
    auto connection = m_pool->acquire();
    if (!connection.ok())
        return connection.status();
    m_held = *connection;
    Status begun = m_held->begin(immediate ? m_table : std::string());
    releaseEnded();
    return begun;
}

void TableConnection::rollbackTransaction(bool nested)
{
    if (m_held)
        m_held->rollback(nested);
    releaseEnded();
}

void TableConnection::releaseEnded()
{
    if (m_held && !m_held->inTransaction()) {
        m_pool->release(m_held);
        m_held = nullptr;
    }
}

} // namespace host::data::server
