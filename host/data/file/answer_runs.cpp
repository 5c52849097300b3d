// Parts of an answer found on worker connections side by side, and their sorted runs
// merged in answer order.
#include "host/data/file/answer_runs.h"

#include "host/data/file/sqlite_connection.h"

#include <algorithm>
#include <thread>

namespace host::data::file {

// Each part of a query runs on its own thread and its own connection, which attaches the files, is
// set up and has the part's SELECT prepared and bound. The thread then steps either to the first
// row, leaving a sorted run, or to the end, gathering integers. Merging keeps a heap of run
// numbers and reads rows straight from the runs' statements, so the runs must outlive the merge. A
// mutex guards the list of connections, which the worker threads and an interrupt share.
void ConnectionsInWork::add(sql::Connection& connection)
{
    std::lock_guard lock(m_mutex);
    m_connections.push_back(&connection);
    if (m_interrupted)
        connection.interrupt();
}

void ConnectionsInWork::remove(sql::Connection& connection)
{
    std::lock_guard lock(m_mutex);
    // Taken out before the connection is destroyed, so that interruptAll() never calls through a
    // dangling pointer. One that isn't listed is ignored.
    std::erase(m_connections, &connection);
}

void ConnectionsInWork::interruptAll()
{
    std::lock_guard lock(m_mutex);
    // Set under the same lock as the walk, so a connection being added meanwhile is either in the
    // list already or finds the flag.
    m_interrupted = true;
    for (sql::Connection* connection : m_connections)
        connection->interrupt();
}

void ConnectionsInWork::clear()
{
    std::lock_guard lock(m_mutex);
    m_connections.clear();
    m_interrupted = false;
}

// Defaulted here, where SqliteConnection is a complete type, because the header only declares it
// and unique_ptr needs the whole type to delete it.
SortedRun::SortedRun() = default;
SortedRun::SortedRun(SortedRun&&) noexcept = default;
SortedRun& SortedRun::operator=(SortedRun&&) noexcept = default;
SortedRun::~SortedRun()
{
    // The statement goes before its connection.
    rows.reset();
}

namespace {

/// Opens a worker's connection with its part prepared.
Status openPart(const std::vector<AttachedFile>& files, const PartRows& part,
    const WorkerSetUp& setUp, int busyTimeoutMs, ConnectionsInWork& inWork, SortedRun& run)
{
    auto opened = sql::SqliteConnection::open(":memory:", sql::OpenMode::Create);
    if (!opened.ok())
        return opened.status();
    // Handed to the run before anything else can fail, so the caller finds the connection there
    // and can take it off the list after an error.
    run.connection = std::move(*opened);
    sql::SqliteConnection& connection = *run.connection;
    inWork.add(connection);
    connection.setBusyTimeout(busyTimeoutMs);
    for (const AttachedFile& file : files) {
        // The path is a bound value and needs no escaping; the schema name goes into the text as
        // it is, already quoted.
        if (Status attached
            = connection.run("ATTACH DATABASE ?1 AS " + file.schema, {Value(file.file.string())});
            !attached.ok())
            return attached;
    }
    if (Status ready = setUp(connection); !ready.ok())
        return ready;
    auto prepared = connection.prepare(part.select);
    if (!prepared.ok())
        return prepared.status();
    run.rows = std::move(*prepared);
    for (std::size_t i = 0; i < part.parameters.size(); ++i) {
        // SQL parameters count from 1, so parameters[0] is bound to ?1.
        if (Status bound = run.rows->bind(static_cast<int>(i + 1), part.parameters[i]); !bound.ok())
            return bound;
    }
    return {};
}

/// Opens a worker's connection and runs its part up to the first row.
Status startRun(const std::vector<AttachedFile>& files, const PartRows& part,
    const WorkerSetUp& setUp, int busyTimeoutMs, ConnectionsInWork& inWork, SortedRun& run)
{
    if (Status opened = openPart(files, part, setUp, busyTimeoutMs, inWork, run); !opened.ok())
        return opened;
    // A SELECT that has to sort does so before it yields a row, so this first step puts that work
    // on the worker's thread.
    switch (run.rows->step()) {
    case sql::Statement::Step::Row:
        return {};
    case sql::Statement::Step::Done:
        run.done = true;
        return {};
    case sql::Statement::Step::Error:
        break;
    }
    return run.rows->status();
}

/// The failure that says most of those of the parts: one for its own reason rather than
/// one stopped after it; ok when none failed.
Status firstFailure(const std::vector<Status>& statuses)
{
    // With the statuses ok, Cancelled, Busy this gives Busy; Cancelled is reported only when no
    // part failed for another reason.
    auto failed = std::find_if(statuses.begin(), statuses.end(),
        [](const Status& status) { return !status.ok() && !status.is(StatusCode::Cancelled); });
    if (failed == statuses.end())
        failed = std::find_if(
            statuses.begin(), statuses.end(), [](const Status& status) { return !status.ok(); });
    return failed == statuses.end() ? Status() : *failed;
}

} // namespace

StatusOr<std::vector<SortedRun>> startRuns(const std::vector<AttachedFile>& files,
    const std::vector<PartRows>& parts, const WorkerSetUp& setUp, int busyTimeoutMs,
    ConnectionsInWork& inWork)
{
    // Sized before the threads start: each writes only its own element, and nothing reallocates
    // under them.
    std::vector<SortedRun> runs(parts.size());
    std::vector<Status> started(parts.size());
    {
        // The jthreads join at the end of this block, so the results are read only after every
        // worker has finished.
        std::vector<std::jthread> workers;
        workers.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            workers.emplace_back([&, i] {
                started[i] = startRun(files, parts[i], setUp, busyTimeoutMs, inWork, runs[i]);
            });
        }
    }
    Status failure = firstFailure(started);
    if (failure.ok())
        return runs;
    // The runs die on return, so their connections leave the list first. A part whose open failed
    // has none.
    for (SortedRun& run : runs) {
        if (run.connection)
            inWork.remove(*run.connection);
    }
    return failure;
}

