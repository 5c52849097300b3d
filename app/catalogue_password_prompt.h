// The catalogue password, asked for by a command that changes the catalogue, the links
// or the joins, as the catalogue form asks for it before it opens.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace app {

/// Lets the command in when no catalogue password is set in `veltaDir`'s settings or the
/// one given is right: typed on the terminal, or one line of standard input with
/// `fromStdin`. Otherwise says why, after `command` and ": ", and gives the exit status.
std::optional<int> askCataloguePassword(
    std::string_view command, const std::filesystem::path& veltaDir, bool fromStdin);

} // namespace app
