// A cursor's place: standing on rows, finding the row again after the table changed,
// reading the current record, and posting the pending one.
#include "host/data/cursor/cursor_state.h"

#include "host/data/values/field_value.h"

#include <algorithm>

namespace host::data {

bool TCursor::State::standOnFirstRow()
{
    ReadScope scope(*handle);
    if (!scope.ok())
        return fail(scope.status());
    // Where the order costs little, it is had now (and the first rows with it).
    if (handle->ordersCheaply()) {
        if (Status ordered = handle->ensureOrder(); !ordered.ok())
            return fail(ordered);
    }
    // On an empty table nothing is landed on, and the cursor keeps the NoRowid it started with.
    if (handle->orderValid()) {
        if (handle->size() > 0 && !land(0))
            return false;
    } else {
        // The first row without reading the whole order: opening stays cheap.
        auto first = handle->connection().prepare("SELECT _rowid_, " + handle->sortKeyColumns()
            + " FROM " + handle->dataTable() + " " + handle->orderClause() + " LIMIT 1");
        if (!first.ok())
            return fail(first.status());
        const auto step = (*first)->step();
        if (step == sql::Statement::Step::Error)
            return fail((*first)->status());
        if (step == sql::Statement::Step::Row) {
            // `index` stays 0, which is right for the first row. The sort key is kept so that
            // relocate can still find the place if the row is deleted before the order is read.
            rowid = (*first)->column(0).integer();
            rowidGeneration = handle->generation();
            sortKey = handle->sortKeyFromColumns(**first, 1);
        }
    }
    // Even with a matching generation, the next sync goes through syncIn if the order hasn't been
    // read, because it also asks for orderValid().
    generation = handle->generation();
    return true;
}

bool TCursor::State::land(int64_t at)
{
    const int64_t found = handle->rowidAt(at);
    if (found == NoRowid)
        return failFromHandle();
    std::optional<int64_t> position;
    // Both lookups come before the first assignment, so a failure leaves the cursor unmoved. A
    // table without a key is ordered by position, which is its sort key; for a keyed table the key
    // is filled in when the row is read.
    if (!handle->keyed() && !(position = handle->positionAt(at)))
        return failFromHandle();
    index = at;
    rowid = found;
    rowidGeneration = handle->generation();
    sortKey.reset();
    if (position)
        sortKey = SortKey {*position, {}};
    rowCached = false;
    vanished = false;
    return true;
}

bool TCursor::State::standAt(int64_t at)
{
    if (!land(at))
        return false;
    eot = bot = false;
    return true;
}

void TCursor::State::standNowhere(int64_t at)
{
    rowid = NoRowid;
    index = at;
    sortKey.reset();
    rowCached = false;
}

bool TCursor::State::computeRange()
{
    SortKey prefix;
    prefix.key = *range;
    // The two bounds enclose the rows whose leading key fields equal the range's values. rangeEnd
    // is one past the last row, so equal bounds mean an empty range.
    auto first = handle->lowerBound(prefix, range->size());
    auto end = handle->lowerBound(prefix, range->size(), true);
    if (!first || !end)
        return false;
    rangeFirst = *first;
    rangeEnd = *end;
    return true;
}

bool TCursor::State::relocate()
{
    const auto [low, high] = bounds();
    if (high <= low) {
        standNowhere(low);
        return true;
    }
    if (!onRow())
        return land(low);
    // The row may have a new rowid after a key change. This has to be settled before the lookups
    // below, which would take the old rowid for a deleted row; a pending edit of the same row
    // follows along.
    if (const auto moved = handle->movedTo(rowid, rowidGeneration)) {
        if (pendingRowid == rowid)
            pendingRowid = *moved;
        rowid = *moved;
        sortKey.reset();
    }
    // Still at its place, when memory holds the rows there; else found by its key.
    if (index >= low && index < high && handle->heldRowidAt(index) == rowid)
        return land(index);
    SortKey current;
    const auto read = handle->readSortKey(rowid, current);
    if (read == TableHandle::Read::Failed)
        return false;
    std::optional<int64_t> at;
    bool gone = read == TableHandle::Read::Gone;
    if (!gone) {
        at = handle->indexOf(rowid, current);
    } else if (auto known = sortKey ? sortKey : handle->deletedKey(rowid)) {
        // The deleted row's key is no longer in the order, so its lower bound is the row that
        // followed it.
        at = handle->lowerBound(*known);
    } else {
        at = index; // deleted by another process before its key was read
    }
    // Keeps the place inside the range. If the last of 10 rows is deleted, `at` is 9 and `high` is
    // 9, so the cursor lands on 8. A row whose key now lies outside the range lands on the nearer
    // end.
    if (!at || !land(std::clamp(*at, low, high - 1)))
        return false;
    // Set after land, which clears it.
    vanished = gone;
    return true;
}

bool TCursor::State::syncIn(const ReadScope& scope)
{
    if (!scope.ok())
        return fail(scope.status());
    // The steps build on each other: the range is computed from the order, and relocate needs the
    // range's bounds.
    if (Status ordered = handle->ensureOrder(); !ordered.ok())
        return fail(ordered);
    if (range && !computeRange())
        return failFromHandle();
    const bool wasVanished = vanished;
    if (!relocate())
        return failFromHandle();
    // Landing clears `vanished`, so an earlier true is put back. It lasts until the cursor moves
    // through standAt or settles after a write.
    vanished = vanished || wasVanished;
    generation = handle->generation();
    return true;
}

bool TCursor::State::sync()
{
    if (!handle)
        return fail("the cursor is not open");
    if (Status refreshed = handle->refresh(); !refreshed.ok())
        return fail(refreshed);
    // When nothing has changed and the order is in memory, the place still holds and the cached
    // row is kept.
    if (generation == handle->generation() && handle->orderValid())
        return true;
    rowCached = false;
    ReadScope scope(*handle);
    return syncIn(scope);
}

/// The current record's values: the pending record, else the row as stored.
const std::vector<Value>* TCursor::State::currentValues()
{
    // The result points into the cursor's own members, so it holds until the next call that
    // changes them. Null without a new failure means that there is no current row; a failed read
    // also sets the status.
    if (pending != Pending::None)
        return &values;
    if (!onRow())
        return nullptr;
    if (!rowCached) {
        // The index is used just when the row held there is this one; otherwise the row is read by
        // its rowid.
        const bool placed = handle->orderValid() && handle->heldRowidAt(index) == rowid;
        const auto read = placed ? handle->readRowAt(index, row) : handle->readRow(rowid, row);
        if (read != TableHandle::Read::Found) {
            fail(read == TableHandle::Read::Gone
                    ? Status(StatusCode::Gone, "the row no longer exists")
                    : handle->lastStatus());
            return nullptr;
        }
        rowCached = true;
        if (handle->keyed())
            sortKey = handle->sortKeyOf(row, 0);
    }
    return &row;
}

std::optional<SortKey> TCursor::State::currentSortKey()
{
    // currentValues is called to fill `row`. With a record pending it returns `values` and leaves
    // `row` alone, so no key is taken from `row` then.
    if (!sortKey && currentValues() && pending == Pending::None)
        sortKey = handle->sortKeyOf(row, 0);
    return sortKey;
}

std::optional<size_t> TCursor::State::fieldIndex(const FieldRef& field) const
{
    const auto& fields = handle->schema().fields;
    // Numbers count from 1 and the result from 0: with 5 fields, 1 gives 0 and 5 gives 4, while 0
    // and 6 give nothing.
    if (const int* position = std::get_if<int>(&field.ref())) {
        if (*position >= 1 && static_cast<size_t>(*position) <= fields.size())
            return static_cast<size_t>(*position - 1);
        return std::nullopt;
    }
    return handle->schema().indexOf(std::get<std::string>(field.ref()));
}

void TCursor::State::dropPending()
{
    pending = Pending::None;
    values.clear();
    pendingRowid = NoRowid;
    recordLock.release();
}

bool TCursor::State::settleAfterWrite(int64_t newRowid, int64_t at)
{
    rowid = newRowid;
    rowidGeneration = handle->generation();
    index = at;
    sortKey.reset();
    rowCached = false;
    vanished = false;
    eot = bot = false;
    // Makes the generations differ so that sync doesn't return early but computes the range again
    // and relocates. This relies on the handle's generation not being 0.
    generation = 0;
    return sync();
}

bool TCursor::State::post()
{
    if (pending == Pending::None)
        return true;
    // The handle gets a copy, so after a failed write the pending record still holds the values as
    // they were entered.
    std::vector<Value> written = values;
    // The row may have moved to another rowid (a key change through another cursor).
    int64_t writtenRowid = handle->movedTo(pendingRowid, rowidGeneration).value_or(pendingRowid);
    int64_t at = 0;
    Status result = pending == Pending::New ? handle->insertRow(written, place, writtenRowid, at)
                                            : handle->updateRow(writtenRowid, written, at);
    if (result.ok()) {
        dropPending();
        // The result isn't checked: the record is already written, so post succeeds even if the
        // sync after it fails.
        settleAfterWrite(writtenRowid, at);
        return true;
    }
    // The edited row no longer exists, so the edit can't be posted later and is dropped. After
    // other failures the record stays pending and can be corrected. fail comes last so that the
    // status tells of the write and not of the sync.
    if (result.is(StatusCode::Gone)) {
        dropPending();
        sync();
    }
    return fail(std::move(result));
}

bool TCursor::State::requireEdit()
{
    if (!handle)
        return fail("the cursor is not open");
    if (!editMode)
        return fail("the cursor is not in edit mode");
    return true;
}

bool TCursor::State::prepareMove()
{
    if (!handle)
        return fail("the cursor is not open");
    return post() && sync();
}

bool TCursor::State::beginInsert(bool after)
{
    // An earlier pending record is posted first, since a cursor holds one at a time, and the sync
    // makes sure that the anchor is the row where the cursor now stands.
    if (!requireEdit() || !post() || !sync())
        return false;
    place = {};
    if (onRow()) {
        place.anchorRowid = rowid;
        place.anchorKey = sortKey.value_or(SortKey {});
        place.after = after;
    }
    // Nothing is written yet: the new record exists as blank values, one for each field, until
    // post inserts it at `place`.
    pending = Pending::New;
    values.assign(handle->schema().fields.size(), Value());
    eot = bot = false;
    return true;
}

} // namespace host::data

namespace host::data {

bool TCursor::State::lockRecord()
{
    if (!handle->locksRecords() || !onRow())
        return true;
    const int64_t edited = rowid;
    RecordLock lock;
    if (Status taken = lock.take(handle, edited); !taken.ok())
        return fail(std::move(taken));
    // A writer that had the row let the lock go after its commit: what it wrote is seen
    // now, not what this process read before.
    if (Status refreshed = handle->refresh(true); !refreshed.ok())
        return fail(refreshed);
    if (!sync())
        return false;
    // If the row is gone, sync has moved the cursor to a neighbour. Without this test the edit
    // would go on with a row that isn't the locked one.
    if (rowid != edited)
        return fail(Status(StatusCode::Gone, "the row no longer exists"));
    // The lock is held in a local until here, so the early returns leave recordLock as it was.
    // From now on dropPending releases it.
    recordLock = std::move(lock);
    return true;
}

} // namespace host::data
