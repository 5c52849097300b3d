// One transaction around many writes to one table, so that they land together or not at
// all: a crash, a failed write or an early return leaves the table as it was before.
#pragma once

#include "host/data/sql/status.h"

#include <memory>
#include <optional>
#include <string>

namespace host::data {

class TableHandle;
class TCursor;
namespace sql {
class Transaction;
}

/// Takes the write lock of the table that `cursor` is open on, for every cursor of this
/// session on that table, and holds it until commit() or the end of its scope, which
/// rolls back whatever was written since. Taken before a handler reads what it will
/// change, it makes the read and the writes one step for other processes: they wait
/// for it (within the session's busy bound), and it waits for them. Inside another one
/// on the same table it is a part of that one that rolls back alone.
///
/// With Access::Read it takes no write lock: the reads it holds see one state of the
/// table, which other processes may not change until it ends (their commits wait within
/// the busy bound). It is for reading only.
class TableTransaction {
public:
    enum class Access { Write, Read };
    explicit TableTransaction(TCursor& cursor, Access access = Access::Write);
    ~TableTransaction();
    TableTransaction(const TableTransaction&) = delete;
    TableTransaction& operator=(const TableTransaction&) = delete;

    /// True while the lock is held and nothing is committed yet. False from the start
    /// when the cursor is not open or the lock could not be had.
    bool active() const;
    /// Why the lock could not be had (Busy: another process held the table past the busy
    /// bound), or why the commit failed; ok while neither.
    const Status& status() const { return m_status; }
    /// Writes everything at once; on failure the table is as it was before.
    Status commit();

private:
    void fail(Status failure);

    std::shared_ptr<TableHandle> m_handle;
    std::unique_ptr<sql::Transaction> m_transaction;
    Status m_status;
    bool m_writes = true;
};

} // namespace host::data
