// Transactions over a connection: a transaction of its own, or a savepoint inside the
// transaction the connection is in already.
#include "host/data/sql/sql.h"

namespace host::data::sql {

Transaction::Transaction(Connection& connection, Kind kind)
    : m_connection(connection)
    , m_nested(connection.inTransaction())
{
    if (m_nested)
        m_active = m_connection.exec("SAVEPOINT velta_nested");
    else
        m_active = m_connection.beginTransaction(kind == Kind::Immediate);
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    if (!m_connection.exec(m_nested ? "RELEASE velta_nested" : "COMMIT"))
        return false; // still active: the destructor rolls it back
    m_active = false;
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_connection.inTransaction()) {
        const std::string error = m_connection.lastError();
        const bool busy = m_connection.lastFailureWasBusy();
        (void)m_connection.execStatements(
            m_nested ? "ROLLBACK TO velta_nested; RELEASE velta_nested" : "ROLLBACK");
        // Keep the reason the transaction failed, not the rollback's.
        m_connection.m_error = error;
        m_connection.m_busy = busy;
    }
}

} // namespace host::data::sql
