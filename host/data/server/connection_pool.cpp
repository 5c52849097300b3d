// The process's connections to a working database: the shared one, made again after the
// server dropped it, its change notices kept for each table, and a spare for overlapping
// transactions.
#include "host/data/server/connection_pool.h"

#include <algorithm>

namespace host::data::server {

ConnectionPool::ConnectionPool(ServerLocation location)
    : m_location(std::move(location))
{
}

ConnectionPool::~ConnectionPool() = default;

StatusOr<std::unique_ptr<ServerConnection>> ConnectionPool::connect(bool listen)
{
    auto opened = ServerConnection::open(m_location);
    if (!opened.ok())
        return opened.status();
    (*opened)->setBusyTimeout(m_busyTimeoutMs);
    if (listen) {
        if (Status listening = (*opened)->listenForChanges(); !listening.ok())
            return listening;
    }
    return opened;
}

StatusOr<ServerConnection*> ConnectionPool::shared()
{
    // One that an interrupt reached may still have a cancel on its way: given up too.
    const bool sound = m_shared && !m_shared->interrupted()
        && (m_sharedHeld ? m_shared->isOk() : m_shared->stillThere());
    if (m_shared && (sound || m_sharedHeld || m_shared.use_count() > 1))
        return m_shared.get();
    const bool again = m_shared != nullptr;
    auto opened = connect(true);
    if (!opened.ok())
        return opened.status();
    m_shared = std::shared_ptr<ServerConnection>(std::move(*opened));
    if (again) {
        ++m_generation;
        // What was announced while the connection was away is lost.
        m_announced.clear();
        m_allChanged = true;
        m_askedSinceAll.clear();
    }
    return m_shared.get();
}

ServerConnection* ConnectionPool::current()
{
    auto connection = shared();
    return connection.ok() ? *connection : m_shared.get();
}

StatusOr<ServerConnection*> ConnectionPool::acquire()
{
    if (!m_sharedHeld) {
        auto connection = shared();
        if (!connection.ok())
            return connection.status();
        if (!(*connection)->inTransaction()) {
            m_sharedHeld = true;
            return *connection;
        }
    }
    for (Spare& spare : m_spares) {
        if (!spare.held && spare.connection->isOk()) {
            spare.held = true;
            return spare.connection.get();
        }
    }
    std::erase_if(m_spares, [](const Spare& spare) { return !spare.held; });
    auto opened = connect(false);
    if (!opened.ok())
        return opened.status();
    m_spares.push_back(Spare {std::move(*opened), true});
    return m_spares.back().connection.get();
}

void ConnectionPool::release(ServerConnection* connection)
{
    if (connection == m_shared.get()) {
        m_sharedHeld = false;
        return;
    }
    for (Spare& spare : m_spares) {
        if (spare.connection.get() == connection)
            spare.held = false;
    }
    // One spare is kept for the next overlap; a second is closed.
    bool kept = false;
    std::erase_if(m_spares, [&](const Spare& spare) {
        if (spare.held)
            return false;
        if (kept)
            return true;
        kept = true;
        return false;
    });
}

void ConnectionPool::takeNotices()
{
    if (!m_shared)
        return;
    std::vector<int> own {m_shared->backendPid()};
    for (const Spare& spare : m_spares)
        own.push_back(spare.connection->backendPid());
    const auto tables = m_shared->announcedChanges(own);
    if (!tables) {
        m_allChanged = true;
        m_askedSinceAll.clear();
        return;
    }
    m_announced.insert(tables->begin(), tables->end());
}

bool ConnectionPool::changeAnnounced(const std::string& table)
{
    takeNotices();
    if (m_allChanged && m_askedSinceAll.insert(table).second) {
        m_announced.erase(table);
        return true;
    }
    return m_announced.erase(table) > 0;
}

std::string ConnectionPool::ownPids() const
{
    std::string pids = "{";
    if (m_shared)
        pids += std::to_string(m_shared->backendPid());
    for (const Spare& spare : m_spares)
        pids += (pids.size() > 1 ? "," : "") + std::to_string(spare.connection->backendPid());
    return pids + "}";
}

Status ConnectionPool::lostChange(Status failure)
{
    if (!failure.is(StatusCode::Unreachable))
        return failure;
    if (auto again = shared(); !again.ok())
        return failure;
    return Status(StatusCode::Unreachable, std::string(ServerRestarted));
}

void ConnectionPool::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_shared)
        m_shared->setBusyTimeout(ms);
    for (Spare& spare : m_spares)
        spare.connection->setBusyTimeout(ms);
}

size_t ConnectionPool::openConnections() const
{
    return (m_shared ? 1 : 0) + m_spares.size();
}

namespace {

/// The server process of `connection` (through a pooler, the server's, not the pooler's).
int64_t serverProcess(ServerConnection& connection)
{
    int64_t pid = 0;
    (void)connection.forEachRow("SELECT pg_backend_pid()", {}, [&](const std::vector<Value>& row) {
        pid = row[0].integer();
        return true;
    });
    return pid;
}

} // namespace

Status checkSessionsKept(const ServerLocation& location, ServerConnection& first)
{
    const int64_t mine = serverProcess(first);
    auto second = ServerConnection::open(location);
    if (!second.ok() || mine == 0)
        return {};
    // A pooler that keeps sessions has given the first one's server session to it alone;
    // one that does not hands the idle session on to the next transaction.
    if (!(*second)->exec("BEGIN").ok())
        return {};
    const int64_t theirs = serverProcess(**second);
    (void)(*second)->exec("ROLLBACK");
    if (theirs != mine)
        return {};
    return Status(StatusCode::Invalid,
        "the working database is reached through a pooler that gives each transaction "
        "another server session (pgbouncer's pool_mode = transaction or statement), where "
        "Velta's record locks (advisory locks), change notices (LISTEN) and session settings "
        "do not hold: use pool_mode = session for its database");
}

} // namespace host::data::server
