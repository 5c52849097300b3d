// A set of tables built together in a folder inside the directory they go to, then moved
// in: a run killed while building leaves the directory as it was, and one killed while
// moving them in is completed by the next run, so that the set never stays half replaced.
#pragma once

#include "host/data/file/directory_lock.h"
#include "host/data/sql/status.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace host::data {

class StagedTables {
public:
    StagedTables() = default;
    ~StagedTables(); // removes the folder and what is in it unless committed
    StagedTables(const StagedTables&) = delete;
    StagedTables& operator=(const StagedTables&) = delete;

    /// Makes a fresh folder ".velta-PURPOSE-PID-XXXXXX" in `directory`, after finishing
    /// what killed runs of the same purpose left there (see recovered()). Refused when the
    /// directory can't be written.
    Status begin(const std::filesystem::path& directory, std::string_view purpose);
    /// Where the tables are built.
    const std::filesystem::path& folder() const { return m_folder; }
    /// Moves every file of the folder into the directory, replacing files of the same
    /// names (a symbolic link's target, for a link), and removes the folder. The files must
    /// be complete: what is in the folder from now on is moved in, by this run or by the
    /// next one. Refused, with nothing moved, when a name there is no regular file. Queries
    /// that open tables of the directory wait for the moves (files::DirectoryLock).
    Status commit();
    /// Moves in the tables of every run of any purpose that was stopped while it moved them
    /// into `directory`.
    static Status completeStoppedMoves(const std::filesystem::path& directory);
    /// The same where nobody holds the directory's lock, without waiting (the caller may
    /// hold the shared lock itself); true when tables were moved in.
    static bool completeStoppedMovesIfFree(const std::filesystem::path& directory);

    /// The shared lock on `directory` that a query holds while it opens its tables there,
    /// taken once what a stopped run was moving in is in: the query sees the tables before
    /// a move or after it.
    static files::DirectoryLock readLock(const std::filesystem::path& directory);

    /// One line for each killed run whose tables begin() moved in.
    const std::string& recovered() const { return m_recovered; }

private:
    Status recoverAbandoned(std::string_view purpose);

    std::filesystem::path m_directory, m_folder;
    std::string m_recovered;
};

} // namespace host::data
