// The functions of ours that a server's schema can be given, so that queries using them
// run in the server: each is built from the same tables as the engine's own, so that the
// server's answers are ours by construction.
#pragma once

#include <string_view>

namespace host::data::server {

class ServerConnection;

/// Makes our function `name` in the connection's schema when it is not there yet; false
/// when it is not one a server can have, or it is not there and the user may not make it.
bool provideFunction(ServerConnection& connection, std::string_view name);

} // namespace host::data::server
