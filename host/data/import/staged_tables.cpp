// StagedTables: the staging folder, its mark once complete, the moves, and the recovery of
// folders whose process is gone.
#include "host/data/import/staged_tables.h"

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

/// The process that made the folder `name` for `purpose`, or nullopt for any other name.
std::optional<long> folderOwner(const std::string& name, std::string_view purpose)
{
    const std::string prefix = folderPrefix(purpose);
    if (name.rfind(prefix, 0) != 0)
        return std::nullopt;
    const char* const begin = name.data() + prefix.size();
    const char* const end = name.data() + name.size();
    unsigned long pid = 0;
    const auto [after, error] = std::from_chars(begin, end, pid);
    if (error != std::errc {} || after == begin || after == end || *after != '-')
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

/// Moves every file of `folder` but the mark into `directory`, then removes the folder
/// and the mark with it.
Status moveIn(const std::filesystem::path& folder, const std::filesystem::path& directory)
{
    std::vector<std::filesystem::path> tables;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename() != MovingMark)
            tables.push_back(it->path());
    }
    for (const auto& file : tables) {
        if (!ec && !files::renameOver(file, directory / file.filename()))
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

Status StagedTables::recoverAbandoned(std::string_view purpose)
{
    std::vector<std::filesystem::path> abandoned;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(m_directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto pid = folderOwner(it->path().filename().string(), purpose);
        if (pid && files::processIsGone(*pid) && it->is_directory(ec))
            abandoned.push_back(it->path());
    }
    for (const auto& folder : abandoned) {
        if (std::filesystem::exists(folder / MovingMark, ec)) {
            if (Status moved = moveIn(folder, m_directory); !moved.ok())
                return moved;
            m_recovered += "moved in the tables of a run that was stopped while moving them ("
                + folder.filename().string() + ")\n";
        }
        std::filesystem::remove_all(folder, ec);
    }
    return {};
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
    if (!markMoving(m_folder))
        return unwritable(m_folder);
    if (Status moved = moveIn(m_folder, m_directory); !moved.ok())
        return moved;
    m_folder.clear();
    return {};
}

} // namespace host::data
