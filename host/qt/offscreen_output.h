// What the command line draws without a display: the one door through which headless
// commands reach Qt, so that everything else they do needs no Qt at all. Each call
// starts Qt on its offscreen platform for as long as it takes, unless an application
// runs already.
#pragma once

#include "host/report/chart.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"

#include <filesystem>
#include <string>

namespace host::qt {

/// Writes every page of `report`'s table frame to the PDF file `path`, as the report
/// window prints them: the whole file or, on failure, none. `openTable` opens the rows
/// as for ReportPages::open. False with the reason in `error`.
[[nodiscard]] bool printReportToPdf(const host::report::Report& report, const std::string& path,
    std::string& error, const host::report::ReportPages::TableOpener& openTable = {});

/// Writes the chart of `data` to `path`, SVG when its name ends in ".svg", else PNG.
/// False, with the reason, when the file can't be written.
[[nodiscard]] bool writeChartFile(
    const host::report::ChartData& data, const std::filesystem::path& path, std::string& error);

} // namespace host::qt
