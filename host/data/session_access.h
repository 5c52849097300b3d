// The table engine's own way into a session: the shared handle of a table file, which
// no user of the engine reaches.
#pragma once

#include "host/data/session.h"

#include <filesystem>
#include <memory>
#include <string>

namespace host::data::internal {

class SessionAccess {
public:
    static std::shared_ptr<TableHandle> handle(Session& session, const std::filesystem::path& file,
        std::string& error, bool* locked = nullptr)
    {
        return session.handle(file, error, locked);
    }
    static pg::ServerConnection* server(const Session& session, std::string& error)
    {
        return session.server(error);
    }
};

} // namespace host::data::internal
