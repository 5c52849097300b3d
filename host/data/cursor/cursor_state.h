// The state of one TCursor, shared by the files that implement it: the table's shared
// handle, the cursor's place in the row order (kept through changes made elsewhere), an
// optional range, and the pending record that edits write through.
#pragma once

#include "host/data/cursor/record_lock.h"
#include "host/data/cursor/table_handle.h"
#include "host/data/cursor/tcursor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::data {

struct TCursor::State {
    enum class Pending { None, Edit, New };

    explicit State(Session* owner = nullptr)
        : session(owner)
    {
    }

    Session* session = nullptr; // told of the storage's failures
    std::shared_ptr<TableHandle> handle;

    Status status; // of the last call that failed
    bool editMode = false;

    // The current row (NoRowid: none, on an empty table or range) and its place in the order.
    int64_t rowid = NoRowid;
    int64_t index = 0;
    uint64_t generation = 0; // of the handle, when the place was last known right
    uint64_t rowidGeneration = 0; // of the handle, when rowid was last known to name the row
    std::optional<SortKey> sortKey;
    bool eot = false, bot = false;
    bool vanished = false; // the row was deleted elsewhere; the cursor moved on

    // setRange: stored values of the leading key fields, and the rows they cover.
    std::optional<std::vector<Value>> range;
    int64_t rangeFirst = 0, rangeEnd = 0;

    std::vector<Value> row;
    bool rowCached = false;

    Pending pending = Pending::None;
    std::vector<Value> values;
    int64_t pendingRowid = NoRowid;
    TableHandle::Place place;
    RecordLock recordLock; // of the row a pending edit changes, on a server

    /// A call the cursor refuses, with the reason.
    bool fail(std::string message) { return fail(Status(StatusCode::Invalid, std::move(message))); }
    bool fail(Status failure)
    {
        status = std::move(failure);
        if (session)
            session->noteFailure(status);
        return false;
    }

    bool failFromHandle() { return fail(handle->lastStatus()); }
    bool onRow() const { return rowid != NoRowid; }

    std::pair<int64_t, int64_t> bounds() const
    {
        if (range)
            return {rangeFirst, rangeEnd};
        return {0, handle->size()};
    }

    /// Stands a cursor that has just taken its handle on the first row. Its read scope
    /// has ended when it returns, so a caller may then let go of a handle that failed.
    bool standOnFirstRow();
    /// Stands on row `at` of the order (eot and bot as they were). False, the cursor
    /// unmoved, when the row can't be read there (a server's window).
    [[nodiscard]] bool land(int64_t at);
    /// Stands on row `at` after a move: neither eot nor bot.
    [[nodiscard]] bool standAt(int64_t at);
    /// No current row (an empty table or range), at place `at`.
    void standNowhere(int64_t at);
    /// The rows the range covers, from the order.
    bool computeRange();
    /// Finds the cursor's row again after the table changed: where it is now, or when it
    /// is gone the row that followed it (the last row when none did).
    bool relocate();
    /// Brings the place up to date inside an open read scope.
    bool syncIn(const ReadScope& scope);
    /// Brings the place up to date with the table: what every read does first.
    bool sync();
    /// The current record's values: the pending record, else the row as stored.
    const std::vector<Value>* currentValues();
    std::optional<SortKey> currentSortKey();
    std::optional<size_t> fieldIndex(const FieldRef& field) const;
    void dropPending();
    /// Before an edit of the current row begins, where the table has record locks: takes
    /// the row's lock and reads the row as the last writer left it; false when another user
    /// holds it or the row is gone.
    bool lockRecord();
    /// After a write of our own: stand on `at` (absolute) with `newRowid` there, and let
    /// sync settle the range and any change it met.
    bool settleAfterWrite(int64_t newRowid, int64_t at);
    /// Writes the pending record, if any.
    bool post();
    bool requireEdit();
    /// Posts a pending record and brings the place up to date: what every move does first.
    bool prepareMove();
    bool beginInsert(bool after);
    /// The first row (below the current one, with `below`) that meets `criteria`; with
    /// `patterns`, ".." and "@" in a value are wildcards.
    bool search(const std::vector<Criterion>& criteria, bool patterns, bool below);
};

} // namespace host::data
