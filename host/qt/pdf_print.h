// Printing a report to a PDF file without a display, for the command line: the pages the
// report window prints, through Qt's offscreen platform. The one way into the desktop's
// printing from outside it; nothing of Qt shows here.
#pragma once

#include "host/report/report.h"
#include "host/report/report_pages.h"

#include <string>

namespace host::qt {

/// Writes every page of `report`'s table frame to the PDF file `path`: the whole file or,
/// on failure, none. Starts Qt on its offscreen platform when no application runs yet.
/// `openTable` opens the rows as for ReportPages::open. False with the reason in `error`.
[[nodiscard]] bool printReportToPdf(const host::report::Report& report, const std::string& path,
    std::string& error, const host::report::ReportPages::TableOpener& openTable = {});

} // namespace host::qt
