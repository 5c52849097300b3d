// A check of the table engine on a working directory, run by the host while the form
// runtime is not there: every catalogued table opens and is walked to its end.
#pragma once

#include "host_options.h"

#include <ostream>

namespace app {

/// Prints each catalogued table with its description and row count; 0 when all opened.
int checkWorkingDirectory(const HostOptions& options, std::ostream& out, std::ostream& err);

} // namespace app
