// The writes of a table handle, one transaction each, that keep positions, keys and
// autoincrement counters right and the order in memory in step with the file.
#include "host/data/file/table_format.h"
#include "host/data/file/table_handle.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <functional>

namespace host::data {

namespace {

// For statements run for their effect: a row returned counts as success too. The reset lets the
// same statement be bound and run again in a loop.
bool stepOk(sql::Statement& statement)
{
    const auto step = statement.step();
    statement.reset();
    return step != sql::Statement::Step::Error;
}

/// Runs an action when it goes out of scope, unless dismissed.
class OnExit {
public:
    explicit OnExit(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    // dismiss() leaves the function empty, and calling an empty std::function would throw, hence
    // the test.
    ~OnExit()
    {
        if (m_action)
            m_action();
    }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;
    void dismiss() { m_action = nullptr; }

private:
    std::function<void()> m_action;
};

} // namespace

// Converts the table to a layout that doesn't tie a row's place to its rowid, then brings memory
// in line with it. Callers run it inside their transaction and guard it with restoreLayout, since
// the write may still fail afterwards.
bool TableHandle::leaveRowidLayout()
{
    // Kept because m_layout is overwritten below, while the positions to fill in depend on the
    // layout being left.
    const format::Layout before = m_layout;
    const auto layout = format::convertLayout(*m_connection, "main", m_schema, m_layout, m_error);
    if (!layout) {
        m_busy = m_connection->lastFailureWasBusy();
        return false;
    }
    expandRun();
    if (before == format::Layout::RowidOrder) {
        // Each row keeps the position it had.
        m_positions.resize(m_rowids.size());
        // In RowidOrder a row's position is its rowid times the step, so rowid 3 gets three steps.
        // These are the numbers lowerBound assumed before the change, and positions already handed
        // out keep their meaning.
        for (size_t i = 0; i < m_rowids.size(); ++i)
            m_positions[i] = m_rowids[i] * format::PositionStep;
    }
    m_layout = *layout;
    return prepareLayout();
}

// Takes memory back to the layout from before a write that didn't complete. It does nothing if the
// layout never changed, so writes can set it up before knowing whether they will convert.
void TableHandle::restoreLayout(format::Layout layout)
{
    if (m_layout == layout)
        return;
    m_layout = layout;
    (void)prepareLayout();
    // The list and positions in memory may come from the conversion that was given up, so the
    // order has to be read again.
    invalidate();
}

// Commits and, on a server, notes the change counter that belongs to our own write. A false return
// leaves m_version as it was; the callers then invalidate the order.
bool TableHandle::commitWrite(sql::Transaction& transaction)
{
    // A server's change counter moved with our writes: read here, while our transaction
    // holds the table against other writers, so that the next refresh does not take our
    // commit for another user's and read the order again.
    std::optional<int64_t> version;
    if (onServer() && !transaction.nested()) {
        m_dataVersion->bind(1, Value(m_serverName));
        if (m_dataVersion->step() == sql::Statement::Step::Row)
            version = m_dataVersion->column(0).integer();
        m_dataVersion->reset();
    }
    if (!transaction.commit())
        return false;
    // Taken over only once the commit has succeeded, because until then the counter read above
    // describes changes that may not last.
    if (version)
        m_version = *version;
    return true;
}

// Records the error and picks the result in one step, so that callers can return it directly and
// still tell a busy table from other failures.
TableHandle::Write TableHandle::failWrite(const std::string& what)
{
    fail(what);
    return m_busy ? Write::Busy : Write::Failed;
}

// Converts a row to stored form and checks it without touching the file, which lets the writes
// reject bad input before they begin a transaction. Values past the last field are ignored, and
// fields without a value stay blank.
TableHandle::Write TableHandle::storedRow(
    const std::vector<Value>& values, std::vector<Value>& stored)
{
    stored.assign(m_schema.fields.size(), Value());
    for (size_t i = 0; i < m_schema.fields.size() && i < values.size(); ++i) {
        const FieldDef& field = m_schema.fields[i];
        auto value = toStored(field, values[i]);
        if (!value) {
            m_error = "the value does not fit field \"" + field.name + "\"";
            return Write::Failed;
        }
        // The width is checked on the converted value, because that is what will be written.
        if (!fitsWidth(field, *value)) {
            m_error = "the text is too long for field \"" + field.name + "\"";
            return Write::TooLong;
        }
        stored[i] = std::move(*value);
    }
    return Write::Ok;
}

// Returns the rowid of another row with the same key. IS makes blank key fields equal to each
// other, so two rows with the same blank key conflict. Inserts pass NoRowid as the row to ignore,
// updates the row's own rowid.
std::optional<int64_t> TableHandle::keyConflict(
    const std::vector<Value>& values, int64_t ignoreRowid)
{
    std::string text = "SELECT _rowid_ FROM " + dataTable() + " WHERE ";
    for (size_t i = 0; i < m_keyFields.size(); ++i)
        text += (i ? " AND " : "") + sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name)
            + " IS ?";
    text += " AND _rowid_ <> ? LIMIT 1";
    auto select = statement(text);
    if (!select)
        return std::nullopt;
    // The key values are bound in the order in which the loop above named their columns; the rowid
    // to ignore comes last.
    int n = 1;
    for (size_t field : m_keyFields)
        select->bind(n++, values[field]);
    select->bind(n, Value(ignoreRowid));
    if (select->step() == sql::Statement::Step::Row)
        return select->column(0).integer();
    return std::nullopt;
}

// Turns a place given relative to an anchor row into an index, where size() means the end. The key
// that came with the anchor is tried first, and the row is read from the file only if that no
// longer leads to it.
std::optional<int64_t> TableHandle::placeIndex(const Place& place)
{
    if (place.anchorRowid == NoRowid)
        return size();
    if (auto index = indexOf(place.anchorRowid, place.anchorKey))
        return place.after ? *index + 1 : *index;
    SortKey current;
    const Read read = readSortKey(place.anchorRowid, current);
    if (read == Read::Failed)
        return std::nullopt;
    if (read == Read::Found) {
        // The row still exists but its key has changed since the place was taken, so it is looked
        // up again by the key it has now.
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
bool TableHandle::makeRoom(
    int64_t index, int64_t& position, std::vector<std::pair<int64_t, int64_t>>& moves)
{
    const int64_t n = size();
    // Positions as the order has them (a server's from its windows); 0 before the first.
    const auto positionBefore = [&](int64_t at) -> std::optional<int64_t> {
        return at > 0 ? positionAt(at - 1) : std::optional<int64_t>(0);
    };
    // At the end no neighbour limits the choice, so the row goes one full step past the last. In
    // an empty table the 0 from positionBefore makes that the first step.
    if (index == n) {
        const auto last = positionBefore(n);
        if (!last)
            return false;
        position = *last + format::PositionStep;
        return true;
    }
    const auto before = positionBefore(index), after = positionAt(index);
    if (!before || !after)
        return false;
    // A free whole number needs a distance of at least 2: between 10 and 13 the new row gets 11,
    // between 10 and 11 there is none.
    if (*after - *before >= 2) {
        position = *before + (*after - *before) / 2;
        return true;
    }
    // The least spacing accepted after renumbering. A smaller one would fit this row but leave so
    // little room that the next inserts nearby would soon renumber again.
    constexpr int64_t MinimumGap = 32;
    // The window doubles until its spacing suffices. This ends, because a window that reaches the
    // last row has no upper limit and takes the full step.
    for (int64_t half = 8;; half *= 2) {
        const int64_t first = std::max<int64_t>(0, index - half);
        const int64_t last = std::min(n, index + half); // window: [first, last)
        const int64_t count = last - first + 1; // with the new row
        const auto low = positionBefore(first);
        const auto high = last < n ? positionAt(last) : std::optional<int64_t>(0);
        if (!low || !high)
            return false;
        int64_t gap = format::PositionStep;
        if (last < n) {
            // `count` rows between two fixed positions need count + 1 gaps. With 16 rows and the
            // new one between 100 and 1000, 900 / 18 gives 50, which is enough; up to 600 it would
            // be 27, and the window grows.
            gap = (*high - *low) / (count + 1);
            if (gap < MinimumGap)
                continue;
        }
        // The rows of the window, read before any of them moves.
        std::vector<int64_t> rowids;
        for (int64_t i = first; i < last; ++i) {
            rowids.push_back(rowidAt(i));
            if (rowids.back() == NoRowid)
                return false;
        }
        // Rows of the window move to negative positions first, so that no two rows ever
        // share a position while they are renumbered (positions are always positive).
        std::string text = "UPDATE " + dataTable() + " SET "
            + sql::quoteIdentifier(format::PositionColumn) + " = -"
            + sql::quoteIdentifier(format::PositionColumn) + " WHERE "
            + sql::quoteIdentifier(format::PositionColumn) + " > " + std::to_string(*low);
        // The limits are the positions of the rows just outside the window, and both comparisons
        // are strict, so those rows keep their places.
        if (last < n)
            text += " AND " + sql::quoteIdentifier(format::PositionColumn) + " < "
                + std::to_string(*high);
        if (!m_connection->exec(text))
            return false;
        // Hands out positions upwards from the row before the window. From 100 with a gap of 50
        // they are 150, 200, 250 and so on, one of them going to the new row.
        int64_t next = *low;
        for (int64_t i = first; i < last; ++i) {
            // The new row takes its position just before the row now at `index`, which then gets
            // the next one. The indexes in `moves` therefore count without the new row.
            if (i == index) {
                next += gap;
                position = next;
            }
            next += gap;
            moves.emplace_back(i, next);
        }
        auto update = statement("UPDATE " + dataTable() + " SET "
            + sql::quoteIdentifier(format::PositionColumn) + " = ? WHERE _rowid_ = ?");
        if (!update)
            return false;
        // `moves` and `rowids` were both filled in window order, so entry i of each is the same
        // row. That holds only if `moves` was empty when passed in.
        for (size_t i = 0; i < moves.size(); ++i) {
            update->bind(1, Value(moves[i].second));
            update->bind(2, Value(rowids[i]));
            if (!stepOk(*update))
                return false;
        }
        return true;
    }
}

// Reserves `count` consecutive numbers of an autoincrement field and returns the first. It runs
// inside the write's transaction, before the rows that use the numbers are inserted.
bool TableHandle::takeNumbers(size_t field, int64_t count, int64_t& first)
{
    const Value name(m_schema.fields[field].name);
    if (onServer()) {
        m_readCounter->bind(1, Value(count));
        m_readCounter->bind(2, Value(m_serverName));
        m_readCounter->bind(3, name);
        const bool taken = m_readCounter->step() == sql::Statement::Step::Row;
        first = taken ? m_readCounter->column(0).integer() : 0;
        m_readCounter->reset();
        return taken;
    }
    m_readCounter->bind(1, name);
    const auto step = m_readCounter->step();
    // A field without a counter yet starts at 1. An error also lands here, so the saved step tells
    // the two apart below.
    first = step == sql::Statement::Step::Row ? m_readCounter->column(0).integer() : 1;
    m_readCounter->reset();
    if (step == sql::Statement::Step::Error)
        return false;
    m_bumpCounter->bind(1, name);
    // The counter holds the next free number: at 7, taking 3 hands out 7, 8 and 9 and stores 10.
    m_bumpCounter->bind(2, Value(first + count));
    return stepOk(*m_bumpCounter);
}

std::string TableHandle::insertText() const
{
    std::string text = "INSERT INTO " + dataTable() + "(" + m_fieldColumns + ", "
        + sql::quoteIdentifier(format::PositionColumn) + ") VALUES(";
    // One question mark more than there are fields, the last being for the position; insertStored
    // binds in this same order.
    for (size_t i = 0; i <= m_schema.fields.size(); ++i)
        text += i ? ", ?" : "?";
    return text + ")";
}

bool TableHandle::insertStored(
    sql::Statement& insert, const std::vector<Value>& stored, int64_t position)
{
    for (size_t i = 0; i < stored.size(); ++i)
        insert.bind(static_cast<int>(i + 1), stored[i]);
    const bool positioned = m_layout == format::Layout::PositionIndex;
    // Outside PositionIndex the position is left blank, but its parameter is still bound, so a
    // value from the statement's previous use can't remain in it.
    insert.bind(static_cast<int>(stored.size() + 1), positioned ? Value(position) : Value());
    const auto step = insert.step();
    insert.reset();
    return step == sql::Statement::Step::Done;
}

// Adds one row, in key order in a keyed table and at `place` in an unkeyed one. `values` comes
// back with the autoincrement numbers filled in, and `rowid` and `index` say where the row went.
// Memory follows only after the commit.
TableHandle::Write TableHandle::insertRow(
    std::vector<Value>& values, const Place& place, int64_t& rowid, int64_t& index)
{
    values.resize(m_schema.fields.size());
    std::vector<Value> stored;
    if (const Write check = storedRow(values, stored); check != Write::Ok)
        return check;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    // Done inside the transaction, so that the indexes and positions worked out below fit the
    // table being written.
    if (!refresh(true) || !ensureOrder())
        return m_busy ? Write::Busy : Write::Failed;
    // From here until dismiss(), leaving in any way restores the layout that the write started
    // with.
    OnExit keepLayout([this, before = m_layout] { restoreLayout(before); });

    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (m_schema.fields[i].type != FieldType::AutoIncrement)
            continue;
        int64_t next = 0;
        if (!takeNumbers(i, 1, next))
            return failWrite("insert");
        // The reserved number replaces whatever the caller gave. This comes before the key check,
        // because an autoincrement field may be part of the key.
        values[i] = stored[i] = Value(next);
    }

    std::optional<int64_t> at;
    int64_t position = 0;
    std::vector<std::pair<int64_t, int64_t>> moves;
    if (keyed()) {
        if (keyConflict(stored, NoRowid)) {
            m_error = "the key already exists";
            return Write::KeyViolation;
        }
        // In this layout the key is the rowid, which can't be blank, so the table has to change
        // its layout before such a row can go in.
        if (m_layout == format::Layout::RowidKey && stored[m_keyFields.front()].isBlank()
            && !leaveRowidLayout())
            return failWrite("insert");
        // Looked up after a possible conversion, because lowerBound searches in a way that depends
        // on the layout.
        at = lowerBound(sortKeyOf(stored, 0));
    } else {
        at = placeIndex(place);
        // Rows go in between others by their positions, which a RowidOrder table lacks.
        if (at && *at < size() && m_layout == format::Layout::RowidOrder && !leaveRowidLayout())
            return failWrite("insert");
        if (at && !makeRoom(*at, position, moves))
            return failWrite("insert");
    }
    if (!at)
        return failWrite("insert");

    auto insert = statement(insertText());
    if (!insert || !insertStored(*insert, stored, position))
        return failWrite("insert");
    // Read right after the insert, while the connection's last inserted row is still this one.
    rowid = m_connection->lastInsertRowId();
    if (!commitWrite(transaction)) {
        // A failed commit leaves it open what the file holds, so the order in memory is dropped
        // instead of adjusted.
        invalidate();
        return failWrite("commit");
    }
    keepLayout.dismiss();

    index = *at;
    if (!onServer()) {
        // The renumbered positions go in before orderInsert, since their indexes don't count the
        // new row yet. Afterwards each from `index` on would be one off.
        for (const auto& [movedIndex, newPosition] : moves)
            m_positions[static_cast<size_t>(movedIndex)] = newPosition;
    }
    orderInsert(index, rowid, position);
    // Rows that readBlock cached belong to the old generation and are no longer used, as their
    // indexes may have shifted.
    ++m_generation;
    return Write::Ok;
}

// Adds all the rows or none: each is checked before the transaction begins, and a failure later on
// returns before the commit. Unkeyed rows are appended in the order given.
TableHandle::Write TableHandle::insertRows(const std::vector<std::vector<Value>>& rows)
{
    std::vector<std::vector<Value>> stored(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<Value> values = rows[r];
        values.resize(m_schema.fields.size());
        if (const Write check = storedRow(values, stored[r]); check != Write::Ok)
            return check;
    }
    if (rows.empty())
        return Write::Ok;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    // A keyed table doesn't need its order here, since the order is dropped at the end anyway and
    // conflicts are found by query.
    if (!refresh(true) || (!keyed() && !ensureOrder()))
        return m_busy ? Write::Busy : Write::Failed;
    OnExit keepLayout([this, before = m_layout] { restoreLayout(before); });

    const auto count = static_cast<int64_t>(rows.size());
    // One reservation per field covers the whole batch, and the rows take the numbers in turn:
    // three rows from 7 on get 7, 8 and 9.
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (m_schema.fields[i].type != FieldType::AutoIncrement)
            continue;
        int64_t next = 0;
        if (!takeNumbers(i, count, next))
            return failWrite("insert");
        for (auto& row : stored)
            row[i] = Value(next++);
    }
    // A blank key can't be a rowid.
    if (m_layout == format::Layout::RowidKey
        && std::any_of(stored.begin(), stored.end(),
            [&](const auto& row) { return row[m_keyFields.front()].isBlank(); })
        && !leaveRowidLayout())
        return failWrite("insert");
    auto insert = statement(insertText());
    if (!insert)
        return failWrite("insert");
    // Unkeyed rows go at the end: past the last position, or at the next rowids.
    const auto lastPosition
        = keyed() || size() == 0 ? std::optional<int64_t>(0) : positionAt(size() - 1);
    if (!lastPosition)
        return Write::Failed;
    int64_t position = *lastPosition;
    std::vector<std::pair<int64_t, int64_t>> added; // (rowid, position)
    for (const auto& row : stored) {
        // Earlier rows of the batch are in the table already, so they count too.
        if (keyed() && keyConflict(row, NoRowid)) {
            m_error = "the key already exists";
            return Write::KeyViolation;
        }
        // Each row lies one full step past the one before, which leaves room to insert between
        // them later. In a keyed table insertStored doesn't use the number.
        position += format::PositionStep;
        if (!insertStored(*insert, row, position))
            return failWrite("insert");
        added.emplace_back(m_connection->lastInsertRowId(), position);
    }
    if (!commitWrite(transaction)) {
        invalidate();
        return failWrite("commit");
    }
    keepLayout.dismiss();
    // Keyed rows may have landed anywhere, so the order is read afresh when next needed instead of
    // placing each row by a search.
    if (keyed()) {
        invalidate();
        return Write::Ok;
    }
    // size() grows with each call, so every row goes behind the one before it.
    for (const auto& [rowid, rowPosition] : added)
        orderInsert(size(), rowid, rowPosition);
    ++m_generation;
    return Write::Ok;
}

// The common start of updateRow and deleteRow, run inside their transaction: brings the order up
// to date and finds the row in it. `key` and `index` are usable only when the result is Ok.
TableHandle::Write TableHandle::findForWrite(
    int64_t rowid, const char* what, SortKey& key, std::optional<int64_t>& index)
{
    if (!refresh(true) || !ensureOrder())
        return m_busy ? Write::Busy : Write::Failed;
    // The key is read from the file and not taken from the caller, because the row may have been
    // changed since the caller saw it.
    const Read read = readSortKey(rowid, key);
    if (read == Read::Failed)
        return failWrite(what);
    if (read == Read::Gone) {
        m_error = "the row no longer exists";
        return Write::Gone;
    }
    index = indexOf(rowid, key);
    return index ? Write::Ok : failWrite(what);
}

// Writes all fields except autoincrement ones and moves the row if its key changed. `rowid` is
// both input and output, since a new key can mean a new rowid; `index` receives the row's place
// afterwards.
TableHandle::Write TableHandle::updateRow(
    int64_t& rowid, const std::vector<Value>& values, int64_t& index)
{
    std::vector<Value> stored;
    if (const Write check = storedRow(values, stored); check != Write::Ok)
        return check;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    SortKey oldKey;
    std::optional<int64_t> oldIndex;
    if (const Write found = findForWrite(rowid, "update", oldKey, oldIndex); found != Write::Ok)
        return found;
    if (const Write claimed = claimRecord(rowid); claimed != Write::Ok)
        return claimed;
    OnExit keepLayout([this, before = m_layout] { restoreLayout(before); });
    int64_t newIndex = *oldIndex;
    // The old position is carried over, so in an unkeyed table an update leaves the row where it
    // is.
    const SortKey newKey = sortKeyOf(stored, oldKey.position);
    const bool moves = keyed() && compare(oldKey, newKey) != 0;
    if (moves) {
        // The row's own rowid is left out of the check, as a new key that compares unequal could
        // otherwise still be matched against the row itself.
        if (keyConflict(stored, rowid)) {
            m_error = "the key already exists";
            return Write::KeyViolation;
        }
        if (m_layout == format::Layout::RowidKey && stored[m_keyFields.front()].isBlank()
            && !leaveRowidLayout())
            return failWrite("update");
        // Searched while the row still stands at its old place, so the index counts that row too;
        // it is corrected after the commit.
        auto at = lowerBound(newKey);
        if (!at)
            return failWrite("update");
        newIndex = *at;
    }

    std::string text = "UPDATE " + dataTable() + " SET ";
    std::vector<Value> binds;
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        // Numbers handed out by a counter stay as they are, whatever the caller passed. Skipped
        // fields get no parameter, so `binds` and not the field index gives the parameter numbers.
        if (m_schema.fields[i].type == FieldType::AutoIncrement)
            continue;
        text
            += (binds.empty() ? "" : ", ") + sql::quoteIdentifier(m_schema.fields[i].name) + " = ?";
        binds.push_back(stored[i]);
    }
    // A table with nothing but autoincrement fields has nothing to set, and an UPDATE without a
    // column would not be valid SQL.
    if (binds.empty()) {
        index = *oldIndex;
        return Write::Ok;
    }
    text += " WHERE _rowid_ = ?";
    auto update = statement(text);
    if (!update)
        return failWrite("update");
    for (size_t i = 0; i < binds.size(); ++i)
        update->bind(static_cast<int>(i + 1), binds[i]);
    update->bind(static_cast<int>(binds.size() + 1), Value(rowid));
    if (update->step() != sql::Statement::Step::Done)
        return failWrite("update");
    // In a RowidKey table the new key is the row's new rowid.
    const int64_t newRowid = moves && m_layout == format::Layout::RowidKey
        ? stored[m_keyFields.front()].integer()
        : rowid;
    if (!commitWrite(transaction)) {
        invalidate();
        return failWrite("commit");
    }
    keepLayout.dismiss();
    if (moves) {
        orderErase(*oldIndex);
        // The erase moved all later rows up by one. A row going from index 2 to a place found as 5
        // is therefore inserted at 4.
        if (newIndex > *oldIndex)
            --newIndex;
        orderInsert(newIndex, newRowid, 0);
        // The old key is kept under the old rowid, so that deletedKey can still tell where the row
        // used to stand.
        rememberDeleted(rowid, oldKey);
        if (newRowid != rowid)
            rememberMoved(rowid, newRowid);
        rowid = newRowid;
    }
    index = newIndex;
    ++m_generation;
    return Write::Ok;
}

