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
#include "host/data/cursor/cursor_state.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/file/table_handle.h"

#include <algorithm>
#include <optional>
#include <set>

namespace host::data {

namespace {

/// The lock's second key as pg_locks shows it (an oid: the low 32 bits, unsigned).
int64_t shownKey(int64_t rowid)
{
    return static_cast<int64_t>(static_cast<uint32_t>(rowid));
}

} // namespace

std::optional<bool> TableHandle::askRecordLock(std::string_view function, int64_t rowid)
{
    auto ask = statement(
        "SELECT " + std::string(function) + "(?::bigint::bit(32)::int4, ?::bigint::bit(32)::int4)");
    if (!ask) {
        fail("lock");
        return std::nullopt;
    }
    ask->bind(1, Value(m_serverTableId));
    ask->bind(2, Value(rowid));
    if (ask->step() != sql::Statement::Step::Row) {
        fail("lock");
        return std::nullopt;
    }
    return ask->column(0).integer() == 1;
}

TableHandle::Write TableHandle::recordLocked()
{
    m_error = RecordLockedByAnotherUser;
    m_busy = true;
    return Write::Busy;
}

bool TableHandle::lockRecord(int64_t rowid)
{
    if (!onServer())
        return true;
    if (auto held = m_recordLocks.find(rowid); held != m_recordLocks.end()) {
        ++held->second;
        return true;
    }
    const auto taken = askRecordLock("pg_try_advisory_lock", rowid);
    if (!taken)
        return false;
    if (!*taken) {
        recordLocked();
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
    (void)askRecordLock("pg_advisory_unlock", rowid);
}

TableHandle::Write TableHandle::claimRecord(int64_t rowid)
{
    if (!onServer())
        return Write::Ok;
    // Taken for the transaction, it also keeps another session from starting an edit of
    // the row on what this one is about to change; our own session's lock lets it through.
    const auto claimed = askRecordLock("pg_try_advisory_xact_lock", rowid);
    if (!claimed)
        return m_busy ? Write::Busy : Write::Failed;
    return *claimed ? Write::Ok : recordLocked();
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
    return refused ? recordLocked() : Write::Ok;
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
