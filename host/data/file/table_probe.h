// Many files checked at once for whether they open as tables.
#pragma once

#include "host/data/session.h"

#include <string>
#include <vector>

namespace host::data {

/// For each of `paths` (as Table::attach takes them), whether it opens as a table: the
/// check Table::isTable makes, run on several files side by side. A large directory
/// would otherwise wait for each file in turn.
std::vector<bool> opensAsTables(const Session& session, const std::vector<std::string>& paths);

} // namespace host::data
