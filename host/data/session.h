// The aliases of one running host (:WORK:, :PRIV:, :VELTA:), the storages their tables
// live in, and the one shared handle per table that every cursor and frame of this
// process uses.
#pragma once

#include "host/data/server/server_location.h"
#include "host/data/sql/status.h"
#include "host/data/table_ref.h"

#include <cstdint>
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

class Storage;
class TableHandle; // shared connection, schema and row order of one table
class WorkRunner;
namespace internal {
class SessionAccess;
}

/// A table path resolved: where it is and its file name there.
struct ResolvedPath {
    TableRef::Home home = TableRef::Home::Directory;
    std::filesystem::path directory; // for a server's table, the label of its database
    std::string fileName; // the file that exists (its case as stored), else as written
    bool exists = false; // a file (table or not) is there
    /// Why the storage could not be asked whether it is there (a server gone, no slot
    /// left); ok when it was asked.
    Status failure;

    TableRef table() const
    {
        return home == TableRef::Home::Server ? TableRef::inDatabase(directory.string(), fileName)
                                              : TableRef::inDirectory(directory, fileName);
    }
    std::filesystem::path full() const { return directory / fileName; }
    /// The path as the user is shown it.
    std::string shown() const { return full().string(); }
};

/// How many worker connections one query may find its rows on side by side, and the
/// fewest rows of the table it reads first that each must have before a worker is worth
/// its start.
struct QueryWorkers {
    unsigned most = 1;
    int64_t rowsEach = 65536;
    /// A query of one table whose answer keeps more than one of this many of its rows is
    /// found whole (0: never). Past it, the merge of the parts, on one thread, costs more
    /// than the workers save on the read: of 10^7 rows, a million answer rows took 1.0 s
    /// whole and 1.5 s in parts, 250,000 the same 0.6 s either way, every core busy.
    uint64_t wholeShare = 16;

    /// As many as the machine has cores, at most 16; VELTA_QUERY_WORKERS, when set, says
    /// how many (1: every query on one connection).
    static QueryWorkers ofMachine();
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

    /// For each of `paths` (as Table::attach takes them), whether it opens as a table: the
    /// check Table::isTable makes, for many tables at once (side by side where it can).
    std::vector<bool> opensAsTables(const std::vector<std::string>& paths) const;
    /// The same, each with its Status: ok, Busy for a table that another process held
    /// locked past `waitMs`, else why it is no table (Gone: no file there).
    std::vector<Status> probeTables(const std::vector<std::string>& paths, int waitMs) const;

    /// The storage of `table`.
    Storage& storage(const TableRef& table) const;

    /// How long an operation waits on a table that another process has locked.
    int busyTimeoutMs() const { return m_busyTimeoutMs; }
    /// Applies to the tables already open too.
    void setBusyTimeoutMs(int ms);

    /// For a session whose work all runs on one thread (a worker's): its queries run on
    /// the connections its tables use, none apart; an interrupted one is made again.
    void keepToOneConnection();

    /// Forgets the shared handle of `table` (it was replaced); open cursors keep theirs.
    void forget(const TableRef& table);

    /// The failure of the storage that an operation met last (a lock, a server gone), kept
    /// so that the host can say why when the system shows a box for it; ok when none
    /// since clearFailure().
    const Status& lastFailure() const { return m_lastFailure; }
    void noteFailure(const Status& failure)
    {
        if (failure.needsExplaining())
            m_lastFailure = failure;
    }
    void clearFailure() { m_lastFailure = {}; }

    /// The workers a query may take.
    const QueryWorkers& queryWorkers() const { return m_queryWorkers; }
    void setQueryWorkers(QueryWorkers workers) { m_queryWorkers = workers; }

    /// Where long work runs (see runLongWork); null: at once, with nothing shown.
    WorkRunner* workRunner() const { return m_workRunner; }
    void setWorkRunner(WorkRunner* runner) { m_workRunner = runner; }

private:
    friend class internal::SessionAccess;
    /// The shared handle of a table, opened on first use.
    StatusOr<std::shared_ptr<TableHandle>> handle(const TableRef& table);

    Aliases m_aliases;
    int m_busyTimeoutMs = 2000;
    QueryWorkers m_queryWorkers = QueryWorkers::ofMachine();
    WorkRunner* m_workRunner = nullptr;
    Status m_lastFailure;

    struct State;
    std::unique_ptr<State> m_state;
};

/// True when `name` matches the wildcard `pattern` as enumDataBaseTables matches it.
bool matchesWildcard(std::string_view name, std::string_view pattern);

} // namespace host::data
