// The short scripted session `velta` runs where there is no display: a query over two
// joined tables of the working directory, its report printed.
#pragma once

#include <optional>
#include <string>

namespace host::data {
class Session;
}

namespace app {

/// The script, made from the working directory's catalogue and links: the first table
/// pair with join fields. Nullopt, with the reason in `why`, when there is none.
std::optional<std::string> builtInSession(host::data::Session& session, std::string& why);

} // namespace app
