// What the command line draws without a display: the one door through which headless
// commands reach Qt, so that everything else they do needs no Qt at all. Each call
// makes an application on the offscreen platform for as long as it takes, unless one
// runs already.
#pragma once

#include "host/report/chart.h"

#include <filesystem>
#include <string>

namespace host::qt {

/// Writes the chart of `data` to `path`, SVG when its name ends in ".svg", else PNG.
/// False, with the reason, when the file can't be written.
bool writeChartFile(
    const host::report::ChartData& data, const std::filesystem::path& path, std::string& error);

} // namespace host::qt
