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
#include <vector>

namespace host::qt {

/// How a printed report stands beside its rows.
struct PrintChoices {
    std::vector<std::string> groupBy; // group fields, outermost first
    bool aboutFirst = false; // the About block before the rows, not after them
};

/// Writes every page of `report` to the PDF file `path`, as the report window prints
/// them: its table frame's rows (in their groups when `choices` asks), the chart and the
/// About block of the answer the report carries. The whole file or, on failure, none.
/// `openTable` opens the rows as for ReportPages::open. False with the reason in `error`.
[[nodiscard]] bool printReportToPdf(const host::report::Report& report, const std::string& path,
    std::string& error, const host::report::ReportPages::TableOpener& openTable = {},
    const PrintChoices& choices = {});

/// Writes the chart of `data` to `path`, SVG when its name ends in ".svg", else PNG.
/// False, with the reason, when the file can't be written.
[[nodiscard]] bool writeChartFile(
    const host::report::ChartData& data, const std::filesystem::path& path, std::string& error);

} // namespace host::qt
