// The order of a server's table, read in windows of consecutive rows as cursors reach
// them: the next or the previous window from the edge key of one held (keyset), a far
// one by its offset, and places by a count of the rows before a key. A few windows are
// held, for one generation of the table.
#include "host/data/server/server_table.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <utility>

namespace host::data {

std::string ServerTable::windowColumns() const
{
    // Every column in the order the table has them (its fields, the rowid, the position),
    // so that the server hands its rows on as they are: a far window's offset skips half
    // a million rows 30% sooner than when each of them is made over into other columns.
    return m_fieldColumns + ", _rowid_, " + sql::quoteIdentifier(PositionColumn);
}

ServerTable::WindowRow ServerTable::windowRowFrom(const sql::Statement& select) const
{
    WindowRow row;
    const auto& fields = schema().fields;
    const int rowid = static_cast<int>(fields.size());
    row.rowid = select.column(rowid).integer();
    // A keyed row's sort key is among its fields; an unkeyed row's is its position.
    if (!keyed())
        row.key.position = select.column(rowid + 1).integer();
    for (size_t field : keyFields())
        row.key.key.push_back(select.column(static_cast<int>(field)));
    row.values.resize(fields.size());
    for (size_t i = 0; i < row.values.size(); ++i)
        row.values[i] = fromStored(fields[i], select.column(static_cast<int>(i)));
    return row;
}

std::string ServerTable::keyCondition(const SortKey& key, size_t prefix, bool before,
    bool inclusive, std::vector<Value>& binds, bool& blanksFirst) const
{
    blanksFirst = false;
    const auto bind = [&](const Value& value) {
        binds.push_back(value);
        return parameter(static_cast<int>(binds.size()));
    };
    if (!keyed())
        return m_sortKeyColumns + (before ? " <" : " >") + (inclusive ? "= " : " ")
            + bind(Value(key.position));
    const size_t n = std::min({prefix, key.key.size(), keyFields().size()});
    if (n == 0)
        return inclusive ? "TRUE" : "FALSE";
    // Blanks sort first and equal each other. Field by field: sorting strictly before
    // (after) the key's value, or equal to it and the next fields deciding.
    const auto& fields = schema().fields;
    std::string out;
    const std::string lead = sql::quoteIdentifier(fields[keyFields()[0]].name);
    if (!key.key[0].isBlank()) {
        // The bound on the first field that lets the server start from the key.
        out = lead + (before ? " <= " : " >= ") + bind(key.key[0]) + " AND ";
        blanksFirst = before;
    }
    size_t open = 0;
    for (size_t i = 0; i < n; ++i) {
        const std::string column = sql::quoteIdentifier(fields[keyFields()[i]].name);
        const Value& value = key.key[i];
        const bool blank = value.isBlank();
        std::string strict;
        if (before)
            strict = blank ? "FALSE"
                           : "(" + column + " IS NULL OR " + column + " < " + bind(value) + ")";
        else
            strict = blank ? column + " IS NOT NULL" : column + " > " + bind(value);
        if (i + 1 == n && !inclusive) {
            out += strict;
            break;
        }
        out += "(" + strict + " OR ";
        const std::string equal = blank ? column + " IS NULL" : column + " = " + bind(value);
        if (i + 1 == n) {
            out += equal + ")";
            break;
        }
        out += "(" + equal + " AND ";
        open += 2;
    }
    out.append(open, ')');
    return out;
}

const ServerTable::WindowRow* ServerTable::heldWindowRow(int64_t index) const
{
    if (m_windowsGeneration != m_generation)
        return nullptr;
    for (const Window& window : m_windows) {
        const int64_t offset = index - window.first;
        if (offset >= 0 && offset < static_cast<int64_t>(window.rows.size()))
            return &window.rows[static_cast<size_t>(offset)];
    }
    return nullptr;
}

ServerTable::WindowRow* ServerTable::heldWindowRow(int64_t index)
{
    return const_cast<WindowRow*>(std::as_const(*this).heldWindowRow(index));
}

ServerTable::WindowRow* ServerTable::windowRow(int64_t index, bool& failed)
{
    failed = false;
    if (WindowRow* row = heldWindowRow(index))
        return row;
    if (index < 0 || (m_orderValid && index >= m_count)) {
        m_status = Status(StatusCode::Gone, "the row no longer exists");
        return nullptr;
    }
    if (!readWindow(index)) {
        failed = true;
        return nullptr;
    }
    WindowRow* row = heldWindowRow(index);
    if (!row)
        m_status = Status(StatusCode::Gone, "the row no longer exists");
    return row;
}

int64_t ServerTable::rowidAt(int64_t index)
{
    bool failed = false;
    const WindowRow* row = windowRow(index, failed);
    return row ? row->rowid : NoRowid;
}

std::optional<int64_t> ServerTable::positionAt(int64_t index)
{
    bool failed = false;
    const WindowRow* row = windowRow(index, failed);
    if (!row)
        return std::nullopt;
    return row->key.position;
}

ServerTable::Read ServerTable::readRowAt(int64_t index, std::vector<Value>& values, bool take)
{
    bool failed = false;
    WindowRow* row = windowRow(index, failed);
    if (!row)
        return failed ? Read::Failed : Read::Gone;
    if (row->taken)
        return readRow(row->rowid, values);
    if (!take) {
        values = row->values;
        return Read::Found;
    }
    values.swap(row->values);
    row->taken = true;
    return Read::Found;
}

bool ServerTable::readWindow(int64_t index)
{
    startWindows();
    const std::string select = "SELECT " + windowColumns() + " FROM " + dataTable();
    const std::string limit = " LIMIT " + std::to_string(WindowRows);
    std::string text;
    std::vector<Value> binds;
    bool backwards = false;
    bool blanksFirst = false;
    // Beside a window held: the rows after its last row, or those before its first.
    for (const Window& window : m_windows) {
        if (window.rows.empty())
            continue;
        if (window.first + static_cast<int64_t>(window.rows.size()) == index) {
            text = select + " WHERE "
                + keyCondition(window.rows.back().key, SIZE_MAX, false, false, binds, blanksFirst)
                + " " + m_orderClause + limit;
            break;
        }
        if (window.first == index + 1) {
            const std::string before
                = keyCondition(window.rows.front().key, SIZE_MAX, true, false, binds, blanksFirst);
            text = select + " WHERE " + before + " " + m_descendingClause + limit;
            backwards = true;
            break;
        }
    }
    // From a place lowerBound counted.
    if (text.empty()) {
        for (const Anchor& anchor : m_anchors) {
            if (anchor.index == index) {
                text = select + " WHERE "
                    + keyCondition(
                        anchor.key, anchor.prefix, false, !anchor.upper, binds, blanksFirst)
                    + " " + m_orderClause + limit;
                break;
            }
        }
    }
    if (blanksFirst) {
        // The rows blank in the first key field come before all others.
        const std::string lead = sql::quoteIdentifier(schema().fields[keyFields()[0]].name);
        text = "SELECT * FROM ((" + text + ") UNION ALL (" + select + " WHERE " + lead + " IS NULL "
            + m_descendingClause + limit + ")) AS w " + m_descendingClause + limit;
    }
    // The last rows, or the rows from the index on.
    int64_t at = index;
    if (text.empty() && m_orderValid && index >= m_count - WindowRows) {
        text = select + " " + m_descendingClause + limit;
        backwards = true;
        at = m_count - 1;
    } else if (text.empty()) {
        binds.push_back(Value(index));
        text = select + " " + m_orderClause + limit + " OFFSET "
            + parameter(static_cast<int>(binds.size()));
    }
    auto statement = this->statement(text);
    if (!statement)
        return false;
    for (size_t i = 0; i < binds.size(); ++i)
        (void)statement->bind(static_cast<int>(i + 1), binds[i]);
    return fetchWindow(*statement, at, backwards);
}

bool ServerTable::fetchWindow(sql::Statement& select, int64_t at, bool backwards)
{
    Window window;
    while (true) {
        const auto step = select.step();
        if (step == sql::Statement::Step::Error)
            return fail(select.status(), "read rows");
        if (step == sql::Statement::Step::Done)
            break;
        window.rows.push_back(windowRowFrom(select));
    }
    if (window.rows.empty())
        return true; // no rows there (any more)
    if (backwards) {
        std::reverse(window.rows.begin(), window.rows.end());
        // More rows before than the count left room for: the table changed meanwhile,
        // and the rows nearest the index are the ones that count.
        const auto room = static_cast<size_t>(std::max<int64_t>(0, at + 1));
        if (window.rows.size() > room)
            window.rows.erase(window.rows.begin(),
                window.rows.begin() + static_cast<std::ptrdiff_t>(window.rows.size() - room));
        at -= static_cast<int64_t>(window.rows.size()) - 1;
    }
    window.first = at;
    window.fetched = ++m_windowsFetched;
    const int64_t end = window.first + static_cast<int64_t>(window.rows.size());
    std::erase_if(m_windows, [&](const Window& held) {
        return held.first < end
            && window.first < held.first + static_cast<int64_t>(held.rows.size());
    });
    if (m_windows.size() >= WindowsKept) {
        m_windows.erase(std::min_element(m_windows.begin(), m_windows.end(),
            [](const Window& a, const Window& b) { return a.fetched < b.fetched; }));
    }
    m_windows.push_back(std::move(window));
    return true;
}

void ServerTable::startWindows()
{
    if (m_windowsGeneration == m_generation)
        return;
    m_windows.clear();
    m_anchors.clear();
    m_windowsGeneration = m_generation;
}

std::optional<int64_t> ServerTable::lowerBound(const SortKey& key, size_t prefix, bool upper)
{
    startWindows();
    // Inside a window held, the window has the answer.
    for (const Window& window : m_windows) {
        const auto after = [&](const WindowRow& row) {
            const int c = compare(row.key, key, prefix);
            return c > 0 || (!upper && c == 0);
        };
        const auto it = std::find_if(window.rows.begin(), window.rows.end(), after);
        if (it != window.rows.begin() && it != window.rows.end())
            return window.first + (it - window.rows.begin());
    }
    std::vector<Value> binds;
    bool blanksFirst = false;
    const std::string before = keyCondition(key, prefix, true, upper, binds, blanksFirst);
    std::string text = "SELECT count(*) FROM " + dataTable() + " WHERE " + before;
    if (blanksFirst) {
        text = "SELECT (" + text + ") + (SELECT count(*) FROM " + dataTable() + " WHERE "
            + sql::quoteIdentifier(schema().fields[keyFields()[0]].name) + " IS NULL)";
    }
    auto count = statement(text);
    if (!count)
        return std::nullopt;
    for (size_t i = 0; i < binds.size(); ++i)
        (void)count->bind(static_cast<int>(i + 1), binds[i]);
    if (count->step() != sql::Statement::Step::Row) {
        fail(count->status(), "read order");
        return std::nullopt;
    }
    const int64_t index = count->column(0).integer();
    m_anchors.push_front(Anchor {index, key, prefix, upper});
    if (m_anchors.size() > AnchorsKept)
        m_anchors.pop_back();
    return index;
}

int64_t ServerTable::heldRowidAt(int64_t index) const
{
    const WindowRow* row = heldWindowRow(index);
    return row ? row->rowid : NoRowid;
}

int64_t ServerTable::rowsHeld() const
{
    int64_t rows = 0;
    if (m_windowsGeneration == m_generation) {
        for (const Window& window : m_windows)
            rows += static_cast<int64_t>(window.rows.size());
    }
    return rows;
}

std::string ServerTable::afterCondition(const SortKey& key, std::vector<Value>& binds) const
{
    bool blanksFirst = false;
    return keyCondition(key, SIZE_MAX, false, false, binds, blanksFirst);
}

} // namespace host::data
