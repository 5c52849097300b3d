// The connections of one process to a working database: one of its own that every table
// shares and that hears the change notices, and a spare for a transaction begun while
// another table's transaction holds that one, so that the two commit apart as they would
// on connections of their own.
#pragma once

#include "host/data/server/server_connection.h"
#include "host/data/server/server_location.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace host::data::server {

class ConnectionPool {
public:
    explicit ConnectionPool(ServerLocation location);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    const ServerLocation& location() const { return m_location; }

    /// The process's own connection, listening for change notices: opened on first use,
    /// and again when the server dropped it while no transaction held it (after a restart,
    /// a read goes on as if nothing happened).
    StatusOr<ServerConnection*> shared();
    /// The shared connection as it is, for statements outside a transaction of their own;
    /// null before it was first opened.
    ServerConnection* current();
    /// The shared connection as it is now, without making it again.
    ServerConnection* existing() const { return m_shared.get(); }
    /// The shared connection for a query that runs on it (in a session that keeps to one
    /// connection): one interrupted is made again at the next use once the query let go.
    std::shared_ptr<ServerConnection> sharedHandle() const { return m_shared; }

    /// A connection for a transaction of its own until release(): the shared one when no
    /// transaction holds it, else a spare (one is kept between uses, more are closed).
    StatusOr<ServerConnection*> acquire();
    void release(ServerConnection* connection);

    /// True when another process has committed a change to `table` (schema.name) since
    /// the last time this was asked of it; every table is, after the connection was made
    /// again (the notices meanwhile are lost), or while it can't be read.
    bool changeAnnounced(const std::string& table);
    /// The server's processes of this pool's connections, as an array literal ("{1,2}"):
    /// what a lock held through any of them is to this process.
    std::string ownPids() const;

    /// Grows each time the shared connection is made again: what was held through the
    /// one before (record locks, a transaction) is gone.
    uint64_t generation() const { return m_generation; }
    /// The refusal of a change that was lost with a dropped connection: when the server
    /// can be reached again, "the server was restarted; your last change was not saved".
    Status lostChange(Status failure);

    void setBusyTimeout(int ms);
    /// The connections open now.
    size_t openConnections() const;

private:
    StatusOr<std::unique_ptr<ServerConnection>> connect(bool listen);
    void takeNotices();

    ServerLocation m_location;
    std::shared_ptr<ServerConnection> m_shared;
    bool m_sharedHeld = false; // by a transaction
    struct Spare {
        std::unique_ptr<ServerConnection> connection;
        bool held = false;
    };
    std::vector<Spare> m_spares;
    std::set<std::string> m_announced; // changed, not asked about since
    bool m_allChanged = false; // since the shared connection was made again
    std::set<std::string> m_askedSinceAll;
    int m_busyTimeoutMs = 2000;
    uint64_t m_generation = 0;
};

/// Refuses a pooler that hands each transaction another server session (pgbouncer's
/// transaction or statement mode), in which record locks, change notices and session
/// settings don't hold: a second connection's transaction is given the server session
/// that `first` used outside one only when sessions are not kept. Ok when they are, or
/// when it can't be told.
Status checkSessionsKept(const ServerLocation& location, ServerConnection& first);

/// What a user is told of a change lost when the server was restarted under it.
inline constexpr std::string_view ServerRestarted
    = "the server was restarted; your last change was not saved";

} // namespace host::data::server
