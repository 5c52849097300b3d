// StagedTables: the staging folder, its mark once complete, the moves, and the recovery of
// folders whose process is gone.
#include "host/data/import/staged_tables.h"

#include "host/data/file/directory_lock.h"
#include "host/data/file/output_file.h"
#include "host/data/file/table_files.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace host::data {

namespace {

/// In a folder once everything in it is built and synced: from then on its files are moved
/// in, and a run cut short is completed by the next.
constexpr std::string_view MovingMark = ".moving";

std::string folderPrefix(std::string_view purpose)
{
    return ".velta-" + std::string(purpose) + "-";
}

/// The process that made the folder `name` (".velta-PURPOSE-PID-XXXXXX") for `purpose`, or
/// for any purpose when `purpose` is empty; nullopt for any other name.
std::optional<long> folderOwner(const std::string& name, std::string_view purpose)
{
    const std::string prefix = folderPrefix(purpose);
    if (name.rfind(purpose.empty() ? ".velta-" : prefix, 0) != 0)
        return std::nullopt;
    // PURPOSE holds no digit-only part before its last two: the pid is the one before last.
    const std::size_t last = name.rfind('-');
    const std::size_t pidStart = last == std::string::npos ? last : name.rfind('-', last - 1);
    if (pidStart == std::string::npos || pidStart + 1 >= last
        || (!purpose.empty() && pidStart + 1 != prefix.size()))
        return std::nullopt;
    const char* const begin = name.data() + pidStart + 1;
    const char* const end = name.data() + last;
    unsigned long pid = 0;
    const auto [after, error] = std::from_chars(begin, end, pid);
    if (error != std::errc {} || after != end)
        return std::nullopt;
    return static_cast<long>(pid);
}

/// Writes the mark into `folder` and flushes it and the folder's entries.
bool markMoving(const std::filesystem::path& folder)
{
    const auto mark = folder / MovingMark;
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    files::syncDirectory(folder);
    return synced;
}

/// The files of `folder` but the mark.
std::vector<std::filesystem::path> stagedFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> tables;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename() != MovingMark)
            tables.push_back(it->path());
    }
    return tables;
}

/// Where the staged file of the name `name` goes in `directory`: the file of that name, or
/// the file its symbolic links lead to; refused when that is no regular file.
StatusOr<std::filesystem::path> placeFor(
    const std::filesystem::path& directory, const std::filesystem::path& name)
{
    auto target = files::outputTarget(directory / name);
    if (!target.ok())
        return target.status();
    if (target->inPlace)
        return Status(StatusCode::Invalid, target->path.string() + " is no regular file");
    return target->path;
}

/// Moves every file of `folder` but the mark into `directory`, then removes the folder
/// and the mark with it. The caller holds the directory's exclusive lock, for which
/// queries of its tables wait.
Status moveIn(const std::filesystem::path& folder, const std::filesystem::path& directory)
{
    std::error_code ec;
    for (const auto& file : stagedFiles(folder)) {
        auto place = placeFor(directory, file.filename());
        if (!place.ok())
            return place.status();
        if (!ec && !files::renameOver(file, *place))
            ec = std::error_code(errno, std::generic_category());
    }
    if (ec)
        return Status(StatusCode::Io,
            "can't move the tables into " + directory.string() + ": " + ec.message());
    files::syncDirectory(directory);
    std::filesystem::remove_all(folder, ec);
    return {};
}

Status unwritable(const std::filesystem::path& directory)
{
    return Status(StatusCode::Permission, "can't write in " + directory.string());
}

} // namespace

StagedTables::~StagedTables()
{
    std::error_code ec;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ec);
}

namespace {

/// The folders in `directory` that runs for `purpose` (any, when empty) made and left when
/// they were stopped; with `movingOnly`, only the marked ones, whose runs were stopped
/// while they moved their tables in. A run holds the directory's exclusive lock for as long
/// as its folder is marked: one who holds the lock needs no process ids to tell.
std::vector<std::filesystem::path> abandonedFolders(
    const std::filesystem::path& directory, std::string_view purpose, bool movingOnly)
{
    std::vector<std::filesystem::path> abandoned;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto pid = folderOwner(it->path().filename().string(), purpose);
        std::error_code exists;
        if (!pid || !it->is_directory(exists))
            continue;
        if (movingOnly ? std::filesystem::exists(it->path() / MovingMark, exists)
                       : files::processIsGone(*pid))
            abandoned.push_back(it->path());
    }
    return abandoned;
}

/// Finishes or removes each of `folders`; a line in `recovered` for each moved in.
Status recover(const std::vector<std::filesystem::path>& folders,
    const std::filesystem::path& directory, std::string& recovered)
{
    std::error_code ec;
    for (const auto& folder : folders) {
        if (std::filesystem::exists(folder / MovingMark, ec)) {
            const files::DirectoryLock moving(directory, files::DirectoryLock::Mode::Exclusive);
            if (Status moved = moveIn(folder, directory); !moved.ok())
                return moved;
            recovered += "moved in the tables of a run that was stopped while moving them ("
                + folder.filename().string() + ")\n";
        }
        std::filesystem::remove_all(folder, ec);
    }
    return {};
}

} // namespace

Status StagedTables::recoverAbandoned(std::string_view purpose)
{
    return recover(abandonedFolders(m_directory, purpose, false), m_directory, m_recovered);
}

Status StagedTables::completeStoppedMoves(const std::filesystem::path& directory)
{
    std::string recovered;
    return recover(abandonedFolders(directory, {}, true), directory, recovered);
}

bool StagedTables::completeStoppedMovesIfFree(const std::filesystem::path& directory)
{
    if (abandonedFolders(directory, {}, true).empty())
        return false;
    const files::DirectoryLock moving(directory, files::DirectoryLock::Mode::ExclusiveIfFree);
    if (!moving.held())
        return false;
    // Under the lock no run is moving: every marked folder is one whose run was stopped.
    bool moved = false;
    for (const auto& folder : abandonedFolders(directory, {}, true))
        moved = moveIn(folder, directory).ok() || moved;
    return moved;
}

files::DirectoryLock StagedTables::readLock(const std::filesystem::path& directory)
{
    for (int tries = 0;; ++tries) {
        files::DirectoryLock reading(directory, files::DirectoryLock::Mode::Shared);
        // Under the lock no run is moving: a marked folder is one whose run was stopped.
        if (tries == 3 || abandonedFolders(directory, {}, true).empty())
            return reading;
        reading.release();
        (void)completeStoppedMoves(directory);
    }
}

Status StagedTables::begin(const std::filesystem::path& directory, std::string_view purpose)
{
    m_directory = directory;
    m_recovered.clear();
    if (Status recovered = recoverAbandoned(purpose); !recovered.ok())
        return recovered;
    std::string pattern
        = (directory / (folderPrefix(purpose) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return unwritable(directory);
    m_folder = pattern;
    return {};
}

Status StagedTables::commit()
{
    // What can't be replaced is found before anything moves.
    for (const auto& file : stagedFiles(m_folder)) {
        if (auto place = placeFor(m_directory, file.filename()); !place.ok())
            return place.status();
    }
    const files::DirectoryLock moving(m_directory, files::DirectoryLock::Mode::Exclusive);
    if (!markMoving(m_folder))
        return unwritable(m_folder);
    if (Status moved = moveIn(m_folder, m_directory); !moved.ok())
        return moved;
    m_folder.clear();
    return {};
}

} // namespace host::data
