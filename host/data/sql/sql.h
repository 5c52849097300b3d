// A thin RAII layer over SQLite: the SQL layer of the table engine, and of the engines
// that run SQL of their own (the QBE engine). Only host/data includes sqlite3.h.
#pragma once

#include "host/data/values/value.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::data::sql {

class Statement;

/// The state of one aggregate SQL function over one group: it takes the arguments of
/// each row, then gives the result.
class Aggregate {
public:
    virtual ~Aggregate() = default;
    virtual void step(const std::vector<Value>& args) = 0;
    virtual Value result() = 0;
};

enum class OpenMode { ReadOnly, ReadWrite, Create };

class Connection {
public:
    /// Null on failure, with the reason in `error`.
    static std::unique_ptr<Connection> open(
        const std::filesystem::path& file, OpenMode mode, std::string& error);
    /// Connections of this process that are open now.
    static int64_t openCount();
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Runs one or more statements without results.
    [[nodiscard]] virtual bool exec(std::string_view sql);
    /// Runs one statement, bound to `parameters` as ?1, ?2, ..., to its end.
    [[nodiscard]] virtual bool run(std::string_view sql, const std::vector<Value>& parameters);
    /// Null on failure (see lastError()).
    virtual std::unique_ptr<Statement> prepare(std::string_view sql);
    using Function = std::function<Value(const std::vector<Value>& args)>;
    /// Registers a scalar SQL function.
    virtual bool createFunction(const std::string& name, int argumentCount, Function function);
    using AggregateFactory = std::function<std::unique_ptr<Aggregate>()>;
    /// Registers an aggregate SQL function; `factory` makes the state of each group.
    virtual bool createAggregate(
        const std::string& name, int argumentCount, AggregateFactory factory);
    virtual void setBusyTimeout(int ms);
    virtual int64_t lastInsertRowId() const;
    /// What lastInsertRowId() returns until the next insert (SQLite's connections).
    void setLastInsertRowId(int64_t rowid);
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    virtual int64_t changes() const;
    /// True while a transaction is open on this connection.
    virtual bool inTransaction() const;
    const std::string& lastError() const { return m_error; }
    /// True when the last failure was a busy or locked database (another connection holds
    /// the lock past the busy timeout).
    bool lastFailureWasBusy() const { return m_busy; }
    /// Makes a running statement stop with an error (safe from another thread).
    virtual void interrupt();
    /// Calls `handler` every `steps` steps of SQLite's virtual machine while a statement
    /// runs, on the thread that runs it; an empty handler (or 0 steps) calls nothing
    /// (SQLite's connections).
    void setProgressHandler(int steps, std::function<void()> handler);

protected:
    /// Without `sqlite`, a connection of another kind (a server's) that overrides the calls.
    explicit Connection(bool sqlite = true);
    /// Opens a transaction; `immediate` takes the write lock at once.
    virtual bool beginTransaction(bool immediate);
    virtual bool execStatements(std::string_view sql);
    std::string m_error;
    bool m_busy = false;

private:
    friend class Statement;
    friend class Transaction;
    void recordError(int code);
    /// Fails a call as the fault plan says; always false.
    bool recordFault(int code);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class Statement {
public:
    virtual ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// 1-based parameter index.
    virtual bool bind(int index, const Value& value);
    /// The same without a copy of a text or bytes: `value` must stay as it is until the
    /// statement is reset or bound again.
    virtual bool bindUncopied(int index, const Value& value);
    enum class Step { Row, Done, Error };
    virtual Step step();
    virtual int columnCount() const;
    virtual std::string columnName(int index) const; // 0-based
    virtual Value column(int index) const; // 0-based
    virtual bool reset();
    /// The SQL text the statement was prepared from.
    virtual std::string sql() const;

protected:
    /// Without `sqlite`, a statement of another kind that overrides the calls.
    explicit Statement(bool sqlite = true);

private:
    friend class Connection;
    bool bindValue(int index, const Value& value, void (*lifetime)(void*));
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// One transaction on a connection: rolled back when it goes out of scope uncommitted.
/// Begun inside another, it is a savepoint of that one: its commit keeps its changes for
/// the outer transaction to commit, its rollback undoes only its own.
class Transaction {
public:
    enum class Kind { Deferred, Immediate };
    explicit Transaction(Connection& connection, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    /// False when BEGIN failed (for example the database stayed locked).
    bool active() const { return m_active; }
    /// True for a savepoint inside a transaction that was open already.
    bool nested() const { return m_nested; }
    [[nodiscard]] bool commit();
    void rollback();

private:
    Connection& m_connection;
    bool m_active = false;
    bool m_nested = false;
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

/// "name" with inner quotes doubled: always safe as an SQL identifier.
std::string quoteIdentifier(std::string_view name);
/// 'text' with inner quotes doubled: an SQL string literal.
std::string quoteString(std::string_view text);

} // namespace host::data::sql
