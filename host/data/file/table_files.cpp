// Temporary files, flushes and renames for tables that are built aside, and the clean-up
// of those a killed process left.
#include "host/data/file/table_files.h"

#include "host/data/file/sqlite_connection.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace host::data::files {

namespace {

constexpr std::size_t JournalSuffix = 8; // "-journal"

/// The first `bytes` bytes of `text`, without a UTF-8 sequence cut in two.
std::string cutAt(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

constexpr std::string_view TemporaryMark = ".tmp-";

/// The process id in a name markedBeside() made with `marker` (".NAME.tmp-PID-N", or its
/// journal); nullopt for any other name.
std::optional<long> markedOwner(std::string_view name, std::string_view marker)
{
    constexpr std::string_view journal = "-journal";
    if (name.size() > journal.size() && name.substr(name.size() - journal.size()) == journal)
        name.remove_suffix(journal.size());
    const std::size_t at = name.rfind(marker);
    if (name.empty() || name.front() != '.' || at == std::string_view::npos)
        return std::nullopt;
    const char* const begin = name.data() + at + marker.size();
    const char* const end = name.data() + name.size();
    unsigned long pid = 0, counter = 0;
    const auto [afterPid, pidError] = std::from_chars(begin, end, pid);
    if (pidError != std::errc {} || afterPid == begin || afterPid == end || *afterPid != '-')
        return std::nullopt;
    const auto [afterCounter, counterError] = std::from_chars(afterPid + 1, end, counter);
    if (counterError != std::errc {} || afterCounter != end || afterPid + 1 == end)
        return std::nullopt;
    return static_cast<long>(pid);
}

} // namespace

bool processIsGone(long pid)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::filesystem::path temporaryBeside(const std::filesystem::path& file)
{
    return markedBeside(file, TemporaryMark);
}

std::filesystem::path markedBeside(const std::filesystem::path& file, std::string_view marker)
{
    static std::atomic<unsigned> counter {0};
    const std::string suffix
        = std::string(marker) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::filesystem::path directory = file.parent_path();
    // The pid and the counter make the name unique; the table's name is only there for
    // whoever looks into the directory.
    const std::size_t fixed = 1 + suffix.size(); // the leading dot
    constexpr std::size_t longestName = NAME_MAX - JournalSuffix; // SQLite may make a journal
    std::size_t room = longestName > fixed ? longestName - fixed : 0;
    const std::size_t used = directory.native().size() + 1 + fixed;
    room = std::min(room, sql::maxPathBytes() > used ? sql::maxPathBytes() - used : 0);
    return directory / ("." + cutAt(file.filename().string(), room) + suffix);
}

std::string creationRefusal(const std::filesystem::path& file)
{
    // The clean-up of abandoned temporaries would take such a table for one.
    if (markedOwner(file.filename().string(), TemporaryMark))
        return "the name is one that Velta gives its temporary files";
    const std::size_t name = file.filename().native().size();
    if (name + JournalSuffix > NAME_MAX)
        return "the name is too long (" + std::to_string(name)
            + " bytes; a table's file name has at most " + std::to_string(NAME_MAX - JournalSuffix)
            + ")";
    return sql::openRefusal(file);
}

bool createPrivateFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void removeWithJournal(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::filesystem::remove(file.string() + "-journal", ec);
}

bool syncFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void syncDirectory(const std::filesystem::path& directory)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    std::filesystem::remove(to.string() + "-journal", ec);
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeAbandonedTemporaries(const std::filesystem::path& directory)
{
    removeAbandoned(directory, TemporaryMark);
}

void removeAbandoned(const std::filesystem::path& directory, std::string_view marker)
{
    std::vector<std::filesystem::path> abandoned;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto pid = markedOwner(it->path().filename().string(), marker);
        if (pid && processIsGone(*pid))
            abandoned.push_back(it->path());
    }
    for (const auto& file : abandoned)
        std::filesystem::remove(file, ec);
}

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace host::data::files
