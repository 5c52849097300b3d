// DirectoryLock: flock on a descriptor of the directory, released when it is closed (also
// by the kernel when the process is killed).
#include "host/data/file/directory_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace host::data::files {

DirectoryLock::DirectoryLock(const std::filesystem::path& directory, Mode mode)
    : m_fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (m_fd < 0)
        return;
    const int operation = mode == Mode::Shared ? LOCK_SH
        : mode == Mode::Exclusive              ? LOCK_EX
                                               : LOCK_EX | LOCK_NB;

    while (::flock(m_fd, operation) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

DirectoryLock::~DirectoryLock()
{
    release();
}

void DirectoryLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

} // namespace host::data::files
