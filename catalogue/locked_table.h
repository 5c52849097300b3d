// A working table opened for one edit, its write lock held from before the edit's first
// read to its commit; the boxes for a lock another user holds and for a failed commit.
#pragma once

#include "catalogue/edit_outcome.h"
#include "host/data/cursor/table_transaction.h"
#include "host/data/cursor/tcursor.h"

#include <optional>
#include <string>
#include <string_view>

namespace catalogue {

class LockedTable {
public:
    explicit LockedTable(host::data::Session& session);

    /// Opens the table; false when it does not open (the caller's box says so).
    [[nodiscard]] bool open(std::string_view path);
    /// Takes the write lock and puts the cursor in edit mode. False, with the lock box
    /// when another user holds the table, else with `failure`.
    [[nodiscard]] bool lock(Outcome& outcome, const Notice& failure);
    /// Opens the table and takes its lock; `failure` when it does not open or the lock is
    /// not had for another reason than another user.
    [[nodiscard]] bool begin(std::string_view path, Outcome& outcome, const Notice& failure);
    /// Commits what was written. False, with the lock box or `failure`; nothing is
    /// written then.
    [[nodiscard]] bool commit(Outcome& outcome, const Notice& failure);
    /// Adds the box for a write of the edit that failed: the lock box when another user
    /// is editing the row, else `failure`. Returns false.
    bool writeFailed(Outcome& outcome, const Notice& failure);
    /// Lets go of a lock taken only to hold the table still: it wrote nothing.
    void release();
    host::data::TCursor& cursor() { return m_cursor; }
    /// True once a call on the cursor has failed. A search that found nothing and one
    /// that could not read both return false, a count that could not read is 0, a value
    /// blank: this tells them apart.
    bool failed() const { return !m_cursor.status().message().empty(); }

private:
    bool fail(Outcome& outcome, const Notice& failure);

    host::data::TCursor m_cursor;
    std::optional<host::data::TableTransaction> m_transaction;
    std::string m_path;
};

} // namespace catalogue