StatusOr<std::vector<int64_t>> collectWholeNumbers(const std::vector<AttachedFile>& files,
    const std::vector<PartRows>& parts, const WorkerSetUp& setUp, int busyTimeoutMs,
    ConnectionsInWork& inWork)
{
    std::vector<std::vector<int64_t>> found(parts.size());
    std::vector<Status> collected(parts.size());
    {
        std::vector<std::jthread> workers;
        workers.reserve(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            workers.emplace_back([&, i] {
                SortedRun run;
                Status status = openPart(files, parts[i], setUp, busyTimeoutMs, inWork, run);
                // Starts as Row so that the first step is taken; a failed openPart skips the loop,
                // as rows may then be null.
                for (sql::Statement::Step step = sql::Statement::Step::Row;
                     status.ok() && step == sql::Statement::Step::Row;) {
                    step = run.rows->step();
                    if (step == sql::Statement::Step::Error)
                        status = run.rows->status();
                    else if (step == sql::Statement::Step::Row) {
                        const Value value = run.rows->column(0);
                        if (value.kind() == Value::Kind::Integer)
                            found[i].push_back(value.integer());
                    }
                }
                if (run.connection)
                    inWork.remove(*run.connection);
                collected[i] = status;
            });
        }
    }
    if (Status failure = firstFailure(collected); !failure.ok())
        return failure;
    // Joined in the order of the parts, neither sorted nor freed of duplicates: {5, 2} and {2}
    // give 5, 2, 2.
    std::vector<int64_t> all;
    for (const auto& part : found)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

RunMerge::RunMerge(std::vector<SortedRun>& runs, std::vector<Column> columns, bool distinct)
    : m_runs(runs)
    , m_columns(std::move(columns))
    , m_distinct(distinct)
{
    // Every run in the heap must stand on a row, since compare() reads it there; a finished run
    // stays out.
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (!m_runs[i].done)
            push(i);
    }
}

int RunMerge::compare(std::size_t a, std::size_t b) const
{
    for (const Column& column : m_columns) {
        const int order = sql::compareColumns(*m_runs[a].rows, *m_runs[b].rows, column.index);
        // For a descending column 7 against 3 compares as positive and is turned negative, so 7
        // comes first.
        if (order != 0)
            return column.descending ? -order : order;
    }
    return 0;
}

bool RunMerge::before(std::size_t a, std::size_t b) const
{
    const int order = compare(a, b);
    // The run number breaks ties, so two different runs never rank the same.
    return order < 0 || (order == 0 && a < b);
}

void RunMerge::push(std::size_t run)
{
    m_heap.push_back(run);
    std::size_t at = m_heap.size() - 1;
    while (at > 0) {
        // The children of place p are 2p + 1 and 2p + 2, so places 3 and 4 both have parent 1.
        const std::size_t parent = (at - 1) / 2;
        if (!before(m_heap[at], m_heap[parent]))
            break;
        std::swap(m_heap[at], m_heap[parent]);
        at = parent;
    }
}

// Needs a heap that isn't empty. The last entry takes the root's place and sinks below the earlier
// of its children until neither comes before it.
std::size_t RunMerge::pop()
{
    const std::size_t top = m_heap.front();
    m_heap.front() = m_heap.back();
    m_heap.pop_back();
    std::size_t at = 0;
    for (;;) {
        const std::size_t left = 2 * at + 1, right = left + 1;
        std::size_t first = at;
        if (left < m_heap.size() && before(m_heap[left], m_heap[first]))
            first = left;
        if (right < m_heap.size() && before(m_heap[right], m_heap[first]))
            first = right;
        if (first == at)
            break;
        std::swap(m_heap[at], m_heap[first]);
        at = first;
    }
    return top;
}

// The run must be off the heap: stepping changes the row it is ranked by, and push() then finds
// its new place.
bool RunMerge::advance(std::size_t run)
{
    switch (m_runs[run].rows->step()) {
    case sql::Statement::Step::Row:
        push(run);
        return true;
    case sql::Statement::Step::Done:
        m_runs[run].done = true;
        return true;
    case sql::Statement::Step::Error:
        break;
    }
    m_status = m_runs[run].rows->status();
    return false;
}

const sql::Statement* RunMerge::next()
{
    if (!m_status.ok())
        return nullptr;
    if (m_started) {
        // Each run holds a row once, so the rows equal to the one just out stand first
        // in the other runs, now.
        while (m_distinct && !m_heap.empty() && compare(m_heap.front(), m_current) == 0) {
            if (!advance(pop()))
                return nullptr;
        }
        // Stepped last, because the loop above compares with this run's row. With distinct runs
        // {1, 4} and {1, 3}, run 0 gives 1, run 1 moves on to 3, then run 0 to 4, and 3 comes out
        // next.
        if (!advance(m_current))
            return nullptr;
    }
    if (m_heap.empty())
        return nullptr;
    m_started = true;
    // The run stays off the heap and unstepped until the next call, which keeps the returned row
    // readable.
    m_current = pop();
    return m_runs[m_current].rows.get();
}

} // namespace host::data::file
