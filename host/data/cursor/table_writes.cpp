// The writes of a table handle, one transaction each, that keep positions, keys and
// autoincrement counters right and the order in memory in step with the table; what
// differs by storage is asked of the storage's handle.
#include "host/data/cursor/table_handle.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <functional>

namespace host::data {

namespace {

// Carries out inserts, updates and deletes of table rows, each in its own transaction. New values
// are converted and checked before the transaction begins; inside it the handle is refreshed, and
// the order is made readable where a place in it is needed. Key conflicts, autoincrement numbers
// and record locks are settled before the rows they concern are written, and commitWrite() ends
// the work. The order in memory takes in the written rows only after a successful commit, so an
// early return has none of them to take out again; a failed commit discards that order instead.
Status stepped(sql::Statement& statement)
{
    const auto step = statement.step();
    // Taken before the reset, while the statement still stands at its failed step. A step that
    // yields a row counts as success too.
    Status status = step == sql::Statement::Step::Error ? statement.status() : okStatus();
    statement.reset();
    return status;
}

/// Runs an action when it goes out of scope, unless dismissed.
class OnExit {
public:
    explicit OnExit(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    // Runs on every way out of the scope, early returns included. The action must not throw, as an
    // exception leaving a destructor ends the program.
    ~OnExit()
    {
        if (m_action)
            m_action();
    }
    // A copy would run the same action a second time.
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    // An empty std::function tests false, which is how the destructor knows there is nothing left
    // to run.
    void dismiss() { m_action = nullptr; }

private:
    std::function<void()> m_action;
};

Status keyExists()
{
    return Status(StatusCode::KeyViolation, "the key already exists");
}

} // namespace

// Meant for steps that report failure through m_status, such as statement() or insertStored().
// Some failures set no status, for instance a row that was read but is not found in the order;
// Failed is built for those, as an ok status would tell the caller that the write had landed.
Status TableHandle::failedWrite(std::string_view what)
{
    return m_status.ok() ? Status(StatusCode::Failed, std::string(what)) : m_status.within(what);
}

// Memory is given up whole here, remembered deletions and moves included, and the generation
// grows, so the next use has to make the order afresh.
Status TableHandle::failedCommit(const Status& status)
{
    invalidate();
    return status.within("commit");
}

// Converts a row to what the table stores. `stored` gets one entry for each field of the schema
// however many values came in: missing ones stay default Values and surplus ones are ignored, so
// later code may index it by field. The first value that does not convert or is too wide refuses
// the row.
Status TableHandle::storedRow(const std::vector<Value>& values, std::vector<Value>& stored)
{
    stored.assign(m_schema.fields.size(), Value());
    for (size_t i = 0; i < m_schema.fields.size() && i < values.size(); ++i) {
        const FieldDef& field = m_schema.fields[i];
        auto value = toStored(field, values[i]);
        if (!value)
            return Status(
                StatusCode::Invalid, "the value does not fit field \"" + field.name + "\"");
        if (!fitsWidth(field, *value))
            return Status(
                StatusCode::Invalid, "the text is too long for field \"" + field.name + "\"");
        stored[i] = std::move(*value);
    }
    return {};
}

std::optional<int64_t> TableHandle::keyConflict(
    const std::vector<Value>& values, int64_t ignoreRowid)
{
    // Looks for another row with the same key. Key fields take parameters 1 to k and the ignored
    // rowid takes k + 1, so a key of two fields uses 1, 2 and 3; the binding below repeats that
    // count. An insert passes NoRowid, which excludes no row, and an update passes its own row.
    std::string text = "SELECT _rowid_ FROM " + dataTable() + " WHERE ";
    int n = 1;
    for (size_t i = 0; i < m_keyFields.size(); ++i)
        text += (i ? " AND " : "")
            + dialect()
                  .same(sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name), parameter(n++))
                  .plain();

