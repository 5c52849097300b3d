// One transaction around many writes to one table, so that they land together or not at
// all: a crash, a failed write or an early return leaves the table as it was before.
#pragma once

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
    /// True when the lock could not be had, or the commit not made, because another
    /// process held the table past the busy bound.
    bool busy() const { return m_busy; }
    /// Writes everything at once. False, leaving the table as it was before, on failure.
    [[nodiscard]] bool commit();
    const std::string& lastError() const { return m_error; }

private:
    void fail();

    std::shared_ptr<TableHandle> m_handle;
    std::unique_ptr<sql::Transaction> m_transaction;
    std::string m_error;
    bool m_busy = false;
    bool m_writes = true;
};

} // namespace host::data
