// Builds the sample working directory from the Chinook data.
#pragma once

#include "host/data/server/server_location.h"

#include <filesystem>
#include <string>

namespace app {

/// Makes the sample tables and the configuration in `directory` (created when missing),
/// from the CSV files in `data`. Everything is built aside first, then moved in,
/// replacing tables of the same names; on failure `directory` is left as it was.
/// `report` gets one line per table.
bool buildSampleDirectory(const std::filesystem::path& directory, const std::filesystem::path& data,
    std::string& report, std::string& error);
/// The same tables in a server's working database, replacing tables of the same names,
/// all in one transaction.
bool buildSampleDatabase(const host::data::ServerLocation& server,
    const std::filesystem::path& data, std::string& report, std::string& error);

} // namespace app
