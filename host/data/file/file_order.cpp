// A table file's rows in table order, held in memory: a run of rowids where table order is
// rowid order and the rowids run without a gap (an answer), else the rowids (and an
// unkeyed table's positions) in order; places found in them, and rows read in blocks.
#include "host/data/file/file_table.h"
#include "host/data/values/field_value.h"

#include <algorithm>

namespace host::data {

namespace {

// Keeps the table's order as either a run, which is a first rowid and a count, or a list of rowids
// with positions beside it for PositionIndex tables. ensureOrder() fills one of the two, and
// lookups, edits and block reads then work on it without checking that it is there. Edits keep a
// run while it stays gapless and otherwise turn it into a list through expandRun(). Lookups
// compute places from rowids or held positions where they can, and read rows only for other keys.
// readRowAt() serves rows from one cached block, which readBlock() refills.
int64_t floorDivide(int64_t a, int64_t b)
{
    const int64_t quotient = a / b;
    // C++ division rounds toward zero, so a negative inexact quotient is one too high: -7 / 2
    // gives -3, and the floor is -4.
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

} // namespace

StatusOr<bool> FileTable::readRun()
{
    // Three statements that each take a descent or a count of the pages, not a read of
    // every row.
    int64_t numbers[3] = {0, 0, 0};
    const char* const selects[] = {"count(*)", "min(_rowid_)", "max(_rowid_)"};
    for (int i = 0; i < 3; ++i) {
        auto select = statement(std::string("SELECT ") + selects[i] + " FROM " + dataTable());
        if (!select)
            return m_status;
        // An aggregate gives one row even for an empty table, so anything else is an error.
        if (select->step() != sql::Statement::Step::Row)
            return select->status().within("read order");
        numbers[i] = select->column(0).integer();
    }
    const auto [count, first, last] = numbers;
    // Rowids are unique, so they have no gap exactly when their span equals their count: 3, 4, 5
    // span 3 and pass, while 3, 4, 6 span 4 for 3 rows and need a list. An empty table has no min
    // or max and counts as an empty run.
    if (count != 0 && last - first + 1 != count)
        return false;
    m_run = RowidRun {count ? first : 1, count};
    return true;
}

// Tries the cheap run first and falls back to reading every rowid in table order. Does nothing
// while the order in memory is still valid.
Status FileTable::ensureOrder()
{
    if (m_orderValid)
        return {};
    if (format::ordersByRowid(m_layout)) {
        const auto run = readRun();
        if (!run.ok())
            return run.status();
        if (*run) {
            m_rowids.clear();
            m_positions.clear();
            m_orderValid = true;
            return {};
        }
    }
    auto select = connection().prepare(
        "SELECT _rowid_, " + m_sortKeyColumns + " FROM " + dataTable() + " " + m_orderClause);
    if (!select.ok())
        return select.status().within("read order");
    const bool positioned = m_layout == format::Layout::PositionIndex;
    // Filled apart from the members, so a read that fails halfway leaves no partial order behind.
    std::vector<int64_t> rowids, positions;
    while (true) {
        const auto step = (*select)->step();
        if (step == sql::Statement::Step::Error)
            return (*select)->status().within("read order");
        if (step == sql::Statement::Step::Done)
            break;
        rowids.push_back((*select)->column(0).integer());
        // For this layout the sort key is the position column alone, hence column 1.
        if (positioned)
            positions.push_back((*select)->column(1).integer());
    }
    // size() and rowidAt() prefer a run over the list, so none may remain beside it.
    m_run.reset();
    m_rowids = std::move(rowids);
    m_positions = std::move(positions);
    m_orderValid = true;
    return {};
}

// Unlike rowidAt(), accepts any index and an order not yet read, answering NoRowid for both.
int64_t FileTable::heldRowidAt(int64_t index) const
{
    if (!m_orderValid || index < 0 || index >= size())
        return NoRowid;
    return m_run ? m_run->first + index : m_rowids[static_cast<size_t>(index)];
}

// The index must be the row's place in table order. A run of 5 to 7 grows with rowid 8 at index 3
// or rowid 4 at index 0; rowid 10 at index 3 makes it the list 5, 6, 7, 10.
void FileTable::orderInsert(int64_t index, int64_t rowid, int64_t position)
{
    if (m_run) {
        RowidRun& run = *m_run;
        // An empty run has no rowid to adjoin, so it can start anywhere.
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

void FileTable::orderErase(int64_t index)
{
    if (m_run) {
        RowidRun& run = *m_run;
        // Losing an end leaves a run: 5 to 7 without index 0 is 6 to 7. Losing index 1 leaves 5
        // and 7, which needs a list.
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

// The indexes must be ascending and without duplicates: one that is out of turn is never matched,
// and those after it would stay too.
void FileTable::orderEraseMany(const std::vector<int64_t>& indexes)
{
    // The rows that stay, in order, in one pass.
    expandRun();
    const bool positioned = m_layout == format::Layout::PositionIndex;
    size_t kept = 0, next = 0;
    for (size_t i = 0; i < m_rowids.size(); ++i) {
        if (next < indexes.size() && static_cast<int64_t>(i) == indexes[next]) {
            ++next;
            continue;
        }
        // kept never passes i, so no row is overwritten before it is read. Erasing indexes 1 and 2
        // from 5, 6, 7, 8 moves 8 to slot 1 and keeps two.
        m_rowids[kept] = m_rowids[i];
        if (positioned)
            m_positions[kept] = m_positions[i];
        ++kept;
    }
    m_rowids.resize(kept);
    if (positioned)
        m_positions.resize(kept);
}

void FileTable::orderClear()
{
    invalidate();
    // An empty run lets later appends stay a run instead of building a list.
    if (format::ordersByRowid(m_layout))
        m_run = RowidRun {};
    // Set after invalidate(), since an empty order is fully known and needs no read.
    m_orderValid = true;
}

// The moves must leave the positions ascending, because lowerBound() searches them by halves.
void FileTable::positionsMoved(const std::vector<std::pair<int64_t, int64_t>>& moves)
{
    for (const auto& [movedIndex, newPosition] : moves)
        m_positions[static_cast<size_t>(movedIndex)] = newPosition;
}

void FileTable::expandRun()
{
    if (!m_run)
        return;
    m_rowids.resize(static_cast<size_t>(m_run->count));
    for (int64_t i = 0; i < m_run->count; ++i)
        m_rowids[static_cast<size_t>(i)] = m_run->first + i;
    // Dropped last, as the loop still reads it.
    m_run.reset();
}

// Finds the first index whose key is not before the given one, or with upper the first one after
// it. The answer is size() when there is none, and nullopt when a row needed for comparison can't
// be read.
std::optional<int64_t> FileTable::lowerBound(const SortKey& key, size_t prefix, bool upper)
{
    // Where table order is rowid order, the rowids in memory are the sort keys.
    std::optional<int64_t> rowidKey;
    // Positions here are rowid times PositionStep. If the step were 10, position 25 would give
    // rowid 3 either way, while 30 would give 3, or 4 with upper.
    if (m_layout == format::Layout::RowidOrder) {
        // The first rowid whose position is at (after) the key's.
        rowidKey = upper ? floorDivide(key.position, PositionStep) + 1
                         : -floorDivide(-key.position, PositionStep);
    } else if (m_layout == format::Layout::RowidKey && prefix > 0 && !key.key.empty()
        && key.key.front().kind() == Value::Kind::Integer) {
        // The rowid is the key itself, so the first one after key 7 is at least 8. A blank or
        // non-integer key goes on to the search that reads rows.
        rowidKey = key.key.front().integer() + (upper ? 1 : 0);
    }
    if (rowidKey) {
        // In a run of 5 to 7, rowid 7 is at index 2, and anything above 7 clamps to 3, the end.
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
    // Rows before low are known to sort before the answer, and rows from high on are not. Each
    // step reads one row, about ten for a thousand rows.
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

std::optional<int64_t> FileTable::indexOf(int64_t rowid, const SortKey& key)
{
    if (!format::ordersByRowid(m_layout))
        return TableHandle::indexOf(rowid, key);
    const int64_t index = m_run
        ? std::clamp<int64_t>(rowid - m_run->first, 0, m_run->count)
        : static_cast<int64_t>(
            std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin());
    // The search gives a place even for an absent rowid. In a run of 5 to 7, rowid 2 clamps to
    // index 0, which holds 5, and rowid 9 clamps to the end.
    if (index >= size() || rowidAt(index) != rowid)
        return std::nullopt;
    return index;
}

// Appends its values to binds and numbers each mark by the new size, so values already there keep
// their numbers.
std::string FileTable::afterCondition(const SortKey& key, std::vector<Value>& binds) const
{
    if (m_layout == format::Layout::RowidOrder) {
        binds.push_back(Value(floorDivide(key.position, PositionStep)));
        return "_rowid_ > ?" + std::to_string(binds.size());
    }
    if (!keyed()) {
        binds.push_back(Value(key.position));
        return sql::quoteIdentifier(format::PositionColumn) + " > ?" + std::to_string(binds.size());
    }
    // (k1 > v1) OR (k1 IS v1 AND k2 > v2) OR ...; a blank sorts first, so "after blank"
    // is "not blank".
    const auto& fields = schema().fields;
    const auto& keyFields = this->keyFields();
    std::string out = "(";
    // For the key (3, blank) and empty binds this gives ((k1 > ?1) OR (k1 IS ?2 AND k2 IS NOT
    // NULL)), with 3 bound twice.
    for (size_t i = 0; i < keyFields.size(); ++i) {
        if (i)
            out += " OR ";
        out += "(";
        for (size_t j = 0; j < i; ++j) {
            binds.push_back(key.key[j]);
            // IS matches a blank with a blank, which = would not.
            out += sql::quoteIdentifier(fields[keyFields[j]].name) + " IS ?"
                + std::to_string(binds.size()) + " AND ";
        }
        const std::string column = sql::quoteIdentifier(fields[keyFields[i]].name);
        if (key.key[i].isBlank()) {
            out += column + " IS NOT NULL";
        } else {
            binds.push_back(key.key[i]);
            out += column + " > ?" + std::to_string(binds.size());
        }
        out += ")";
    }
    out += ")";
    return out;
}

// Fills the block with the rows from start up to, but not including, end, which must lie within
// the order.
bool FileTable::readBlock(int64_t start, int64_t end)
{
    // Where table order is rowid order, the rows of the block are the rows of a range
    // of rowids; other blocks are read by their rowids.
    const bool range = format::ordersByRowid(m_layout);
    sql::Statement& select = range ? *m_selectRange : *m_selectBlock;
    if (range) {
        (void)select.bind(1, Value(rowidAt(start)));
        (void)select.bind(2, Value(rowidAt(end - 1)));
    } else {
        for (int64_t i = start; i < end; ++i)
            (void)select.bind(static_cast<int>(i - start + 1), Value(rowidAt(i)));
    }
    // The place of a row read in the block; nullopt for one that is not in it.
    const auto slotOf = [&](int64_t rowid) -> std::optional<size_t> {
        // The statement's bounds keep the rowid inside the block, and a run has no gaps, so the
        // distance is the slot.
        if (m_run)
            return static_cast<size_t>(rowid - rowidAt(start));
        const auto first = m_rowids.begin() + start, last = m_rowids.begin() + end;
        if (range) {
            const auto it = std::lower_bound(first, last, rowid);
            if (it == last || *it != rowid)
                return std::nullopt;
            return static_cast<size_t>(it - first);
        }
        // These rowids follow the key or the position, not their own order, so only a plain search
        // finds one.
        const auto it = std::find(first, last, rowid);
        if (it == last)
            return std::nullopt;
        return static_cast<size_t>(it - first);
    };
    // Zero stands for no block while the slots are refilled; the real generation is set only after
    // the last row.
    m_blockGeneration = 0;
    // A slot whose row doesn't come back keeps NoRowid, which readRowAt() reports as Gone.
    m_blockRowids.assign(static_cast<size_t>(end - start), NoRowid);
    m_blockValues.resize(static_cast<size_t>(end - start));
    const auto& fields = schema().fields;
    while (true) {
        const auto step = select.step();
        if (step == sql::Statement::Step::Error) {
            fail(select.status(), "read row");
            select.reset();
            return false;
        }
        if (step == sql::Statement::Step::Done)
            break;
        const int64_t rowid = select.column(0).integer();
        const auto at = slotOf(rowid);
        if (!at)
            continue; // committed elsewhere since the order was read
        m_blockRowids[*at] = rowid;
        auto& row = m_blockValues[*at];
        row.resize(fields.size());
        for (size_t i = 0; i < fields.size(); ++i)
            row[i] = fromStored(fields[i], select.column(static_cast<int>(i + 1)));
    }
    select.reset();
    m_blockStart = start;
    m_blockGeneration = m_generation;
    return true;
}

// The index must be within the order. With take, the values are moved out of the block instead of
// copied.
TableHandle::Read FileTable::readRowAt(int64_t index, std::vector<Value>& values, bool take)
{
    const int64_t rowid = rowidAt(index);
    const auto inBlock = [&]() {
        const int64_t offset = index - m_blockStart;
        // The slot must also hold the rowid that is at this index now, which rules out rows
        // missing or already taken.
        return m_blockGeneration == m_generation && offset >= 0
            && offset < static_cast<int64_t>(m_blockRowids.size())
            && m_blockRowids[static_cast<size_t>(offset)] == rowid;
    };
    if (!inBlock()) {
        // Walking backwards reads the block that ends here, else the one that starts here.
        const int64_t rows = format::ordersByRowid(m_layout) ? RangeBlockRows : BlockRows;
        int64_t start = index;
        // With 256 rows and a block starting at 500, asking for 499 reads 244 to 499, so the next
        // steps back need no statement.
        if (m_blockGeneration == m_generation && index + 1 == m_blockStart)
            start = std::max<int64_t>(0, index - rows + 1);
        if (!readBlock(start, std::min(size(), start + rows)))
            return Read::Failed;
        if (!inBlock())
            return Read::Gone;
    }
    const auto offset = static_cast<size_t>(index - m_blockStart);
    if (!take) {
        values = m_blockValues[offset];
        return Read::Found;
    }
    // The caller's old row goes into the block, where the next read reuses its room.
    values.swap(m_blockValues[offset]);
    m_blockRowids[offset] = NoRowid; // read again when asked for again
    return Read::Found;
}

} // namespace host::data
