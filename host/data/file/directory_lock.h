// A lock on the set of tables of a directory: shared while a query opens its tables there,
// exclusive while a set of tables is moved in together, so that a query sees the set as it
// was before the move or after it, never a mix of the two.
#pragma once

#include <filesystem>

namespace host::data::files {

class DirectoryLock {
public:
    /// ExclusiveIfFree takes the exclusive lock only where nobody holds one (this process
    /// neither, on another descriptor), without waiting; held() says whether it did.
    enum class Mode { Shared, Exclusive, ExclusiveIfFree };

    /// Waits for the lock on `directory` (flock on the directory itself, which needs no
    /// file of its own and no right to write). A directory that can't be opened is not
    /// locked, and nothing waits.
    DirectoryLock(const std::filesystem::path& directory, Mode mode);
    ~DirectoryLock();
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&&) = delete;
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    bool held() const { return m_fd >= 0; }
    void release();

private:
    int m_fd = -1;
};

} // namespace host::data::files