    text += " AND _rowid_ <> " + parameter(n) + " LIMIT 1";
    auto select = statement(text);
    if (!select)
        return std::nullopt;
    n = 1;
    // Indexes `values` by field without a bounds check, so it needs the full-length row that
    // storedRow() makes.
    for (size_t field : m_keyFields)
        (void)select->bind(n++, values[field]);
    (void)select->bind(n, Value(ignoreRowid));
    if (select->step() == sql::Statement::Step::Row)
        return select->column(0).integer();
    return std::nullopt;
}

std::optional<int64_t> TableHandle::placeIndex(const Place& place)
{
    if (place.anchorRowid == NoRowid)
        return size();
    // The quick case: the anchor still sorts where the caller last saw it.
    if (auto index = indexOf(place.anchorRowid, place.anchorKey))
        return place.after ? *index + 1 : *index;
    // The anchor may still exist under another key or position, for instance after makeRoom()
    // renumbered it, so its present sort key is read from the table and searched for instead.
    SortKey current;
    const Read read = readSortKey(place.anchorRowid, current);
    if (read == Read::Failed)
        return std::nullopt;
    if (read == Read::Found) {
        auto index = indexOf(place.anchorRowid, current);
        if (!index)
            return std::nullopt;
        return place.after ? *index + 1 : *index;
    }
    // The anchor is gone: its place is taken by the row that followed it.
    return lowerBound(place.anchorKey);
}

// Finds a free position for a new row at `index` of an unkeyed table. When the
// neighbours leave no gap, renumbers a window of rows around it, growing the window
// until its span leaves room enough; `moves` gets the (index, new position) pairs.
Status TableHandle::makeRoom(
    int64_t index, int64_t& position, std::vector<std::pair<int64_t, int64_t>>& moves)
{
    const int64_t n = size();
    // The place before the first row counts as position 0, so a row put in front of one at 1024
    // gets 512. nullopt is left to mean that the order could not be read.
    const auto positionBefore = [&](int64_t at) -> std::optional<int64_t> {
        return at > 0 ? positionAt(at - 1) : std::optional<int64_t>(0);
    };
    const auto unread = [&] { return failedWrite("read order"); };
    // Appending needs no neighbour behind it: an empty table gives 1024, and a last row at 3072
    // gives 4096.
    if (index == n) {
        const auto last = positionBefore(n);
        if (!last)
            return unread();
        position = *last + PositionStep;
        return {};
    }
    const auto before = positionBefore(index), after = positionAt(index);
    if (!before || !after)
        return unread();
    // A difference of 2 is the least that has a whole number in between. Between 1024 and 2048 the
    // new row gets 1536; inserting again and again right after the same row halves the gap each
    // time, so ten inserts use up a gap of 1024 and the next one has to renumber.
    if (*after - *before >= 2) {
        position = *before + (*after - *before) / 2;
        return {};
    }
    constexpr int64_t MinimumGap = 32;
    const std::string positions = sql::quoteIdentifier(PositionColumn);
    // The window doubles on each pass. It stops growing at the latest when it reaches the end of
    // the table, where the spacing is no longer limited by a row behind it.
    for (int64_t half = 8;; half *= 2) {
        const int64_t first = std::max<int64_t>(0, index - half);
        const int64_t last = std::min(n, index + half); // window: [first, last)
        const int64_t count = last - first + 1; // with the new row
        const auto low = positionBefore(first);
        // The 0 only lets the test below pass when the window has no row behind it; it is not used
        // as a position.
        const auto high = last < n ? positionAt(last) : std::optional<int64_t>(0);
        if (!low || !high)
            return unread();
        int64_t gap = PositionStep;
        if (last < n) {
            // Sixteen rows and the new one make a count of 17, which leaves 18 gaps between the
            // bounds. A gap of 32 then needs a span of at least 576; with less, the next window is
            // tried. The last row lands at low + 17 * gap, still below high.
            gap = (*high - *low) / (count + 1);
            if (gap < MinimumGap)
                continue;
        }
        // The rows of the window, read before any of them moves.
        std::vector<int64_t> rowids;
        for (int64_t i = first; i < last; ++i) {
            rowids.push_back(rowidAt(i));
            if (rowids.back() == NoRowid)
                return unread();
        }
        // Rows of the window move to negative positions first, so that no two rows ever
        // share a position while they are renumbered (positions are always positive).
        std::string text = "UPDATE " + dataTable() + " SET " + positions + " = -" + positions
            + " WHERE " + positions + " > " + std::to_string(*low);
        // A window that reaches the end takes in each row past `low`, so it needs no upper bound.
        if (last < n)
            text += " AND " + positions + " < " + std::to_string(*high);
        if (Status flipped = m_connection->exec(text); !flipped.ok())
            return flipped;
        int64_t next = *low;
        // Walks the old order and leaves one slot free just ahead of the row now at `index`; that
        // slot is the new row's position. With low 0, gap 1024 and the new row at index 1, the old
        // rows get 1024 and 3072 and the new one 2048.
        for (int64_t i = first; i < last; ++i) {
            if (i == index) {
                next += gap;
                position = next;
            }
            next += gap;
            moves.emplace_back(i, next);
        }
        auto update = statement("UPDATE " + dataTable() + " SET " + positions + " = " + parameter(1)
            + " WHERE _rowid_ = " + parameter(2));
        if (!update)
            return failedWrite("insert");
        // `moves` and `rowids` were filled over the same window in the same order, so entry i of
        // both is the same row. This needs `moves` to be empty on entry, as insertRow() passes it.
        for (size_t i = 0; i < moves.size(); ++i) {
            (void)update->bind(1, Value(moves[i].second));
            (void)update->bind(2, Value(rowids[i]));
            if (Status moved = stepped(*update); !moved.ok())
                return moved;
        }
        return {};
    }
}

std::string TableHandle::insertText() const
{
    std::string text = "INSERT INTO " + dataTable() + "(" + m_fieldColumns + ", "
        + sql::quoteIdentifier(PositionColumn) + ") VALUES(";
    // Runs one past the last field for the position column: three fields give parameters 1 to 4,
    // in the order insertStored() binds them.
    for (size_t i = 0; i <= m_schema.fields.size(); ++i)
        text += (i ? ", " : "") + parameter(static_cast<int>(i + 1));
    return text + ")";
}

// Binds one stored row and runs the insert. The position is written only where m_positioned is
// set; other rows get a default Value there. An error is kept in m_status for failedWrite() before
// the reset, which readies the statement for the next row of a batch.
bool TableHandle::insertStored(
    sql::Statement& insert, const std::vector<Value>& stored, int64_t position)
{
    for (size_t i = 0; i < stored.size(); ++i)
        (void)insert.bind(static_cast<int>(i + 1), stored[i]);
    (void)insert.bind(
        static_cast<int>(stored.size() + 1), m_positioned ? Value(position) : Value());
    const auto step = insert.step();
    if (step == sql::Statement::Step::Error)
        m_status = insert.status();
    insert.reset();
    return step == sql::Statement::Step::Done;
}

Status TableHandle::insertRow(
    std::vector<Value>& values, const Place& place, int64_t& rowid, int64_t& index)
{
    values.resize(m_schema.fields.size());
    std::vector<Value> stored;
    if (Status check = storedRow(values, stored); !check.ok())
        return check;
    // Begun before the refresh, so that the conflict check, the place found and the insert all
    // belong to one transaction.
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return transaction.status().within("begin");
    if (Status read = refresh(true); !read.ok())
        return read;
    if (Status ordered = ensureOrder(); !ordered.ok())
        return ordered;
    // Each return before dismiss() gives the storage back the layout noted here, since
    // prepareInsert() may change it and that change is not committed.
    OnExit keepLayout([this, before = layoutMark()] { restoreLayout(before); });

    // Numbers replace whatever the caller gave for these fields. They go into `stored` for the
    // insert and into `values` so that the caller learns them.
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (m_schema.fields[i].type != FieldType::AutoIncrement)
            continue;
        int64_t next = 0;
        if (Status taken = takeNumbers(i, 1, next); !taken.ok())
            return taken.within("insert");
        values[i] = stored[i] = Value(next);
    }

