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
        m_status = Status(StatusCode::Invalid, "the cursor is not open");
        return;
    }
    m_transaction = std::make_unique<sql::Transaction>(m_handle->connection(),
        access == Access::Write ? sql::Transaction::Kind::Immediate
                                : sql::Transaction::Kind::Deferred);
    // Whatever another process committed before the lock was had is read from here on;
    // a read transaction takes its hold on the file here.
    if (!m_transaction->active())
        fail(m_transaction->status());
    else if (Status refreshed = m_handle->refresh(true); !refreshed.ok())
        fail(std::move(refreshed));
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

Status TableTransaction::commit()
{
    if (!active())
        return m_status.ok() ? Status(StatusCode::Failed, "the transaction has ended") : m_status;
    if (Status committed = m_transaction->commit(); !committed.ok()) {
        fail(committed);
        return committed;
    }
    return {};
}

void TableTransaction::fail(Status failure)
{
    m_status = std::move(failure);
    if (m_transaction->active()) {
        m_transaction->rollback();
        if (m_writes)
            m_handle->rolledBack();
    }
}

} // namespace host::data
