// The table engine's own way into a session: the shared handle of a table, which no user
// of the engine reaches.
#pragma once

#include "host/data/session.h"

#include <memory>

namespace host::data::internal {

class SessionAccess {
public:
    static StatusOr<std::shared_ptr<TableHandle>> handle(Session& session, const TableRef& table)
    {
        return session.handle(table);
    }
};

} // namespace host::data::internal
