// What made an answer: the working set, when it ran, the included fields with their
// filters, the join field pairs between their tables, the query text, and the chart
// chosen for it. The report carries it so that its pages, its exports and drill-down
// can say how the answer was computed and ask again for the rows behind a total.
#pragma once

#include "host/data/values/field.h"
#include "host/report/chart.h"

#include <optional>
#include <string>
#include <vector>

namespace host::report {

/// One included field: its table's catalogue name ("ARTIST.DB"), the field, the filter,
/// and the field's type where it is known (the filter is read in words by it).
struct AnswerField {
    std::string table;
    std::string field;
    std::string filter;
    data::FieldType type = data::FieldType::Alpha;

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
    /// How tables linked only through others were joined: "ARTIST.DB joined to TRACK.DB
    /// through ALBUM.DB".
    std::vector<std::string> joinPaths;
    /// For an empty answer, the condition or join that left no row ("No rows: Name = Rokc
    /// matches no row of GENRE.DB; ..."); empty when not known.
    std::string whyNoRows;
    std::string queryText;
    std::optional<ChartSpec> chart;
    /// The chart is the one the main form's selection keeps: a change to it is saved with
    /// the selection (not so for the chart of a drill-down's answer).
    bool selectionChart = false;
};

/// What an included field's filter makes of it in the answer.
enum class FieldRole {
    Group, // a column of its own values, which the summaries group by
    Summary, // "calc count", "calc sum, > 100": a total over each group
    Calculation, // "calc _a * _b": a column calculated from each row
};
FieldRole roleOf(const AnswerField& field);

/// The local time now, as AnswerContext::time gives it.
std::string timeNow();

} // namespace host::report