    std::optional<int64_t> at;
    int64_t position = 0;
    std::vector<std::pair<int64_t, int64_t>> moves;
    if (keyed()) {
        if (keyConflict(stored, NoRowid))
            return keyExists();
        // Comes before the search, as the storage may change how it keeps the order. Only the
        // leading key field decides whether the key counts as blank.
        if (Status prepared = prepareInsert(false, stored[m_keyFields.front()].isBlank());
            !prepared.ok())
            return prepared.within("insert");
        // With no equal key in the table, the first row at or after the new key is the one the new
        // row goes in front of.
        at = lowerBound(sortKeyOf(stored, 0));
    } else {
        at = placeIndex(place);
        // Rows go in between others by their positions, which a storage may have to make.
        if (at && *at < size()) {
            if (Status prepared = prepareInsert(true, false); !prepared.ok())
                return prepared.within("insert");
        }
        if (at) {
            if (Status room = makeRoom(*at, position, moves); !room.ok())
                return room.within("insert");
        }
    }
    if (!at)
        return failedWrite("insert");

    auto insert = statement(insertText());
    if (!insert || !insertStored(*insert, stored, position))
        return failedWrite("insert");
    rowid = m_connection->lastInsertRowId();
    if (Status committed = commitWrite(transaction); !committed.ok())
        return failedCommit(committed);
    keepLayout.dismiss();

