// Temporary files, flushes and renames for tables that are built aside.
#include "host/data/internal/table_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace host::data::files {

// Names, syncs, renames and removes the files of a table built aside. temporaryBeside() stays in
// the target's directory because a rename or hard link works only within one file system. The
// process id and a counter shared by all threads keep names apart: the first one made in process
// 4711, for orders.db, is .orders.db.tmp-4711-0.
std::filesystem::path temporaryBeside(const std::filesystem::path& file)
{
    static std::atomic<unsigned> counter {0};
    return file.parent_path()
        / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-"
            + std::to_string(counter++));
}

// The error_code overloads report file errors without throwing, which matters because the builder
// calls this from a destructor. A missing file is no error.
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

// SQLite would take a journal left from the old table as belonging to the new file and could roll
// it back into it.
bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    std::filesystem::remove(to.string() + "-journal", ec);
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two errors can mean that the flag is not supported; others, such as EEXIST, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: a hard link also refuses an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace host::data::files
