// Reading an answer row's group values and rewriting the selection for its rows.
#include "host/report/drill.h"

#include "host/base/text.h"

#include <algorithm>

namespace host::report {

bool isSummary(const AnswerField& field)
{
    return roleOf(field) == FieldRole::Summary;
}

bool hasSummaries(const std::vector<AnswerField>& fields)
{
    return std::any_of(fields.begin(), fields.end(), isSummary);
}

// For each field of the selection, the answer column that holds it. A group field chosen again
// shares the column of its first appearance; every other field takes the next one. Groups A, a
// summary, A again and B give 0, 1, 0, 2.
std::vector<std::size_t> answerColumns(const std::vector<AnswerField>& fields)
{
    std::vector<std::size_t> columns;
    std::size_t next = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::size_t column = next;
        if (roleOf(fields[i]) == FieldRole::Group) {
            for (std::size_t j = 0; j < i; ++j) {
                if (roleOf(fields[j]) == FieldRole::Group && fields[j].table == fields[i].table
                    && fields[j].field == fields[i].field) {
                    column = columns[j];
                    break;
                }
            }
        }
        // A shared column is lower than `next`, so equality means a new column was taken.
        if (column == next)
            ++next;
        columns.push_back(column);
    }
    return columns;
}

// One value per distinct group field, in selection order. A field whose column lies past the end
// of a short row is left out.
std::vector<GroupValue> groupValuesOf(
    const std::vector<AnswerField>& fields, const std::vector<data::Value>& row)
{
    const auto columns = answerColumns(fields);
    std::vector<GroupValue> values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (roleOf(fields[i]) != FieldRole::Group || columns[i] >= row.size())
            continue;
        const auto same = [&](const GroupValue& value) {
            return value.table == fields[i].table && value.field == fields[i].field;
        };
        if (std::none_of(values.begin(), values.end(), same))
            values.push_back({fields[i].table, fields[i].field, row[columns[i]]});
    }
    return values;
}

// Narrows the row's group values to those shown in the given answer columns. Columns of other
// fields match no group and add nothing.
std::vector<GroupValue> groupValuesOf(const std::vector<AnswerField>& fields,
    const std::vector<data::Value>& row, const std::vector<std::size_t>& columns)
{
    const auto all = answerColumns(fields);
    std::vector<GroupValue> values;
    for (const auto& value : groupValuesOf(fields, row)) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].table == value.table && fields[i].field == value.field
                && std::find(columns.begin(), columns.end(), all[i]) != columns.end()) {
                values.push_back(value);
                break;
            }
        }
    }
    return values;
}

// Works on copies, so the caller's selection keeps its filters. Group fields with a value get an
// equality filter in place of their own, those without one keep theirs, summaries lose theirs, and
// other fields pass through unchanged.
std::vector<AnswerField> drilledFields(
    const std::vector<AnswerField>& fields, const std::vector<GroupValue>& values)
{
    std::vector<AnswerField> drilled;
    for (AnswerField field : fields) {
        const FieldRole role = roleOf(field);
        if (role == FieldRole::Summary) {
            field.filter.clear();
        } else if (role == FieldRole::Group) {
            // No break here: when the same field is given twice, the last value wins.
            for (const auto& value : values) {
                if (value.table == field.table && value.field == field.field)
                    field.filter = equalityFilter(value.value);
            }
        }
        drilled.push_back(std::move(field));
    }
    return drilled;
}

// Turns FIELD=VALUE texts into group values, appended to `values`. It stops at the first text that
// doesn't fit, and those before it stay appended.
bool drillValuesNamed(const std::vector<AnswerField>& fields, const std::vector<std::string>& given,
    std::vector<GroupValue>& values, std::string& error)
{
    // A row of default values, long enough for every column, serves only to list the distinct
    // group fields; its values are not used.
    const auto groups = groupValuesOf(fields, std::vector<data::Value>(fields.size()));
    // Cuts from the last dot on, so "orders.db" gives "orders"; a name without a dot stays whole.
    const auto tableName
        = [](const std::string& table) { return table.substr(0, table.rfind('.')); };
    for (const auto& text : given) {
        // The first equals sign splits the text, so "Code=a=b" names Code with the value "a=b".
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            error = "\"" + text + "\" is no FIELD=VALUE";
            return false;
        }
        const std::string name = text.substr(0, equals);
        std::vector<const GroupValue*> matches;
        const auto collect = [&](auto fits) {
            for (const auto& group : groups) {
                if (fits(group))
                    matches.push_back(&group);
            }
        };
        // Three tries, each made only when the one before found nothing: the field name alone,
        // then table and field, then the table alone. Two groups with the same field name thus end
        // as ambiguous.
        collect([&](const GroupValue& group) { return host::equalsIgnoreCase(group.field, name); });
        if (matches.empty())
            collect([&](const GroupValue& group) {
                return host::equalsIgnoreCase(group.table + "." + group.field, name)
                    || host::equalsIgnoreCase(tableName(group.table) + "." + group.field, name);
            });
        if (matches.empty())
            collect([&](const GroupValue& group) {
                // A table name is enough when just one of its fields is a group.
                return host::equalsIgnoreCase(group.table, name)
                    || host::equalsIgnoreCase(tableName(group.table), name);
            });
        if (matches.size() != 1) {
            error = matches.empty() ? "the selection has no group field " + name
                                    : name + " names more than one group field: write TABLE.FIELD";
            return false;
        }
        values.push_back(
            {matches.front()->table, matches.front()->field, data::Value(text.substr(equals + 1))});
    }
    return true;
}

// The filter text that selects this value: the word blank for a blank one, else the displayed
// value in quotes. Quotes and backslashes inside get a backslash before them, so 5" becomes "5\""
// and the closing quote stays the last.
std::string equalityFilter(const data::Value& value)
{
    if (value.isBlank())
        return "blank";
    std::string filter = "\"";
    for (const char c : value.display()) {
        if (c == '"' || c == '\\')
            filter += '\\';
        filter += c;
    }
    return filter + "\"";
}

} // namespace host::report
