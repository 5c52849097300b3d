// Record locks of a server's tables: the session lock of a row being edited, taken as a
// cursor's edit begins, and the writers' check that no other session holds the lock of a
// row they change.
//
// A record lock is a PostgreSQL advisory lock with the two int4 keys (the table's object
// id, the row's _rowid_), each cut to its low 32 bits, as `::bit(32)::int4` cuts it. Rows
// 2^32 rowids apart share a lock, which at worst refuses an edit. Any client takes the
// same lock with
//   SELECT pg_advisory_lock('schema.table'::regclass::oid::bigint::bit(32)::int4,
//                           rowid::bigint::bit(32)::int4)
#include "host/data/internal/cursor_state.h"
#include "host/data/internal/table_handle.h"

#include <algorithm>
#include <set>

namespace host::data {

namespace {

constexpr std::string_view RecordLockedReason = "the record is locked by another user";
constexpr std::string_view KeyOf = "?::bigint::bit(32)::int4";

/// The lock's second key as pg_locks shows it (an oid: the low 32 bits, unsigned).
int64_t shownKey(int64_t rowid)
{
    return static_cast<int64_t>(static_cast<uint32_t>(rowid));
}

} // namespace

bool TableHandle::lockRecord(int64_t rowid)
{
    if (!onServer())
        return true;
    if (auto held = m_recordLocks.find(rowid); held != m_recordLocks.end()) {
        ++held->second;
        return true;
    }
    auto take = statement(
        "SELECT pg_try_advisory_lock(" + std::string(KeyOf) + ", " + std::string(KeyOf) + ")");
    if (!take) {
        fail("lock");
        return false;
    }
    take->bind(1, Value(m_serverTableId));
    take->bind(2, Value(rowid));
    if (take->step() != sql::Statement::Step::Row) {
        fail("lock");
        return false;
    }
    if (take->column(0).integer() != 1) {
        m_error = RecordLockedReason;
        m_busy = true;
        return false;
    }
    m_recordLocks[rowid] = 1;
    return true;
}

void TableHandle::unlockRecord(int64_t rowid)
{
    const auto held = m_recordLocks.find(rowid);
    if (held == m_recordLocks.end() || --held->second > 0)
        return;
    m_recordLocks.erase(held);
    // A connection that has gone has given its locks up with it.
    auto release = statement(
        "SELECT pg_advisory_unlock(" + std::string(KeyOf) + ", " + std::string(KeyOf) + ")");
    if (release) {
        release->bind(1, Value(m_serverTableId));
        release->bind(2, Value(rowid));
        (void)release->step();
    }
}

TableHandle::Write TableHandle::claimRecord(int64_t rowid)
{
    if (!onServer())
        return Write::Ok;
    // Taken for the transaction, it also keeps another session from starting an edit of
    // the row on what this one is about to change; our own session's lock lets it through.
    auto claim = statement(
        "SELECT pg_try_advisory_xact_lock(" + std::string(KeyOf) + ", " + std::string(KeyOf) + ")");
    if (!claim)
        return failWrite("lock");
    claim->bind(1, Value(m_serverTableId));
    claim->bind(2, Value(rowid));
    if (claim->step() != sql::Statement::Step::Row)
        return failWrite("lock");
    if (claim->column(0).integer() == 1)
        return Write::Ok;
    m_error = RecordLockedReason;
    m_busy = true;
    return Write::Busy;
}

TableHandle::Write TableHandle::checkRecordLocks(const std::vector<int64_t>& rowids, bool all)
{
    if (!onServer() || (rowids.empty() && !all))
        return Write::Ok;
    // The record locks of this table that other sessions hold: few, whatever the rows.
    auto held = statement("SELECT objid::bigint FROM pg_locks WHERE locktype = 'advisory'"
                          " AND objsubid = 2 AND granted AND classid = ?::bigint::oid"
                          " AND pid <> pg_backend_pid() AND database = (SELECT oid FROM"
                          " pg_database WHERE datname = current_database())");
    if (!held)
        return failWrite("lock");
    held->bind(1, Value(m_serverTableId));
    std::set<int64_t> locked;
    for (auto step = held->step(); step != sql::Statement::Step::Done; step = held->step()) {
        if (step == sql::Statement::Step::Error)
            return failWrite("lock");
        locked.insert(held->column(0).integer());
    }
    const bool refused = all ? !locked.empty()
                             : std::any_of(rowids.begin(), rowids.end(),
                                 [&](int64_t rowid) { return locked.count(shownKey(rowid)); });
    if (!refused)
        return Write::Ok;
    m_error = RecordLockedReason;
    m_busy = true;
    return Write::Busy;
}

bool TCursor::State::lockRecord()
{
    if (!handle->onServer() || !onRow())
        return true;
    const int64_t edited = rowid;
    RecordLock lock;
    if (!lock.take(handle, edited))
        return failFromHandle();
    // A writer that had the row let the lock go after its commit: what it wrote is seen
    // now, not what this process read before.
    if (!handle->refresh(true))
        return failFromHandle();
    if (!sync())
        return false;
    if (rowid != edited)
        return fail("the row no longer exists");
    recordLock = std::move(lock);
    return true;
}

} // namespace host::data
