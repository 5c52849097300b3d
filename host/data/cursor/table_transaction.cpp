// A table's write lock held across many writes: taken, committed, or rolled back with
// the rows in memory forgotten.
#include "host/data/cursor/table_transaction.h"

#include "host/data/cursor/cursor_state.h"

namespace host::data {

TableTransaction::TableTransaction(TCursor& cursor, Access access)
    : m_handle(cursor.m_state->handle)
    , m_writes(access == Access::Write)
{
    if (!m_handle) {
        m_error = "the cursor is not open";
        return;
    }
    m_transaction = std::make_unique<sql::Transaction>(m_handle->connection(),
        access == Access::Write ? sql::Transaction::Kind::Immediate
                                : sql::Transaction::Kind::Deferred);
    // Whatever another process committed before the lock was had is read from here on;
    // a read transaction takes its hold on the file here.
    if (!m_transaction->active() || !m_handle->refresh(true))
        fail();
}

TableTransaction::~TableTransaction()
{
    if (active()) {
        m_transaction.reset();
        if (m_writes)
            m_handle->rolledBack();
    }
}

bool TableTransaction::active() const
{
    return m_transaction && m_transaction->active();
}

bool TableTransaction::commit()
{
    if (!active())
        return false;
    if (m_transaction->commit())
        return true;
    fail();
    return false;
}

void TableTransaction::fail()
{
    const auto& connection = m_handle->connection();
    m_error = connection.lastError();
    m_busy = connection.lastFailureWasBusy();
    if (m_transaction->active()) {
        m_transaction->rollback();
        if (m_writes)
            m_handle->rolledBack();
    }
}

} // namespace host::data
