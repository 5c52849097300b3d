// The columns of a report's table frame: how wide each one is, which columns each page
// across holds, how many decimals a number column shows, and how many lines a row and
// the header take on each page across. Widths come from the header and the values of a
// sample of the rows, measured in the report's font, so that they stay the same on every
// page. Dates, times, logicals and numbers keep their whole width; text wider than its
// share wraps onto as many lines as it needs. When the columns need more than the page's
// width the page turns; when they need more than that, further pages across hold the
// rest, each starting with the repeated column.
#pragma once

#include "host/data/values/field.h"
#include "host/report/text_measure.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

/// Blank room at either side of a cell's text, in twips.
inline constexpr int CellPadding = 80;
/// Lines a row takes at most on a table too large to measure row by row; a longer text
/// there is set smaller until it fits its row.
inline constexpr int MaxCellLines = 3;
/// Decimals a number column shows at most; a value that needs more is rounded to these.
inline constexpr int MaxDecimals = 6;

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
    int rowLines = 1; // lines the tallest row of the sample takes in these columns
    int headerLines = 1; // lines the header band takes over these columns
    int width() const;
};

struct ColumnLayout {
    bool landscape = false; // the page is turned
    std::vector<ColumnBand> bands; // pages across; one when every column fits
    std::vector<int> decimals; // per field: the decimals a number column shows (money 2 or more)
    int rowLines = 1; // lines the tallest row of the sample takes on any page across
    int headerLines = 1; // lines the tallest header band takes
    /// The lines each row of the sample takes on each page across: row r's in band b at
    /// r * bands.size() + b.
    std::vector<int> sampleLines;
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

/// Lines that `row` (display texts in field order) takes in the columns of `band`: its
/// tallest text cell's.
int linesOfRow(const ColumnBand& band, const std::vector<data::FieldDef>& fields,
    const std::vector<std::string>& row, const TextMeasure& measure);

/// Decimals that the display text of a number needs (0 for a whole number or one written
/// with an exponent).
int decimalsOf(std::string_view display);
/// The display text of a number with `decimals` decimals: zeros added to one that needs
/// fewer, one that needs more (within MaxDecimals) kept as it is, so that no digit is
/// lost; "0" with 2 is "0.00".
std::string withDecimals(std::string_view display, int decimals);

} // namespace host::report
