// One answer found in parts side by side: worker connections that attach the files the
// answer's own connection reads, each running the answer's SELECT over its range of rows
// of the table read first, on a thread of its own, until its sorted rows begin; and the
// merge of those sorted runs in answer order, each distinct row once.
#pragma once

#include "host/data/sql/sql.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host::data::sql {
class SqliteConnection;
}

namespace host::data::file {

/// The connections a piece of work runs on, which Cancel interrupts all at once, also
/// those that open after it came.
class ConnectionsInWork {
public:
    /// Interrupted at once when the work has been.
    void add(sql::Connection& connection);
    void remove(sql::Connection& connection);
    void interruptAll();
    /// Forgets them all and the interrupt: for the next piece of work.
    void clear();

private:
    std::mutex m_mutex;
    std::vector<sql::Connection*> m_connections;
    bool m_interrupted = false;
};

/// A file the answer's connection reads, attached alike to every worker.
struct AttachedFile {
    std::string schema; // as SQL names it, quoted
    std::filesystem::path file;
};

/// The SELECT of one part, ordered as the answer is, with its parameters.
struct PartRows {
    std::string select;
    std::vector<Value> parameters;
};

/// A part's rows, sorted, on a connection of its own. Moved, never copied.
struct SortedRun {
    std::unique_ptr<sql::SqliteConnection> connection;
    std::unique_ptr<sql::Statement> rows;
    bool done = false; // no row left

    SortedRun();
    SortedRun(SortedRun&&) noexcept;
    SortedRun& operator=(SortedRun&&) noexcept;
    ~SortedRun();
};

/// What a worker's connection needs before it runs its part: our functions, its pragmas.
using WorkerSetUp = std::function<Status(sql::SqliteConnection&)>;

/// Runs each part on a connection of its own, side by side, up to its first row: the
/// runs, in the order of `parts`. Each connection is in `inWork` while its thread runs;
/// the caller adds them again for the merge. The first failure when any part fails.
StatusOr<std::vector<SortedRun>> startRuns(const std::vector<AttachedFile>& files,
    const std::vector<PartRows>& parts, const WorkerSetUp& setUp, int busyTimeoutMs,
    ConnectionsInWork& inWork);

/// Runs each part to its end on a connection of its own, side by side: the whole numbers
/// of their first column (other values are left out). The first failure when any fails.
StatusOr<std::vector<int64_t>> collectWholeNumbers(const std::vector<AttachedFile>& files,
    const std::vector<PartRows>& parts, const WorkerSetUp& setUp, int busyTimeoutMs,
    ConnectionsInWork& inWork);

/// The rows of sorted runs in one order: that of `columns` (each ascending or not), which
/// must take in every column, so that rows equal in it are the same row.
class RunMerge {
public:
    struct Column {
        int index = 0;
        bool descending = false;
    };
    RunMerge(std::vector<SortedRun>& runs, std::vector<Column> columns, bool distinct);

    /// The statement that stands on the next row, valid until the next call; null once
    /// every row is out, or a step failed (status()). With `distinct`, a row equal to one
    /// before it is left out.
    const sql::Statement* next();
    const Status& status() const { return m_status; }

private:
    /// True when run `a`'s row comes before run `b`'s (a run earlier in the list first
    /// among equal rows).
    bool before(std::size_t a, std::size_t b) const;
    int compare(std::size_t a, std::size_t b) const;
    bool advance(std::size_t run);
    void push(std::size_t run);
    std::size_t pop();

    std::vector<SortedRun>& m_runs;
    std::vector<Column> m_columns;
    bool m_distinct;
    std::vector<std::size_t> m_heap;
    std::size_t m_current = 0;
    bool m_started = false;
    Status m_status;
};

} // namespace host::data::file
