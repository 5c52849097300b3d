// The aliases of one running host (:WORK:, :PRIV:, :VELTA:) and the one shared
// connection per table file that every cursor and frame of this process uses.
#pragma once

#include "host/data/server/server_location.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

struct Aliases {
    std::filesystem::path work; // :WORK:, also where a bare name lives
    std::filesystem::path priv; // :PRIV:
    std::filesystem::path velta; // :VELTA:
    /// When set, :WORK:'s tables are this server's (`work` is then only where files
    /// other than tables, such as selections, go).
    std::optional<ServerLocation> workServer = std::nullopt;
};

class TableHandle; // shared connection, schema and row order of one table file
class WorkRunner;
namespace internal {
class SessionAccess;
}
namespace pg {
class ServerConnection;
}

/// A table path split into its directory and file name, as the path resolved.
struct ResolvedPath {
    std::filesystem::path directory;
    std::string fileName; // the file that exists (its case as on disk), else as written
    bool exists = false; // a file (table or not) is there
    bool onServer = false; // a table of the server's working database (`directory` names it)
    std::filesystem::path full() const { return directory / fileName; }
};

class Session {
public:
    explicit Session(Aliases aliases);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const Aliases& aliases() const { return m_aliases; }
    /// The working directory, as an absolute path; for a working database on a server,
    /// the location as the user gave it.
    std::string workingDir() const;

    /// Resolves ":ALIAS:NAME" or a bare NAME (in :WORK:). A name without extension means
    /// NAME.DB, or NAME + `defaultExtension` when one is given. Case does not matter; when
    /// two files differ only in case, the exact spelling wins. Names with '/', '\', "..",
    /// an absolute path, an empty name or an unknown alias are refused (nullopt).
    std::optional<ResolvedPath> resolve(
        std::string_view path, std::string_view defaultExtension = ".DB") const;

    /// Lists the names (with extension) of the files in `directory` that match `pattern`
    /// without regard to case: '*' any run, '?' one character or none at the end of the
    /// name or before a dot ("*.db?" lists NAME.DB and NAME.DBF). Sorted without case.
    /// `directory` is a directory path or an alias (":WORK:"). False when it can't be read.
    bool enumDataBaseTables(std::vector<std::string>& names, std::string_view directory,
        std::string_view pattern) const;

    /// How long an operation waits on a table that another process has locked.
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    /// Applies to the tables already open too.
    void setBusyTimeoutMs(int ms);

    /// True when `file` names a table of the working database's server (a path of
    /// workingDir()).
    bool isServerFile(const std::filesystem::path& file) const;

    /// Forgets the shared handle of `file` (it was replaced on disk); open cursors keep theirs.
    void forget(const std::filesystem::path& file);

    /// Where long work runs (see runLongWork); null: at once, with nothing shown.
    WorkRunner* workRunner() const { return m_workRunner; }
    void setWorkRunner(WorkRunner* runner) { m_workRunner = runner; }

private:
    friend class internal::SessionAccess;
    /// The shared handle of a table file, opened on first use (null when the file is not
    /// one of our tables, or is locked by another process: then `locked` is set).
    std::shared_ptr<TableHandle> handle(
        const std::filesystem::path& file, std::string& error, bool* locked = nullptr);
    /// The session's own connection to the working database's server, made (with the
    /// schema's tables of tables) on first use; null when :WORK: is a directory or the
    /// server can't be reached (then `error` says why).
    pg::ServerConnection* server(std::string& error) const;
    /// The file names of the server's tables; false when they can't be read.
    bool serverTables(std::vector<std::string>& names) const;

    Aliases m_aliases;
    int m_busyTimeoutMs = 2000;
    WorkRunner* m_workRunner = nullptr;
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

/// True when `name` matches the wildcard `pattern` as enumDataBaseTables matches it.
bool matchesWildcard(std::string_view name, std::string_view pattern);

} // namespace host::data
