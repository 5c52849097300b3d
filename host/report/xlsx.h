// A table as an XLSX workbook, written through libxlsxwriter in constant-memory mode so
// that a table of any size takes the same memory: typed cells (numbers as numbers,
// dates, times and timestamps as dates with their format, logicals as booleans), a bold
// header row that stays in view, columns as wide as a sample of their values. Rows past
// what one worksheet holds continue on further worksheets, each with its header.
// Grouped, a group's header, detail and subtotal rows carry outline levels, so that the
// spreadsheet's grouping folds them; the sheet "About" says how the answer was computed.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/report/table_export.h"

#include <filesystem>
#include <string>

namespace host::report {

/// Writes the cursor's table to `path`, with the sheet "About" and the group totals that
/// `extras` asks for. False, with the reason in `error`, when a row can't be read, the
/// file can't be written, or `progress` stops it.
bool writeXlsx(data::TCursor& cursor, const std::filesystem::path& path,
    const ExportProgress& progress, std::string& error, const ExportExtras& extras = {});

} // namespace host::report
