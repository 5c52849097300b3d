// The rows of a table in table order, and the sort keys that place a row in it: by
// position in an unkeyed table, by key values in a keyed one. Where table order is rowid
// order, the rowids alone place the rows.
#include "host/data/file/table_format.h"
#include "host/data/file/table_handle.h"
#include "host/data/values/field_value.h"

#include <algorithm>

namespace host::data {

namespace {

// Upper limit on each of the two memories kept below, one of deleted rows' sort keys and one of
// moved rowids. Past it the oldest entry is dropped, so a lookup of a rowid that left long ago may
// find nothing.
constexpr size_t DeletedKeysKept = 1024;

// Rounds towards minus infinity, where C++ division rounds towards zero: -7 / 2 gives -3 with a
// remainder, and the differing signs take it down to -4. Both roundings in lowerBound rest on this
// for negative positions. b must not be zero.
int64_t floorDivide(int64_t a, int64_t b)
{
    const int64_t quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

} // namespace

// Tells whether the rowids form one unbroken run, which can then be held as two numbers. The
// result has three states: nullopt when a query failed, false when there are gaps, true when m_run
// has been set.
std::optional<bool> TableHandle::readRun()
{
    const std::string& data = dataTable();
    // Three statements that each take a descent or a count of the pages, not a read of
    // every row.
    int64_t numbers[3] = {0, 0, 0};
    const char* const selects[] = {"count(*)", "min(_rowid_)", "max(_rowid_)"};
    for (int i = 0; i < 3; ++i) {
        auto select = statement(std::string("SELECT ") + selects[i] + " FROM " + data);
        if (!select || select->step() != sql::Statement::Step::Row) {
            fail("read order");
            return std::nullopt;
        }
        numbers[i] = select->column(0).integer();
    }
    const auto [count, first, last] = numbers;
    // Rowids are unique, so the span equals the count exactly when none is missing: 5 to 8 with
    // four rows gives 8 - 5 + 1 = 4. Without row 6 the count is 3 and the rowids must be listed.
    if (count != 0 && last - first + 1 != count)
        return false;
    // An empty table has no minimum, so its run starts at 1 with no rows; orderInsert replaces
    // that start with the first real rowid.
    m_run = RowidRun {count ? first : 1, count};
    return true;
}

// Loads the order unless it is still valid. On a server that means only counting the rows;
// otherwise a run is tried first where the layout allows one, and the full list of rowids is the
// fallback.
bool TableHandle::ensureOrder()
{
    if (m_orderValid)
        return true;
    if (onServer()) {
        m_orderValid = countServerRows();
        return m_orderValid;
    }
    if (format::ordersByRowid(m_layout)) {
        const auto run = readRun();
        if (!run)
            return false;
        // The optional is known to be set here, so this tests the answer itself. On false, control
        // goes on to the full read below.
        if (*run) {
            m_rowids.clear();
            m_positions.clear();
            m_orderValid = true;
            return true;
        }
    }
    auto select = m_connection->prepare(
        "SELECT _rowid_, " + m_sortKeyColumns + " FROM " + dataTable() + " " + m_orderClause);
    if (!select) {
        fail("read order");
        return false;
    }
    const bool positioned = m_layout == format::Layout::PositionIndex;
    // The lists are built aside and moved into the members after the last row, so an error halfway
    // leaves the order in memory as it was.
    std::vector<int64_t> rowids, positions;
    while (true) {
        const auto step = select->step();
        if (step == sql::Statement::Step::Error) {
            fail("read order");
            return false;
        }
        if (step == sql::Statement::Step::Done)
            break;
        rowids.push_back(select->column(0).integer());
        if (positioned)
            positions.push_back(select->column(1).integer());
    }
    m_run.reset();
    m_rowids = std::move(rowids);
    m_positions = std::move(positions);
    m_orderValid = true;
    return true;
}

// Answers from memory alone and reads nothing: NoRowid means that the row isn't held, not that it
// doesn't exist.
int64_t TableHandle::heldRowidAt(int64_t index) const
{
    if (onServer()) {
        const WindowRow* row = heldWindowRow(index);
        return row ? row->rowid : NoRowid;
    }
    if (!m_orderValid || index < 0 || index >= size())
        return NoRowid;
    // A run works the rowid out instead of looking it up: with first = 40, index 3 is rowid 43.
    return m_run ? m_run->first + index : m_rowids[static_cast<size_t>(index)];
}

// Counts the rows that take up memory. A run adds nothing, because ensureOrder empties m_rowids
// when it sets one, and windows of an earlier generation are not counted.
int64_t TableHandle::rowsHeld() const
{
    if (!onServer())
        return static_cast<int64_t>(m_rowids.size());
    int64_t rows = 0;
    if (m_windowsGeneration == m_generation) {
        for (const Window& window : m_windows)
            rows += static_cast<int64_t>(window.rows.size());
    }
    return rows;
}

// Brings the order in memory in step with a row the file already has. index must lie between 0 and
// size(); position matters only in the PositionIndex layout.
void TableHandle::orderInsert(int64_t index, int64_t rowid, int64_t position)
{
    // A server's windows are of the generation that the write ends.
    if (onServer()) {
        ++m_serverCount;
        return;
    }
    // A run survives only growth at its ends. For 10, 11, 12, rowid 13 at index 3 or rowid 9 at
    // index 0 extends it; any other insert turns it into a list first.
    if (m_run) {
        RowidRun& run = *m_run;
        if (run.count == 0) {
            run = {rowid, 1};
            return;
        }
        if (index == run.count && rowid == run.first + run.count) {
            ++run.count;
            return;
        }
        if (index == 0 && rowid == run.first - 1) {
            --run.first;
            ++run.count;
            return;
        }
        expandRun();
    }
    m_rowids.insert(m_rowids.begin() + index, rowid);
    if (m_layout == format::Layout::PositionIndex)
        m_positions.insert(m_positions.begin() + index, position);
}

void TableHandle::orderErase(int64_t index)
{
    if (onServer()) {
        --m_serverCount;
        return;
    }
    if (m_run) {
        RowidRun& run = *m_run;
        // Dropping the first row moves the start up, dropping the last just shortens the run. A
        // run of one row takes the first case and ends with count 0.
        if (index == 0 || index == run.count - 1) {
            run.first += index == 0 ? 1 : 0;
            --run.count;
            return;
        }
        expandRun();
    }
    m_rowids.erase(m_rowids.begin() + index);
    if (m_layout == format::Layout::PositionIndex)
        m_positions.erase(m_positions.begin() + index);
}

// Writes the run out as a list so that single entries can be inserted or erased. It leaves
// m_positions alone, so a change to PositionIndex has to fill that separately, as leaveRowidLayout
// does.
void TableHandle::expandRun()
{
    if (!m_run)
        return;
    m_rowids.resize(static_cast<size_t>(m_run->count));
    for (int64_t i = 0; i < m_run->count; ++i)
        m_rowids[static_cast<size_t>(i)] = m_run->first + i;
    m_run.reset();
}

TableHandle::Read TableHandle::readSortKey(int64_t rowid, SortKey& key)
{
    if (const Read read = selectByRowid(*m_selectSortKey, rowid); read != Read::Found)
        return read;
    key = sortKeyFromColumns(*m_selectSortKey, 0);
    // selectByRowid leaves the statement standing on the row it found, so it is reset here, once
    // the key has been taken from its columns.
    m_selectSortKey->reset();
    return Read::Found;
}

// `first` is the column where the sort key starts, which lets a query put other columns before it.
// An unkeyed table yields just a position, a keyed one just key values.
SortKey TableHandle::sortKeyFromColumns(const sql::Statement& statement, int first) const
{
    SortKey key;
    if (!keyed()) {
        key.position = statement.column(first).integer();
        return key;
    }
    for (size_t i = 0; i < m_keyFields.size(); ++i)
        key.key.push_back(statement.column(first + static_cast<int>(i)));
    return key;
}

// Builds the key a row would have from its field values, in stored form so that it compares with
// keys read from the file. A missing value counts as blank, and one that can't be converted is
// used as it is.
SortKey TableHandle::sortKeyOf(const std::vector<Value>& values, int64_t position) const
{
    SortKey key;
    key.position = position;
    for (size_t field : m_keyFields) {
        const Value& value = field < values.size() ? values[field] : Value();
        key.key.push_back(toStored(m_schema.fields[field], value).value_or(value));
    }
    return key;
}

// Compares at most `prefix` key fields, so keys that agree on those count as equal even if later
// fields differ. Unkeyed tables ignore the prefix and compare positions.
int TableHandle::compare(const SortKey& a, const SortKey& b, size_t prefix) const
{
    if (!keyed())
        return a.position < b.position ? -1 : (a.position > b.position ? 1 : 0);
    const size_t n = std::min({prefix, a.key.size(), b.key.size()});
    for (size_t i = 0; i < n; ++i) {
        if (const int c = compareStored(a.key[i], b.key[i]); c != 0)
            return c;
    }
    return 0;
}

// Finds the index of the first row at or after the key, or strictly after it when `upper` is set.
// Among keys 2, 4, 4, 7, looking for 4 gives 1, or 3 with `upper`. The result is size() when no
// row qualifies, and nullopt when a read failed.
std::optional<int64_t> TableHandle::lowerBound(const SortKey& key, size_t prefix, bool upper)
{
    if (onServer())
        return serverLowerBound(key, prefix, upper);
    // Where table order is rowid order, the rowids in memory are the sort keys.
    std::optional<int64_t> rowidKey;
    if (m_layout == format::Layout::RowidOrder) {
        // The first rowid whose position is at (after) the key's.
        rowidKey = upper ? floorDivide(key.position, format::PositionStep) + 1
                         : -floorDivide(-key.position, format::PositionStep);
    } else if (m_layout == format::Layout::RowidKey && prefix > 0 && !key.key.empty()
        && key.key.front().kind() == Value::Kind::Integer) {
        rowidKey = key.key.front().integer() + (upper ? 1 : 0);
    }
    if (rowidKey) {
        // In a run the index is a subtraction, clamped because the key may lie outside: for rowids
        // 10 to 12, key 15 gives 5, cut to 3, the end.
        if (m_run)
            return std::clamp<int64_t>(*rowidKey - m_run->first, 0, m_run->count);
        return static_cast<int64_t>(
            std::lower_bound(m_rowids.begin(), m_rowids.end(), *rowidKey) - m_rowids.begin());
    }
    if (m_layout == format::Layout::PositionIndex) {
        auto it = upper ? std::upper_bound(m_positions.begin(), m_positions.end(), key.position)
                        : std::lower_bound(m_positions.begin(), m_positions.end(), key.position);
        return static_cast<int64_t>(it - m_positions.begin());
    }
    // Key values are not held in memory, so each step of this search reads one row from the file.
    // A row that can't be read ends the search with nullopt, since no half can then be ruled out.
    int64_t low = 0, high = size();
    SortKey probe;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (readSortKey(rowidAt(mid), probe) != Read::Found)
            return std::nullopt;
        const int c = compare(probe, key, prefix);
        if (c < 0 || (upper && c == 0))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Finds where a row stands in the order. Where rowids give the order, `key` is not used; elsewhere
// it must be the row's current sort key, as an outdated one leads to another place.
std::optional<int64_t> TableHandle::indexOf(int64_t rowid, const SortKey& key)
{
    std::optional<int64_t> index;
    if (format::ordersByRowid(m_layout)) {
        index = m_run
            ? std::clamp<int64_t>(rowid - m_run->first, 0, m_run->count)
            : static_cast<int64_t>(
                std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin());
    } else {
        index = lowerBound(key);
    }
    // The searches return a place even for a row that isn't there, so the rowid found at that
    // place has to match.
    if (!index || *index >= size() || rowidAt(*index) != rowid)
        return std::nullopt;
    return index;
}

std::optional<SortKey> TableHandle::deletedKey(int64_t rowid) const
{
    auto it = m_deleted.find(rowid);
    if (it == m_deleted.end())
        return std::nullopt;
    return it->second;
}

// Follows a row through its changes of rowid after generation `since`; nullopt means no such move
// is remembered.
std::optional<int64_t> TableHandle::movedTo(int64_t rowid, uint64_t since) const
{
    std::optional<int64_t> found;
    // A row may have moved more than once; a rowid given up may be taken again later.
    for (auto it = m_moved.find(rowid); it != m_moved.end() && it->second.generation > since;
         it = m_moved.find(rowid)) {
        found = rowid = it->second.to;
        // Raising `since` makes each step later than the one before, so the walk ends even in a
        // circle. With 5 to 9 at generation 11 and 9 to 5 at 12, a start at 5 goes to 9, back to
        // 5, and stops there because 11 is not after 12.
        since = it->second.generation;
    }
    return found;
}

void TableHandle::rememberMoved(int64_t from, int64_t to)
{
    // Called before the write raises m_generation, so the move is filed under the generation that
    // the write is about to start.
    m_moved[from] = Move {to, m_generation + 1};
    m_movedOrder.push_back(from);
    if (m_movedOrder.size() > DeletedKeysKept) {
        m_moved.erase(m_movedOrder.front());
        m_movedOrder.pop_front();
    }
}

void TableHandle::rememberDeleted(int64_t rowid, SortKey key)
{
    m_deleted[rowid] = std::move(key);
    m_deletedOrder.push_back(rowid);
    if (m_deletedOrder.size() > DeletedKeysKept) {
        m_deleted.erase(m_deletedOrder.front());
        m_deletedOrder.pop_front();
    }
}

// Builds the WHERE condition for the rows that follow `key`, appending to `binds` in the order of
// the question marks.
std::string TableHandle::afterCondition(const SortKey& key, std::vector<Value>& binds) const
{
    if (onServer()) {
        bool blanksFirst = false;
        return keyCondition(key, SIZE_MAX, false, false, binds, blanksFirst);
    }
    if (m_layout == format::Layout::RowidOrder) {
        // Rounding down keeps the comparison exact between rowids: if the step were 10, position
        // 25 would give rowid > 2, and row 3 at position 30 is indeed the first one after it.
        binds.push_back(Value(floorDivide(key.position, format::PositionStep)));
        return "_rowid_ > ?";
    }
    if (!keyed()) {
        binds.push_back(Value(key.position));
        return sql::quoteIdentifier(format::PositionColumn) + " > ?";
    }
    // (k1 > v1) OR (k1 IS v1 AND k2 > v2) OR ...; a blank sorts first, so "after blank"
    // is "not blank".
    std::string out = "(";
    for (size_t i = 0; i < m_keyFields.size(); ++i) {
        if (i)
            out += " OR ";
        out += "(";
        for (size_t j = 0; j < i; ++j) {
            // IS, unlike =, also matches NULL with NULL, so rows that share a blank in an earlier
            // key field stay together.
            out += sql::quoteIdentifier(m_schema.fields[m_keyFields[j]].name) + " IS ? AND ";
            binds.push_back(key.key[j]);
        }
        const std::string column = sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name);
        // This form has no question mark, so nothing may be bound for it. Key (3, blank) gives (k1
        // > ?) OR (k1 IS ? AND k2 IS NOT NULL), with 3 bound twice.
        if (key.key[i].isBlank()) {
            out += column + " IS NOT NULL";
        } else {
            out += column + " > ?";
            binds.push_back(key.key[i]);
        }
        out += ")";
    }
    out += ")";
    return out;
}

} // namespace host::data
