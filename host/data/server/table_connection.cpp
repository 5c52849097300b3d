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

Status TableConnection::failed(Status failure, bool wrote)
{
    if (!wrote && !m_held)
        return failure;
    // The transaction's connection is given back before the pool makes another.
    releaseEnded();
    return m_pool->lostChange(std::move(failure));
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
    const bool inOwn = m_held != nullptr;
    Status done = target().exec(sql);
    if (done.is(StatusCode::Unreachable) && inOwn)
        return failed(std::move(done), true);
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
    // Nothing is written yet: a connection the server dropped (a restart) is made again
    // and the transaction begun on the new one.
    if (begun.is(StatusCode::Unreachable)) {
        auto again = m_pool->acquire();
        if (!again.ok())
            return begun;
        m_held = *again;
        begun = m_held->begin(immediate ? m_table : std::string());
        releaseEnded();
    }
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
    // A connection the server dropped holds no transaction any more.
    if (m_held && (!m_held->inTransaction() || !m_held->isOk())) {
        m_pool->release(m_held);
        m_held = nullptr;
    }
}

} // namespace host::data::server
