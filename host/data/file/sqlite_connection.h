// The SQL layer on SQLite: a connection to one database file (a table file, an answer
// being written, a source being imported) with what only SQLite offers besides the common
// interface: functions of our own, a progress callback, attached files. Only host/data
// includes sqlite3.h.
#pragma once

#include "host/data/sql/functions.h"
#include "host/data/sql/sql.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace host::data::sql {

enum class OpenMode { ReadOnly, ReadWrite, Create };

class SqliteConnection final : public Connection, public FunctionHost {
public:
    /// Opens `file` (or ":memory:"); fails on a path SQLite must not be given (openRefusal).
    static StatusOr<std::unique_ptr<SqliteConnection>> open(
        const std::filesystem::path& file, OpenMode mode);
    ~SqliteConnection() override;

    Status exec(std::string_view sql) override;
    StatusOr<std::unique_ptr<Statement>> prepare(std::string_view sql) override;
    void setBusyTimeout(int ms) override;
    int64_t lastInsertRowId() override;
    int64_t changes() const override;
    bool inTransaction() const override;
    void interrupt() override;
    void clearInterrupt() override;
    const Dialect& dialect() const override;

    Status createFunction(const std::string& name, int argumentCount, Function function) override;
    Status createAggregate(
        const std::string& name, int argumentCount, AggregateFactory factory) override;
    /// Registers `name`, a function of any arguments that calls `count` and returns 1
    /// without reading them: it counts the rows a statement meets, at little cost a row.
    Status createCounter(const std::string& name, std::function<void()> count);
    /// Registers `name`(set, value), which is 0 when `has(set, value)` is false for two
    /// whole numbers and 1 for anything else, without converting its arguments.
    Status createWholeNumberTest(
        const std::string& name, std::function<bool(int64_t set, int64_t value)> has);
    /// Calls `handler` every few thousand steps of SQLite's virtual machine while a
    /// statement runs, on the thread that runs it; an empty handler calls nothing.
    void setProgressHandler(std::function<void()> handler);

    /// What lastInsertRowId() returns until the next insert.
    void setLastInsertRowId(int64_t rowid);
    bool interrupted() const override { return m_interrupted.load(std::memory_order_relaxed); }

private:
    friend class SqliteStatement;
    SqliteConnection() = default;
    Status beginTransaction(bool immediate) override;
    void rollbackTransaction(bool nested) override;
    /// A failed call's status, from SQLite's code and the connection's message.
    Status failure(int code) const;
    void installProgressHandler();

    ::sqlite3* m_db = nullptr;
    std::atomic<bool> m_interrupted {false};
    std::function<void()> m_progress;
};

/// Sets SQLite's process-wide configuration, which it takes only before it starts, and
/// starts it; once, however often it is called. Everything here that may be SQLite's
/// first use (opening a connection, asking its file system's limits) calls it first.
void configure();

/// The longest path of a database file SQLite opens: it keeps room for "-journal".
std::size_t maxPathBytes();
/// Why `file` must not be handed to SQLite, or empty when it may: a path longer than
/// maxPathBytes(), or a file or rollback journal there that is no regular file (SQLite
/// would wait forever in open() on a FIFO).
std::string openRefusal(const std::filesystem::path& file);

/// SQLite's own dialect, for SQL written before any connection is at hand.
const Dialect& sqliteDialect();

/// For statements of SQLite connections only. Binds parameters `first` to `first + count - 1`
/// of `target` to the first `count` columns of the row `source` stands on, as SQLite holds
/// them.
Status bindColumns(Statement& target, const Statement& source, int count, int first = 1);
/// SQLite's order of the values in column `column` of the rows `a` and `b` stand on (blank,
/// numbers by value, text byte by byte, bytes): negative, zero or positive.
int compareColumns(const Statement& a, const Statement& b, int column);

} // namespace host::data::sql
