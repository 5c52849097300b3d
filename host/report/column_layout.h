// The columns of a report's table frame: how wide each one is, which columns each page
// across holds, and how many lines a row and the header take. Widths come from the header
// and the values of a sample of the rows, measured in the report's font, so that they
// stay the same on every page. Dates, times, logicals and numbers keep their whole width;
// text wider than its share wraps. When the columns need more than the page's width the
// page turns; when they need more than that, further pages across hold the rest, each
// starting with the repeated column.
#pragma once

#include "host/data/values/field.h"
#include "host/report/text_measure.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host::report {

/// Blank room at either side of a cell's text, in twips.
inline constexpr int CellPadding = 80;
/// Lines a cell may take before its text ends in an ellipsis.
inline constexpr int MaxCellLines = 3;

/// How a column's values stand in their cells.
enum class CellKind {
    Text, // left aligned, wraps
    Number, // right aligned, never cut
    Fixed, // dates, times, timestamps, logicals: left aligned, never cut
};
CellKind cellKind(data::FieldType type);

/// The columns of one page across, left to right.
struct ColumnBand {
    std::vector<std::size_t> fields; // indexes into the table's fields
    std::vector<int> widths; // twips, the padding included
    int width() const;
};

struct ColumnLayout {
    bool landscape = false; // the page is turned
    std::vector<ColumnBand> bands; // pages across; one when every column fits
    int rowLines = 1; // lines the tallest row of the sample takes
    int headerLines = 1; // lines the header band takes
};

/// The width of the page's body as the layout gives it, and turned.
struct BodyWidths {
    int upright = 0;
    int turned = 0;
};

/// Lays out the columns of `fields` from their names and the display texts of `sample`
/// (rows in field order). `repeated` is the field that every page across begins with when
/// the columns need more than one.
ColumnLayout layoutColumns(const std::vector<data::FieldDef>& fields,
    const std::vector<std::vector<std::string>>& sample, const TextMeasure& measure,
    BodyWidths body, std::size_t repeated);

/// Lines that `row` (display texts in field order) takes in `layout`, on every page
/// across: its tallest text cell's, at most MaxCellLines.
int linesOfRow(const ColumnLayout& layout, const std::vector<data::FieldDef>& fields,
    const std::vector<std::string>& row, const TextMeasure& measure);

} // namespace host::report
