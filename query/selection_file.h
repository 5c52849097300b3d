// Selection files: the included rows of the main form (table, field, filter) in their
// order, kept as a small versioned JSON document that the main form saves and opens and
// `velta qbe --selection` runs:
//   {"format": "velta-selection", "version": 1,
//    "rows": [{"table": "ARTIST.DB", "field": "Name", "filter": ""}, ...],
//    "chart": {"kind": "bar", "x": "Name", "y": ["Count of AlbumId"]}}
// The chart is there only when one was chosen for the answer; a file without one is
// written as before it had charts.
#pragma once

#include "host/report/chart.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace query {

struct SelectionRow {
    std::string table; // the catalogue name of the table: "ARTIST.DB"
    std::string field;
    std::string filter;

    friend bool operator==(const SelectionRow&, const SelectionRow&) = default;
};

inline constexpr std::string_view SelectionFormat = "velta-selection";
inline constexpr int SelectionVersion = 1;
/// The extension a selection file's name gets when it is typed without one.
inline constexpr std::string_view SelectionExtension = ".vsel";

/// What a selection file holds.
struct Selection {
    std::vector<SelectionRow> rows;
    std::optional<host::report::ChartSpec> chart;
};

/// The document of a selection file.
std::string selectionDocument(const std::vector<SelectionRow>& rows,
    const std::optional<host::report::ChartSpec>& chart = std::nullopt);

/// Writes the rows (and the chart) to `file`, replacing it whole (a failed write leaves
/// the old one). False, with the reason, when it cannot be written.
bool writeSelectionFile(const std::filesystem::path& file, const std::vector<SelectionRow>& rows,
    std::string& error, const std::optional<host::report::ChartSpec>& chart = std::nullopt);

/// The rows and chart of a selection file; nullopt, with the reason, for a file that
/// can't be read, is no selection file, or was written by a newer version. A chart that
/// does not read is left out.
std::optional<Selection> readSelection(const std::filesystem::path& file, std::string& error);
/// The same of a selection document's text.
std::optional<Selection> parseSelection(std::string_view text, std::string& error);
/// The rows alone.
std::optional<std::vector<SelectionRow>> readSelectionFile(
    const std::filesystem::path& file, std::string& error);

} // namespace query
