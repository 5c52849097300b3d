// The report that shows a query's answer, as the main form's Query button runs it and as
// the command line prints it.
#pragma once

#include "host/report/report.h"

#include <string_view>

namespace query {

/// Loads the query report (":VELTA:VELTARP") into `report` and binds its table frame to
/// `table`, its frame and header in the colours the main form gives them. False when the
/// layout can't be loaded.
[[nodiscard]] bool loadAnswerReport(host::report::Report& report, std::string_view table);

} // namespace query
