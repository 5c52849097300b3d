// Tables made in a directory moved into a server's working database: the way a set of
// tables built locally (the sample, an import) reaches the server in one step.
#pragma once

#include "host/data/server/server_location.h"
#include "host/data/sql/status.h"

#include <filesystem>
#include <string>
#include <vector>

namespace host::data::server {

/// Copies the tables `fileNames` of `directory` into the server's working database,
/// with their rows in table order and their autoincrement counters, replacing tables of
/// the same names (without regard to case), in one transaction: all or none.
Status copyTablesToServer(const std::filesystem::path& directory,
    const std::vector<std::string>& fileNames, const ServerLocation& server);

} // namespace host::data::server
