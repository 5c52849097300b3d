// The SQL layer's interface, which every storage implements: connections that prepare and
// run statements and hold transactions, statements that bind values and step through rows,
// and the dialect each storage writes its SQL in. Nothing here belongs to one storage.
#pragma once

#include "host/data/sql/dialect.h"
#include "host/data/sql/status.h"
#include "host/data/values/value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::data::sql {

class Statement {
public:
    virtual ~Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// 1-based parameter index.
    virtual Status bind(int index, const Value& value) = 0;
    /// The same without a copy of a text or bytes where the storage can: `value` must
    /// stay as it is until the statement is reset or bound again.
    virtual Status bindUncopied(int index, const Value& value) { return bind(index, value); }
    enum class Step { Row, Done, Error };
    /// On Error, status() says why, and the statement is ready to run again.
    virtual Step step() = 0;
    /// Why the last step failed; ok after any other step.
    const Status& status() const { return m_status; }
    virtual int columnCount() const = 0;
    virtual std::string columnName(int index) const = 0; // 0-based
    virtual Value column(int index) const = 0; // 0-based
    /// Ready to run again, its bindings cleared.
    virtual void reset() = 0;
    /// The SQL text the statement was prepared from.
    virtual std::string sql() const = 0;

protected:
    Statement() = default;
    Step failStep(Status status)
    {
        m_status = std::move(status);
        return Step::Error;
    }
    void clearStatus() { m_status = {}; }

private:
    Status m_status;
};

class Connection {
public:
    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    /// Connections of this process that are open now, of every storage.
    static int64_t openCount();

    /// Runs one or more statements without results.
    virtual Status exec(std::string_view sql) = 0;
    /// Runs one statement, bound to `parameters` as the 1st, 2nd, ... parameter, to its end.
    Status run(std::string_view sql, const std::vector<Value>& parameters);
    virtual StatusOr<std::unique_ptr<Statement>> prepare(std::string_view sql) = 0;
    /// Runs `select` bound to `parameters` and hands each row to `take` as it comes, so
    /// that few rows are held at a time. A false from `take` stops the rows: Cancelled.
    virtual Status forEachRow(std::string_view select, const std::vector<Value>& parameters,
        const std::function<bool(const std::vector<Value>&)>& take);
    /// How long a statement waits for a lock another connection holds.
    virtual void setBusyTimeout(int ms) = 0;
    /// The rowid of the row inserted last.
    virtual int64_t lastInsertRowId() = 0;
    /// Rows changed by the last INSERT, UPDATE or DELETE.
    virtual int64_t changes() const = 0;
    /// True while a transaction is open on this connection.
    virtual bool inTransaction() const = 0;
    /// Makes the statement running now, and every one after it until clearInterrupt(),
    /// stop with a Cancelled status. Safe from another thread; it takes no lock and waits
    /// for nothing.
    virtual void interrupt() = 0;
    virtual void clearInterrupt() = 0;
    /// True from interrupt() to clearInterrupt().
    virtual bool interrupted() const = 0;

    /// The terms this storage's SQL is written in.
    virtual const Dialect& dialect() const = 0;

protected:
    Connection();
    /// Opens a transaction; `immediate` takes the write lock at once.
    virtual Status beginTransaction(bool immediate) = 0;
    /// Ends the open transaction (with `nested`, its savepoint) without its changes. Never
    /// refused by the fault plan: it is how a failed write recovers.
    virtual void rollbackTransaction(bool nested) = 0;

private:
    friend class Transaction;
    // Transactions begun on this connection and not yet ended, savepoints included.
    int m_openTransactions = 0;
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

    /// False when BEGIN failed (for example the database stayed locked): status() says why.
    bool active() const { return m_active; }
    const Status& status() const { return m_begun; }
    /// True for a savepoint inside a transaction that was open already.
    bool nested() const { return m_nested; }
    Status commit();
    void rollback();

private:
    Connection& m_connection;
    Status m_begun;
    bool m_active = false;
    bool m_nested = false;
};

/// "name" with inner quotes doubled: always safe as an SQL identifier.
std::string quoteIdentifier(std::string_view name);
/// 'text' with inner quotes doubled: an SQL string literal.
std::string quoteString(std::string_view text);

} // namespace host::data::sql
