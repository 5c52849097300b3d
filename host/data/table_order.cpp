// The rows of a table in table order, and the sort keys that place a row in it: by
// position in an unkeyed table, by key values in a keyed one.
#include "host/data/internal/field_value.h"
#include "host/data/internal/table_format.h"
#include "host/data/internal/table_handle.h"

#include <algorithm>

namespace host::data {

namespace {

// How many deleted rows' keys are kept. Past this the oldest goes, and deletedKey then returns
// nothing for that row.
constexpr size_t DeletedKeysKept = 1024;

} // namespace

// Reads the whole order once and keeps it until m_orderValid is cleared. The lists are built in
// locals and moved in after the last row, so a read that fails halfway leaves the members as they
// were.
bool TableHandle::ensureOrder()
{
    if (m_orderValid)
        return true;
    auto select = m_connection->prepare(
        "SELECT _rowid_, " + m_sortKeyColumns + " FROM " + dataTable() + " " + m_orderClause);
    if (!select) {
        fail("read order");
        return false;
    }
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
        // Only an unkeyed table keeps its positions in memory, index for index with m_rowids; in a
        // keyed one lowerBound reads the keys from the table as it needs them.
        if (!keyed())
            positions.push_back(select->column(1).integer());
    }
    m_rowids = std::move(rowids);
    m_positions = std::move(positions);
    m_orderValid = true;
    return true;
}

// Leaves `key` untouched unless the row is found, and passes on whether it was gone or the read
// failed.
TableHandle::Read TableHandle::readSortKey(int64_t rowid, SortKey& key)
{
    if (const Read read = selectByRowid(*m_selectSortKey, rowid); read != Read::Found)
        return read;
    key = sortKeyFromColumns(*m_selectSortKey, 0);
    // The prepared statement is used again for the next row, so it is reset, but only after its
    // columns have been copied into `key`.
    m_selectSortKey->reset();
    return Read::Found;
}

// `first` is the column where the key starts: 0 when only the key was selected, 1 when _rowid_
// comes before it.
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

// Builds the key from a record's values instead of from a query. A field past the end of `values`
// counts as blank, and a value that has no stored form is used as it is.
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

// Compares at most `prefix` key fields and no more than the shorter key has, so a range prefix of
// one value equals every key that begins with it.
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

// The index of the first row not before `key`, or with `upper` of the first row after it. For keys
// 10, 20, 20, 30 and key 20 that is 1, and 3 with `upper`. The order must have been read.
std::optional<int64_t> TableHandle::lowerBound(const SortKey& key, size_t prefix, bool upper)
{
    if (!keyed()) {
        auto it = upper ? std::upper_bound(m_positions.begin(), m_positions.end(), key.position)
                        : std::lower_bound(m_positions.begin(), m_positions.end(), key.position);
        return static_cast<int64_t>(it - m_positions.begin());
    }
    int64_t low = 0, high = size();
    SortKey probe;
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        // Each probe reads one key from the table. A row that is gone or can't be read ends the
        // search without an answer, since the order list can no longer be relied on.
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

// Needs the row's own full key: the row at the lower bound must be this very row, else there is no
// answer.
std::optional<int64_t> TableHandle::indexOf(int64_t rowid, const SortKey& key)
{
    auto index = lowerBound(key);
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

void TableHandle::rememberDeleted(int64_t rowid, SortKey key)
{
    m_deleted[rowid] = std::move(key);
    m_deletedOrder.push_back(rowid);
    if (m_deletedOrder.size() > DeletedKeysKept) {
        m_deleted.erase(m_deletedOrder.front());
        m_deletedOrder.pop_front();
    }
}

// Appends its values to `binds` in the order of its placeholders, so the text must go right after
// the conditions already bound. Key (5, blank) on fields A and B gives (A > ?) OR (A IS ? AND B IS
// NOT NULL), with 5 bound twice.
std::string TableHandle::afterCondition(const SortKey& key, std::vector<Value>& binds) const
{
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
            // IS and not =, because in SQL a comparison with NULL by = is never true and blank key
            // fields would match nothing.
            out += sql::quoteIdentifier(m_schema.fields[m_keyFields[j]].name) + " IS ? AND ";
            binds.push_back(key.key[j]);
        }
        const std::string column = sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name);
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
