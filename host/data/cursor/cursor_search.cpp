// The searches of a cursor: exact values and ".."/"@" patterns, from the top or below the
// current row, within the range when one is set, as one SELECT in table order.
#include "host/data/cursor/cursor_state.h"
#include "host/data/values/field_value.h"

namespace host::data {

namespace {

bool isPattern(const Value& value)
{
    return value.kind() == Value::Kind::Text
        && (value.text().find("..") != std::string::npos
            || value.text().find('@') != std::string::npos);
}

/// ".." (any run) and "@" (one character) as an SQL LIKE pattern with '\' as escape.
std::string likePattern(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Dots count in pairs from the left: "a..b" becomes "a%b", while "..." becomes "%." with
        // the last dot literal. LIKE's own wildcards in the text are escaped, so "50%@" becomes
        // "50\%_".
        if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
            out += '%';
            ++i;
        } else if (c == '@') {
            out += '_';
        } else if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool TCursor::State::search(const std::vector<Criterion>& criteria, bool patterns, bool below)
{
    if (!handle)
        return fail("the cursor is not open");
    if (criteria.empty())
        return fail("nothing to search for");
    // A pending record is written first, so the search can find it; if it can't be written, the
    // search doesn't run.
    if (!post())
        return false;
    const auto& fields = handle->schema().fields;
    const sql::Dialect& dialect = handle->dialect();
    std::string where;
    std::vector<Value> binds;
    // Keeps the SQL text and the values in step: the value is stored first, so the placeholder's
    // number is its 1-based place in `binds`. The loop that binds the values later relies on this
    // numbering.
    const auto bind = [&](Value value) {
        binds.push_back(std::move(value));
        return handle->parameter(static_cast<int>(binds.size()));
    };
    // A value that is not blank is compared with "=", which every storage's indexes answer.
    const auto equalTo = [&](const std::string& column, const Value& stored) {
        // In SQL, "= NULL" is true for no row, so a blank value needs IS NULL and takes no
        // placeholder.
        return stored.isBlank() ? column + " IS NULL" : column + " = " + bind(stored);
    };
    for (const auto& criterion : criteria) {
        const auto field = fieldIndex(criterion.field);
        if (!field)
            return fail("no such field");
        const std::string column = sql::quoteIdentifier(fields[*field].name);
        where += where.empty() ? "" : " AND ";
        // With `patterns` set, a value without ".." or "@" still goes through toStored and the
        // exact comparison, and so do values that aren't text.
        if (patterns && isPattern(criterion.value)) {
            where += dialect
                         .likeWithoutCase(
                             column, bind(Value(likePattern(criterion.value.text()))), true)
                         .plain();

            continue;
        }
        auto stored = toStored(fields[*field], criterion.value);
        if (!stored)
            return false; // a value the field can't hold matches no row
        where += equalTo(column, *stored);
    }
    // The sync, the SELECT and the lookup of the found row's index all run inside this one scope.
    // The sync must come before the range and `below` conditions, since it may move the cursor to
    // another row.
    ReadScope scope(*handle);
    if (!syncIn(scope))
        return false;
    if (range) {
        const auto& key = handle->keyFields();
        // A range holds values for the leading key fields, so its i-th value belongs to the i-th
        // key field.
        for (size_t i = 0; i < range->size(); ++i)
            where += " AND " + equalTo(sql::quoteIdentifier(fields[key[i]].name), (*range)[i]);
    }
    // Starts after the current row's sort key, so the current row itself isn't found again.
    if (below) {
        if (!onRow())
            return false;
        auto key = currentSortKey();
        if (!key)
            return false;
        where += " AND " + handle->afterCondition(*key, binds);
    }
    // The table's order and LIMIT 1 make this the first match in table order. The sort key columns
    // start at column 1, after the rowid, and serve to find the row's index below.
    auto select = handle->statement("SELECT _rowid_, " + handle->sortKeyColumns() + " FROM "
        + handle->dataTable() + " WHERE " + where + " " + handle->orderClause() + " LIMIT 1");
    if (!select)
        return failFromHandle();
    for (size_t i = 0; i < binds.size(); ++i)
        (void)select->bind(static_cast<int>(i + 1), binds[i]);
    const auto step = select->step();
    if (step == sql::Statement::Step::Error)
        return fail(select->status());
    // No match isn't recorded as a failure: the status stays as it was, and the cursor stays on
    // the row where the sync left it.
    if (step == sql::Statement::Step::Done)
        return false;
    const int64_t found = select->column(0).integer();
    const auto at = handle->indexOf(found, handle->sortKeyFromColumns(*select, 1));
    if (!at)
        return fail(Status(StatusCode::Failed, "the table changed during the search"));
    return standAt(*at);
}

bool TCursor::locate(std::initializer_list<Criterion> criteria)
{
    return m_state->search(std::vector<Criterion>(criteria), false, false);
}

bool TCursor::locate(const std::vector<Criterion>& criteria)
{
    return m_state->search(criteria, false, false);
}

// Takes values for the first key fields, from one up to the whole key. With a key of three fields,
// two values find the first row that matches both.
bool TCursor::qLocate(const std::vector<Value>& keyValues)
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    const auto& key = s.handle->schema().key;
    if (key.empty() || keyValues.empty() || keyValues.size() > key.size())
        return s.fail("qLocate needs values for the leading key fields");
    std::vector<Criterion> criteria;
    for (size_t i = 0; i < keyValues.size(); ++i)
        criteria.push_back({FieldRef(key[i]), keyValues[i]});
    return s.search(criteria, false, false);
}

bool TCursor::locatePattern(const std::vector<Criterion>& criteria)
{
    return m_state->search(criteria, true, false);
}

// Starts below the current row, so repeated calls with the same criteria step through the matches;
// without a current row it returns false.
bool TCursor::locateNextPattern(const std::vector<Criterion>& criteria)
{
    return m_state->search(criteria, true, true);
}

} // namespace host::data
