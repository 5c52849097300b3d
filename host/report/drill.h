// Drill-down: the rows behind one row of an answer that has summaries, or behind a
// group of a grouped report. The same selection asks for them, with the row's group
// values as equality conditions and the summaries taken away.
#pragma once

#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/report/answer_context.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host::report {

class Report;

/// The value one included field (a group field) has in the row drilled into.
struct GroupValue {
    std::string table;
    std::string field;
    data::Value value;

    friend bool operator==(const GroupValue&, const GroupValue&) = default;
};

/// True when the field's filter asks for a summary ("calc count", "calc sum, > 100").
bool isSummary(const AnswerField& field);
bool hasSummaries(const std::vector<AnswerField>& fields);

/// The answer column (an index into the answer's fields) of each included field: a
/// field gives the next column, except one of a table and name given before without a
/// calc, which shares its column.
std::vector<std::size_t> answerColumns(const std::vector<AnswerField>& fields);

/// The group values of one answer row (its values in field order): every included
/// field that is no summary and no calculation, with its column's value.
std::vector<GroupValue> groupValuesOf(
    const std::vector<AnswerField>& fields, const std::vector<data::Value>& row);
/// The same for the answer columns `columns` only (a group of a grouped report).
std::vector<GroupValue> groupValuesOf(const std::vector<AnswerField>& fields,
    const std::vector<data::Value>& row, const std::vector<std::size_t>& columns);

/// The same fields with every summary's filter taken away (its field stays, so that
/// its values show) and the filter of each field in `values` the equality with its value.
std::vector<AnswerField> drilledFields(
    const std::vector<AnswerField>& fields, const std::vector<GroupValue>& values);

/// The group values that "FIELD=VALUE" texts name: FIELD is a group field's name, or
/// TABLE.FIELD, or a table's name (with or without its extension) that has one group
/// field; all without case. False, with the reason, for a name that fits no group field
/// or more than one.
bool drillValuesNamed(const std::vector<AnswerField>& fields, const std::vector<std::string>& given,
    std::vector<GroupValue>& values, std::string& error);

/// A filter that holds for `value` only: the value in double quotes (quotes and
/// backslashes escaped), "blank" for a blank one.
std::string equalityFilter(const data::Value& value);

/// Runs the query of a drilled selection and gives the report on its answer; the host
/// that composes queries (the main form) offers it to the report window.
class AnswerDrill {
public:
    virtual ~AnswerDrill() = default;
    /// Fills `report` (loaded, its frame on the drilled answer, its answer context set).
    /// False, with the reason, when the query can't be composed or run.
    virtual bool drill(const AnswerContext& answer, const std::vector<GroupValue>& values,
        Report& report, std::string& error)
        = 0;
};

} // namespace host::report