    index = *at;
    // The indexes in `moves` count rows without the new one, so the positions have to be updated
    // before orderInsert() shifts the rows behind it.
    positionsMoved(moves);
    orderInsert(index, rowid, position);
    ++m_generation;
    return {};
}

Status TableHandle::insertRows(const std::vector<std::vector<Value>>& rows)
{
    // The whole batch is converted first, so one bad value refuses it before a transaction begins
    // or a number is given out.
    std::vector<std::vector<Value>> stored(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<Value> values = rows[r];
        values.resize(m_schema.fields.size());
        if (Status check = storedRow(values, stored[r]); !check.ok())
            return check;
    }
    if (rows.empty())
        return {};
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return transaction.status().within("begin");
    if (Status read = refresh(true); !read.ok())
        return read;
    // Only an unkeyed batch needs the order, for its last position; a keyed one checks conflicts
    // in the table itself and drops the order at the end.
    if (!keyed()) {
        if (Status ordered = ensureOrder(); !ordered.ok())
            return ordered;
    }
    OnExit keepLayout([this, before = layoutMark()] { restoreLayout(before); });

    const auto count = static_cast<int64_t>(rows.size());
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (m_schema.fields[i].type != FieldType::AutoIncrement)
            continue;
        int64_t next = 0;
        // One request covers the batch: for three rows and a first number of 10, the rows get 10,
        // 11 and 12 in their given order.
        if (Status taken = takeNumbers(i, count, next); !taken.ok())
            return taken.within("insert");
        for (auto& row : stored)
            row[i] = Value(next++);
    }
    if (keyed()) {
        const bool blankKey = std::any_of(stored.begin(), stored.end(),
            [&](const auto& row) { return row[m_keyFields.front()].isBlank(); });
        if (Status prepared = prepareInsert(false, blankKey); !prepared.ok())
            return prepared.within("insert");
    }
    // This use lives through the loop below, so the statement() calls that keyConflict() makes
    // can't trim the insert from the cache.
    auto insert = statement(insertText());
    if (!insert)
        return failedWrite("insert");
    // Unkeyed rows go at the end: past the last position.
    const auto lastPosition
        = keyed() || size() == 0 ? std::optional<int64_t>(0) : positionAt(size() - 1);
    if (!lastPosition)
        return failedWrite("insert");
    int64_t position = *lastPosition;
    // Collected now and applied to memory after the commit, so a batch that fails halfway leaves
    // no rows in the order.
    std::vector<std::pair<int64_t, int64_t>> added; // (rowid, position)
    for (const auto& row : stored) {
        // Earlier rows of the batch are in the table already, so they count too.
        if (keyed() && keyConflict(row, NoRowid))
            return keyExists();
        position += PositionStep;
        if (!insertStored(*insert, row, position))
            return failedWrite("insert");
        added.emplace_back(m_connection->lastInsertRowId(), position);
    }
    if (Status committed = commitWrite(transaction); !committed.ok())
        return failedCommit(committed);
    keepLayout.dismiss();
    if (keyed()) {
        // Raises the generation itself, so the keyed path returns without the increment below.
        invalidate();
        return {};
    }
    for (const auto& [rowid, rowPosition] : added)
        orderInsert(size(), rowid, rowPosition);
    ++m_generation;
    return {};
}

