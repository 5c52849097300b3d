// What made an answer: the working set, when it ran, the included fields with their
// filters, the join field pairs between their tables, the query text, and the chart
// chosen for it. The report carries it so that its pages, its exports and drill-down
// can say how the answer was computed and ask again for the rows behind a total.
#pragma once

#include "host/report/chart.h"

#include <optional>
#include <string>
#include <vector>

namespace host::report {

/// One included field: its table's catalogue name ("ARTIST.DB"), the field, the filter.
struct AnswerField {
    std::string table;
    std::string field;
    std::string filter;

    friend bool operator==(const AnswerField&, const AnswerField&) = default;
};

/// Two fields that hold the same values in the answer's rows.
struct AnswerJoin {
    std::string leftTable;
    std::string leftField;
    std::string rightTable;
    std::string rightField;
};

struct AnswerContext {
    std::string workingSet; // the working directory or database, as the user named it
    std::string time; // when the query ran, local time "yyyy-mm-dd hh:mm:ss"
    std::vector<AnswerField> fields;
    std::vector<AnswerJoin> joins;
    std::string queryText;
    std::optional<ChartSpec> chart;
    /// The chart is the one the main form's selection keeps: a change to it is saved with
    /// the selection (not so for the chart of a drill-down's answer).
    bool selectionChart = false;
};

/// The local time now, as AnswerContext::time gives it.
std::string timeNow();

} // namespace host::report
