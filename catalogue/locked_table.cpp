// A working table opened and locked for one edit.
#include "catalogue/locked_table.h"

namespace catalogue {

LockedTable::LockedTable(host::data::Session& session)
    : m_cursor(session)
{
}

bool LockedTable::open(std::string_view path)
{
    // Kept even when the open fails, because the lock box names the table by this path.
    m_path = std::string(path);
    return m_cursor.open(path);
}

bool LockedTable::lock(Outcome& outcome, const Notice& failure)
{
    // The transaction starts before the cursor enters edit mode, so the whole edit lies inside it.
    m_transaction.emplace(m_cursor);
    if (!m_transaction->active())
        return fail(outcome, failure);
    return m_cursor.edit();
}

bool LockedTable::begin(std::string_view path, Outcome& outcome, const Notice& failure)
{
    if (open(path))
        return lock(outcome, failure);
    outcome.add(Status::Failed, failure);
    return false;
}

bool LockedTable::commit(Outcome& outcome, const Notice& failure)
{
    // The order matters: endEdit() has to succeed before the commit is tried, and without a
    // transaction neither runs.
    if (m_transaction && m_cursor.endEdit() && m_transaction->commit().ok())
        return true;
    return fail(outcome, failure);
}

void LockedTable::release()
{
    if (m_transaction)
        (void)m_transaction->commit();
    m_transaction.reset();
}

bool LockedTable::writeFailed(Outcome& outcome, const Notice& failure)
{
    if (m_cursor.status().is(host::data::StatusCode::Locked))
        lockedOut(outcome, m_path);
    else
        outcome.add(Status::Failed, failure);
    return false;
}

bool LockedTable::fail(Outcome& outcome, const Notice& failure)
{
    // Read before the reset below, which destroys the transaction holding this status.
    const bool busy = m_transaction && m_transaction->status().is(host::data::StatusCode::Busy);

    m_transaction.reset();
    // Busy comes from the transaction; otherwise writeFailed() looks at the cursor's own status,
    // where Locked also leads to the lock box.
    if (!busy)
        return writeFailed(outcome, failure);
    lockedOut(outcome, m_path);
    return false;
}

} // namespace catalogue
