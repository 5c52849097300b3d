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
#include "host/data/cursor/tcursor.h"
#include "host/data/server/server_table.h"

#include <set>

namespace host::data {

namespace {

/// The lock's second key as pg_locks shows it (an oid: the low 32 bits, unsigned).
int64_t shownKey(int64_t rowid)
{
    return static_cast<int64_t>(static_cast<uint32_t>(rowid));
}

} // namespace

StatusOr<bool> ServerTable::askRecordLock(std::string_view function, int64_t rowid)
{
    // A lock of the session is the shared connection's, which outlives any transaction;
    // one of a transaction is the connection's that holds the transaction.
    const bool ofSession = function.find("xact") == std::string_view::npos;
    sql::Connection& on
        = ofSession ? static_cast<sql::Connection&>(*server().pool().current()) : connection();
    StatusOr<bool> taken = Status(StatusCode::Failed, "no answer");
    const Status asked = on.forEachRow("SELECT " + std::string(function)
            + "($1::bigint::bit(32)::int4, $2::bigint::bit(32)::int4)",
        {Value(m_tableId), Value(rowid)}, [&](const std::vector<Value>& row) {
            taken = row[0].integer() == 1;
            return true;
        });
    if (!asked.ok())
        return asked.within("lock");
    return taken;
}

Status ServerTable::recordLocked(int64_t rowid)
{
    Status locked(StatusCode::Locked, std::string(RecordLockedByAnotherUser));
    // Who holds it, as the server knows them: their role, their program, since when.
    auto holder = statement("SELECT a.usename || coalesce(' (' || nullif(a.application_name, '')"
                            " || ')', '') || ' since ' || to_char(coalesce(a.xact_start,"
                            " a.backend_start), 'HH24:MI:SS') FROM pg_locks l JOIN"
                            " pg_stat_activity a ON a.pid = l.pid WHERE l.locktype = 'advisory'"
                            " AND l.objsubid = 2 AND l.granted AND l.classid = $1::bigint::oid"
                            " AND l.objid = $2::bigint::oid AND l.pid <> ALL($3::int[])"
                            " LIMIT 1");
    if (holder) {
        (void)holder->bind(1, Value(m_tableId));
        (void)holder->bind(2, Value(shownKey(rowid)));
        (void)holder->bind(3, Value(server().pool().ownPids()));
        if (holder->step() == sql::Statement::Step::Row && !holder->column(0).isBlank())
            locked.setHolder(holder->column(0).text());
    }
    return locked;
}

Status ServerTable::lockRecord(int64_t rowid)
{
    auto& pool = server().pool();
    if (auto held = m_recordLocks.find(rowid); held != m_recordLocks.end()) {
        if (held->second.generation == pool.generation()) {
            ++held->second.holds;
            return {};
        }
        // Taken through a connection the server dropped since: gone with it.
        m_recordLocks.erase(held);
    }
    const auto taken = askRecordLock("pg_try_advisory_lock", rowid);
    if (!taken.ok())
        return taken.status();
    if (!*taken)
        return recordLocked(rowid);
    m_recordLocks[rowid] = RecordLock {1, pool.generation()};
    return {};
}

void ServerTable::unlockRecord(int64_t rowid)
{
    const auto held = m_recordLocks.find(rowid);
    if (held == m_recordLocks.end() || --held->second.holds > 0)
        return;
    const bool current = held->second.generation == server().pool().generation();
    m_recordLocks.erase(held);
    if (!current)
        return; // went with the connection that held it
    // A connection that has gone has given its locks up with it.
    (void)askRecordLock("pg_advisory_unlock", rowid);
}

Status ServerTable::claimRecord(int64_t rowid)
{
    // A row whose record lock this process holds is ours to change (the transaction may
    // run on another connection of ours, which that lock would refuse).
    if (auto held = m_recordLocks.find(rowid); held != m_recordLocks.end()) {
        if (held->second.generation == server().pool().generation())
            return {};
        // The lock went with a connection the server dropped: another user may have
        // changed the row since the edit began.
        return Status(StatusCode::Unreachable, std::string(server::ServerRestarted));
    }
    // Taken for the transaction, it also keeps another session from starting an edit of
    // the row on what this one is about to change.
    const auto claimed = askRecordLock("pg_try_advisory_xact_lock", rowid);
    if (!claimed.ok())
        return claimed.status();
    return *claimed ? okStatus() : recordLocked(rowid);
}

Status ServerTable::checkRecordLocks(const std::vector<int64_t>& rowids, bool all)
{
    if (rowids.empty() && !all)
        return {};
    // The record locks of this table that other sessions hold: few, whatever the rows.
    auto held = statement("SELECT objid::bigint FROM pg_locks WHERE locktype = 'advisory'"
                          " AND objsubid = 2 AND granted AND classid = $1::bigint::oid"
                          " AND pid <> ALL($2::int[]) AND database = (SELECT oid FROM"
                          " pg_database WHERE datname = current_database())");
    if (!held)
        return m_status.within("lock");
    (void)held->bind(1, Value(m_tableId));
    (void)held->bind(2, Value(server().pool().ownPids()));
    std::set<int64_t> locked;
    for (auto step = held->step(); step != sql::Statement::Step::Done; step = held->step()) {
        if (step == sql::Statement::Step::Error)
            return held->status().within("lock");
        locked.insert(held->column(0).integer());
    }
    if (all)
        return locked.empty() ? okStatus() : recordLocked(static_cast<int64_t>(*locked.begin()));
    for (const int64_t rowid : rowids) {
        if (locked.count(shownKey(rowid)))
            return recordLocked(rowid);
    }
    return {};
}

} // namespace host::data
