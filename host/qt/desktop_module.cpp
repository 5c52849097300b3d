// The desktop library's entry point for the `velta` program.
#include "host/qt/desktop_module.h"

namespace {

// Wraps the PDF and chart functions and offers them with runDesktop in one constant table, which
// the exported function hands out by address.
bool printReport(const host::report::Report& report, const std::string& path, std::string& error,
    const host::report::ReportPages::TableOpener& openTable, const host::qt::PrintChoices& choices)
{
    return host::qt::printReportToPdf(report, path, error, openTable, choices);
}

bool writeChart(
    const host::report::ChartData& data, const std::filesystem::path& path, std::string& error)
{
    return host::qt::writeChartFile(data, path, error);
}

const host::qt::DesktopModule module {
    host::qt::DesktopModuleAbi, &host::qt::runDesktop, &printReport, &writeChart};

} // namespace

// C linkage keeps the name unmangled, as a lookup by DesktopModuleEntry needs.
extern "C" __attribute__((visibility("default"))) const host::qt::DesktopModule*
velta_desktop_module()
{
    return &module;
}
