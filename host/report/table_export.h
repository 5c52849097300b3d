// Exporting a whole table in table order to a file, as CSV or XLSX. The file appears
// under its name only when the export succeeds: a failed or stopped export leaves
// neither a partial file nor a changed old one behind.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/report/about.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

enum class ExportFormat { Csv, Xlsx };

/// Called now and then with the rows written so far; returning false stops the export.
using ExportProgress = std::function<bool(int64_t rows)>;
/// Rows between two calls of a progress function.
inline constexpr int64_t ProgressStep = 4096;
/// `progress` (none when it is empty) that sets `stopped` when it stops the work, so that
/// a failure can be told from a stop afterwards.
ExportProgress noticingStop(const ExportProgress& progress, bool& stopped);

/// What an XLSX export holds beside the rows: the sheet "About" (the block and the
/// query text) and the group totals. A CSV file holds the rows alone.
struct ExportExtras {
    std::vector<AboutLine> about; // none: no sheet "About"
    std::string queryText;
    std::vector<std::string> groupBy; // group fields, outermost first
};

/// Writes the table the cursor is open on to `path`, whole (see OutputFile: a symbolic
/// link is written through, a FIFO or a device into). Cancelled when `progress` stops it.
data::Status exportTable(data::TCursor& cursor, ExportFormat format,
    const std::filesystem::path& path, const ExportProgress& progress,
    const ExportExtras& extras = {});

/// `path` with `extension` (".pdf") added unless it ends in it, without regard to case.
std::string withExtension(std::string path, std::string_view extension);
/// The name to offer when the table at `tablePath` is exported: its file name without
/// alias, folder and extension, blanks and underscores at either end taken off; "Answer"
/// when nothing is left. `extension` is added.
std::string suggestedFileName(std::string_view tablePath, std::string_view extension);

} // namespace host::report