Status TableHandle::findForWrite(
    int64_t rowid, const char* what, SortKey& key, std::optional<int64_t>& index)
{
    // Prepares an update or delete of one row, and has to run inside the write's transaction. The
    // key is read from the table after the refresh, as the caller knows only the rowid, and is
    // then used to find the row's place. A row that has gone gives Gone, which callers can tell
    // from a failed read.
    if (Status read = refresh(true); !read.ok())
        return read;
    if (Status ordered = ensureOrder(); !ordered.ok())
        return ordered;
    const Read read = readSortKey(rowid, key);
    if (read == Read::Failed)
        return failedWrite(what);
    if (read == Read::Gone)
        return Status(StatusCode::Gone, "the row no longer exists");
    index = indexOf(rowid, key);
    return index ? okStatus() : failedWrite(what);
}

Status TableHandle::updateRow(int64_t& rowid, const std::vector<Value>& values, int64_t& index)
{
    std::vector<Value> stored;
    if (Status check = storedRow(values, stored); !check.ok())
        return check;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return transaction.status().within("begin");
    SortKey oldKey;
    std::optional<int64_t> oldIndex;
    if (Status found = findForWrite(rowid, "update", oldKey, oldIndex); !found.ok())
        return found;
    if (Status claimed = claimRecord(rowid); !claimed.ok())
        return claimed;
    OnExit keepLayout([this, before = layoutMark()] { restoreLayout(before); });
    int64_t newIndex = *oldIndex;
    // The old position is carried over, as an update leaves an unkeyed row in its place.
    const SortKey newKey = sortKeyOf(stored, oldKey.position);
    // Only a changed key moves a row; otherwise the conflict check, the search and the changes to
    // the order are all skipped.
    const bool moves = keyed() && compare(oldKey, newKey) != 0;
    if (moves) {
        if (keyConflict(stored, rowid))
            return keyExists();
        if (Status prepared = prepareInsert(false, stored[m_keyFields.front()].isBlank());
            !prepared.ok())
            return prepared.within("update");
        // Searched while the row still stands at its old place, so the index counts it; this is
        // corrected after the commit.
        auto at = lowerBound(newKey);
        if (!at)
            return failedWrite("update");
        newIndex = *at;
    }

    std::string text = "UPDATE " + dataTable() + " SET ";
    std::vector<Value> binds;
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (m_schema.fields[i].type == FieldType::AutoIncrement)
            continue;
        // Parameters are numbered by the values collected and not by field, since autoincrement
        // fields are left out: with id (autoincrement), a and b, a is 1, b is 2 and the rowid is
        // 3.
        binds.push_back(stored[i]);
        text += (binds.size() > 1 ? ", " : "") + sql::quoteIdentifier(m_schema.fields[i].name)
            + " = " + parameter(static_cast<int>(binds.size()));
    }
    // With nothing but autoincrement fields there is no column to set, and an UPDATE with an empty
    // SET list is not valid SQL; the row stays as it is and the call succeeds.
    if (binds.empty()) {
        index = *oldIndex;
        return {};
    }
    text += " WHERE _rowid_ = " + parameter(static_cast<int>(binds.size() + 1));
    auto update = statement(text);
    if (!update)
        return failedWrite("update");
    for (size_t i = 0; i < binds.size(); ++i)
        (void)update->bind(static_cast<int>(i + 1), binds[i]);
    (void)update->bind(static_cast<int>(binds.size() + 1), Value(rowid));
    if (update->step() != sql::Statement::Step::Done)
        return update->status().within("update");
    // Where the key is the rowid, the new key is the row's new rowid.
    const int64_t newRowid = moves ? rowidForKey(stored).value_or(rowid) : rowid;
    if (Status committed = commitWrite(transaction); !committed.ok())
        return failedCommit(committed);
    keepLayout.dismiss();
    if (moves) {
        orderErase(*oldIndex);
        // Taking the row out moves the later rows down by one. With keys 10, 20, 30, 40, changing
        // 10 to 35 finds index 3, which becomes 2 once index 0 is gone: 20, 30, 35, 40. A move
        // towards the front, such as 40 to 15, needs no correction.
        if (newIndex > *oldIndex)
            --newIndex;
        // Position 0 will do, as only rows of a keyed table move here.
        orderInsert(newIndex, newRowid, 0);
        // Files the key the row had under its old rowid, even when it keeps that rowid. Both calls
        // need the old value, so `rowid` is overwritten after them.
        rememberDeleted(rowid, oldKey);
        if (newRowid != rowid)
            rememberMoved(rowid, newRowid);
        rowid = newRowid;
    }
    index = newIndex;
    ++m_generation;
    return {};
}

