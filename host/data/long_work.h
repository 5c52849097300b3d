// Work that can take long, a query over many rows: what it reports while it runs, how
// it is asked to stop, and the runner a host installs to show it meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace host::data {

class Session;

/// One piece of long work as the work and whoever shows it share it; the work may run
/// on a thread of its own.
class WorkProgress {
public:
    /// Rows the work has written so far.
    int64_t rows() const { return m_rows.load(std::memory_order_relaxed); }
    void addRow() { m_rows.fetch_add(1, std::memory_order_relaxed); }
    void setRows(int64_t rows) { m_rows.store(rows, std::memory_order_relaxed); }
    /// Rows the work has found so far, to be written once all are found and sorted.
    int64_t rowsFound() const { return m_found.load(std::memory_order_relaxed); }
    void addFoundRow() { m_found.fetch_add(1, std::memory_order_relaxed); }

    /// Asks the work to stop; an engine that set its interrupt stops at once.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    /// What stops the engine while the work runs (a connection's interrupt); an empty
    /// function when it may no longer be called.
    void setInterrupt(std::function<void()> interrupt);

private:
    std::atomic<int64_t> m_rows {0};
    std::atomic<int64_t> m_found {0};
    std::atomic<bool> m_cancelled {false};
    std::mutex m_mutex; // guards m_interrupt against cancel() from another thread
    std::function<void()> m_interrupt;
};

/// Runs long work for a host: the desktop runs it beside its event loop and shows its
/// progress with a Cancel button.
class WorkRunner {
public:
    virtual ~WorkRunner() = default;
    /// Runs `work` to its end; `what` names it for the user ("Query").
    virtual void run(std::string_view what, const std::function<void(WorkProgress&)>& work) = 0;
};

/// Runs `work` through the session's runner, or at once when it has none. The work must
/// leave the session alone: it may run on another thread.
void runLongWork(
    Session& session, std::string_view what, const std::function<void(WorkProgress&)>& work);

} // namespace host::data