// Deletes one row and returns in `index` the place it had, which the row after it now occupies.
// The order in memory changes only once the commit is through.
TableHandle::Write TableHandle::deleteRow(int64_t rowid, int64_t& index)
{
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    SortKey key;
    std::optional<int64_t> at;
    if (const Write found = findForWrite(rowid, "delete", key, at); found != Write::Ok)
        return found;
    if (const Write claimed = claimRecord(rowid); claimed != Write::Ok)
        return claimed;
    auto remove = statement("DELETE FROM " + dataTable() + " WHERE _rowid_ = ?");
    if (!remove)
        return failWrite("delete");
    remove->bind(1, Value(rowid));
    if (remove->step() != sql::Statement::Step::Done)
        return failWrite("delete");
    if (!commitWrite(transaction)) {
        invalidate();
        return failWrite("commit");
    }
    index = *at;
    orderErase(index);
    // The key read before the delete is kept, because it can no longer be read from the file.
    rememberDeleted(rowid, std::move(key));
    ++m_generation;
    return Write::Ok;
}

// Deletes the rows at the given indexes in one transaction. The indexes must be ascending and
// without duplicates, as the pass at the end meets them in order and the server count drops by
// their number.
TableHandle::Write TableHandle::deleteRows(const std::vector<int64_t>& indexes)
{
    if (indexes.empty())
        return Write::Ok;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    if (!refresh(true) || !ensureOrder())
        return m_busy ? Write::Busy : Write::Failed;
    // All indexes are turned into rowids before the first delete, so they all refer to the same
    // order. One index out of range ends the call with nothing deleted.
    std::vector<int64_t> rowids;
    for (const int64_t index : indexes) {
        if (index < 0 || index >= size()) {
            m_error = "no such row";
            return Write::Gone;
        }
        rowids.push_back(rowidAt(index));
        if (rowids.back() == NoRowid)
            return Write::Failed;
    }
    if (const Write free = checkRecordLocks(rowids); free != Write::Ok)
        return free;
    auto remove = statement("DELETE FROM " + dataTable() + " WHERE _rowid_ = ?");
    if (!remove)
        return failWrite("delete");
    for (const int64_t rowid : rowids) {
        remove->bind(1, Value(rowid));
        if (!stepOk(*remove))
            return failWrite("delete");
    }
    if (!commitWrite(transaction)) {
        invalidate();
        return failWrite("commit");
    }
    if (onServer()) {
        // The server keeps just a count here; the windows go out of use with the generation raised
        // next.
        m_serverCount -= static_cast<int64_t>(indexes.size());
        ++m_generation;
        return Write::Ok;
    }
    // The rows that stay, in order, in one pass.
    expandRun();
    const bool positioned = m_layout == format::Layout::PositionIndex;
    size_t kept = 0, next = 0;
    // Rows that stay are moved down over the gaps: rowids 10, 11, 12, 13 with indexes 1 and 3
    // become 10, 12. Erasing one by one would shift the rest of the list each time.
    for (size_t i = 0; i < m_rowids.size(); ++i) {
        if (next < indexes.size() && static_cast<int64_t>(i) == indexes[next]) {
            ++next;
            continue;
        }
        m_rowids[kept] = m_rowids[i];
        // Positions move along with their rowids, since both lists are read with the same index.
        if (positioned)
            m_positions[kept] = m_positions[i];
        ++kept;
    }
    m_rowids.resize(kept);
    if (positioned)
        m_positions.resize(kept);
    ++m_generation;
    return Write::Ok;
}

// Empties the table without loading its order, as no single row has to be found.
TableHandle::Write TableHandle::deleteAll()
{
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    if (!refresh(true))
        return m_busy ? Write::Busy : Write::Failed;
    if (const Write free = checkRecordLocks({}, true); free != Write::Ok)
        return free;
    if (!m_connection->exec("DELETE FROM " + dataTable()))
        return failWrite("empty");
    if (!commitWrite(transaction)) {
        invalidate();
        return failWrite("commit");
    }
    invalidate();
    // Where rowids give the order, an emptied table starts again as a run, which orderInsert can
    // extend without keeping a list.
    if (format::ordersByRowid(m_layout))
        m_run = RowidRun {};
    // Nothing is left to read, so the empty order is marked valid and the next ensureOrder returns
    // at once.
    m_orderValid = true;
    return Write::Ok;
}

} // namespace host::data