Status TableHandle::deleteRow(int64_t rowid, int64_t& index)
{
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return transaction.status().within("begin");
    // Read before the delete, as the key can't be read from the table afterwards and
    // rememberDeleted() needs it.
    SortKey key;
    std::optional<int64_t> at;
    if (Status found = findForWrite(rowid, "delete", key, at); !found.ok())
        return found;
    if (Status claimed = claimRecord(rowid); !claimed.ok())
        return claimed;
    auto remove = statement("DELETE FROM " + dataTable() + " WHERE _rowid_ = " + parameter(1));
    if (!remove)
        return failedWrite("delete");
    (void)remove->bind(1, Value(rowid));
    if (remove->step() != sql::Statement::Step::Done)
        return remove->status().within("delete");
    if (Status committed = commitWrite(transaction); !committed.ok())
        return failedCommit(committed);
    index = *at;
    orderErase(index);
    rememberDeleted(rowid, std::move(key));
    ++m_generation;
    return {};
}

Status TableHandle::deleteRows(const std::vector<int64_t>& indexes)
{
    if (indexes.empty())
        return {};
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return transaction.status().within("begin");
    if (Status read = refresh(true); !read.ok())
        return read;
    if (Status ordered = ensureOrder(); !ordered.ok())
        return ordered;
    // All places are turned into rowids before anything is deleted. One place out of range or
    // unreadable refuses the whole call.
    std::vector<int64_t> rowids;
    for (const int64_t index : indexes) {
        if (index < 0 || index >= size())
            return Status(StatusCode::Gone, "no such row");
        rowids.push_back(rowidAt(index));
        if (rowids.back() == NoRowid)
            return failedWrite("delete");
    }
    if (Status free = checkRecordLocks(rowids); !free.ok())
        return free;
    auto remove = statement("DELETE FROM " + dataTable() + " WHERE _rowid_ = " + parameter(1));
    if (!remove)
        return failedWrite("delete");
    for (const int64_t rowid : rowids) {
        (void)remove->bind(1, Value(rowid));
        // stepped() resets the statement after each row, so it can be bound to the next rowid.
        if (Status removed = stepped(*remove); !removed.ok())
            return removed.within("delete");
    }
    if (Status committed = commitWrite(transaction); !committed.ok())
        return failedCommit(committed);
    // Takes the places as they were before the delete, which still fit because the order in memory
    // has not been touched until now.
    orderEraseMany(indexes);
    ++m_generation;
    return {};
}

Status TableHandle::deleteAll()
{
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return transaction.status().within("begin");
    if (Status read = refresh(true); !read.ok())
        return read;
    // No order is made here, as no row's place is needed. The list is empty because `all` asks
    // about every row.
    if (Status free = checkRecordLocks({}, true); !free.ok())
        return free;
    if (Status emptied = m_connection->exec("DELETE FROM " + dataTable()); !emptied.ok())
        return emptied.within("empty");
    if (Status committed = commitWrite(transaction); !committed.ok())
        return failedCommit(committed);
    orderClear();
    return {};
}

} // namespace host::data
