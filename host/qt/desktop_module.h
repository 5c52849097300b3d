// The desktop as the `velta` program reaches it: one entry point of the shared library
// that holds everything Qt, found and loaded only when a command needs a window or draws
// without one, so that every other command starts without loading Qt at all.
#pragma once

#include "host/qt/desktop.h"
#include "host/qt/offscreen_output.h"

namespace host::qt {

/// What the library offers, by pointers to its functions (desktop.h, offscreen_output.h).
struct DesktopModule {
    int abiVersion;
    int (*runDesktop)(host::data::Session& session, const DesktopOptions& options);
    bool (*printReportToPdf)(const host::report::Report& report, const std::string& path,
        std::string& error, const host::report::ReportPages::TableOpener& openTable,
        const PrintChoices& choices);
    bool (*writeChartFile)(
        const host::report::ChartData& data, const std::filesystem::path& path, std::string& error);
};

/// Grows when DesktopModule changes, so that a program and a library of two builds refuse
/// each other instead of calling through the wrong pointers.
inline constexpr int DesktopModuleAbi = 1;
/// The name of the library's entry point: `const DesktopModule* velta_desktop_module()`.
inline constexpr const char* DesktopModuleEntry = "velta_desktop_module";
/// The library's file name; it lies beside the host's other libraries.
inline constexpr const char* DesktopLibrary = "libvelta_host_qt.so";

} // namespace host::qt
