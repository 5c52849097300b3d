// A cursor's hold on the record lock of the row it edits (TableHandle::lockRecord), given
// up when the edit ends or the cursor goes away.
#pragma once

#include "host/data/cursor/table_handle.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace host::data {

class RecordLock {
public:
    RecordLock() = default;
    ~RecordLock() { release(); }
    RecordLock(RecordLock&& other) noexcept
        : m_handle(std::move(other.m_handle))
        , m_rowid(other.m_rowid)
    {
    }
    RecordLock& operator=(RecordLock&& other) noexcept
    {
        if (this != &other) {
            release();
            m_handle = std::move(other.m_handle);
            m_rowid = other.m_rowid;
        }
        return *this;
    }
    RecordLock(const RecordLock&) = delete;
    RecordLock& operator=(const RecordLock&) = delete;

    /// Takes the lock of `rowid` of the handle's table, giving up one held before.
    Status take(std::shared_ptr<TableHandle> handle, int64_t rowid)
    {
        release();
        if (Status taken = handle->lockRecord(rowid); !taken.ok())
            return taken;
        m_handle = std::move(handle);
        m_rowid = rowid;
        return {};
    }
    void release()
    {
        if (auto handle = std::exchange(m_handle, nullptr))
            handle->unlockRecord(m_rowid);
    }

private:
    // The handle stays while the lock does: its connection holds the lock.
    std::shared_ptr<TableHandle> m_handle;
    int64_t m_rowid = NoRowid;
};

} // namespace host::data
