// The SQL layer on a PostgreSQL server: a connection through libpq that takes the same
// calls, and the same SQL, as a SQLite connection (placeholders "?" and "?N", "IS ?").
#pragma once

#include "host/data/server/server_location.h"
#include "host/data/sql/sql.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;
typedef struct pg_cancel PGcancel;

namespace host::data::pg {

/// The text PostgreSQL takes for `text`: "?N" becomes $N and "?" the next number, as
/// SQLite numbers them, "IS ?" and "IS NOT ?" compare as IS [NOT] DISTINCT FROM. Quoted text is
/// kept. `parameters` gets the highest parameter number. (Identifiers are quoted as for SQLite,
/// sql::quoteIdentifier, which PostgreSQL reads the same way.)
std::string serverSql(std::string_view text, int* parameters = nullptr);

/// A SELECT that the QBE engine writes for SQLite in the server's terms, where they mean
/// the same: LIKE as ILIKE (SQLite's folds ASCII letters, as ILIKE does on text ordered
/// byte by byte), IFNULL(condition, 0) as the schema's own ifnull, and our functions named
/// in `functions` (lower case) as the schema's. Nullopt when it uses what the server does
/// not have (our other functions, GLOB).
std::optional<std::string> serverDialect(
    std::string_view text, std::string_view schema, const std::set<std::string>& functions = {});

class ServerConnection : public sql::Connection {
public:
    /// Null on failure, with the reason in `error`.
    static std::unique_ptr<ServerConnection> open(
        const ServerLocation& location, std::string& error);
    ~ServerConnection() override;

    bool exec(std::string_view sql) override;
    bool run(std::string_view sql, const std::vector<Value>& parameters) override;
    std::unique_ptr<sql::Statement> prepare(std::string_view sql) override;
    bool createFunction(const std::string& name, int argumentCount, Function function) override;
    bool createAggregate(
        const std::string& name, int argumentCount, AggregateFactory factory) override;
    /// Also how long any statement waits for a lock another connection holds.
    void setBusyTimeout(int ms) override;
    int64_t lastInsertRowId() const override;
    int64_t changes() const override { return m_changes; }
    bool inTransaction() const override;
    void interrupt() override;

    /// The table that an immediate transaction locks for writing (qualified and quoted);
    /// without one it locks nothing.
    void setWriteLockTarget(std::string table) { m_lockTarget = std::move(table); }
    /// Copies rows in with COPY ... FROM STDIN: `table` qualified and quoted, `columns`
    /// quoted, each row's values as the columns take them.
    bool copyIn(const std::string& table, const std::vector<std::string>& columns,
        const std::vector<std::vector<Value>>& rows);
    /// Runs `select` (SQLite's placeholders, bound to `parameters`) and hands each row to
    /// `take` as it arrives, so that no more than one row is held at a time. False when the
    /// server refused the statement or `take` returned false.
    bool forEachRow(std::string_view select, const std::vector<Value>& parameters,
        const std::function<bool(const std::vector<Value>&)>& take);
    /// Listens for the changes that the tables' triggers announce.
    bool listenForChanges();
    /// True when another connection has committed a change to `table` (schema.name) since
    /// the last call; costs no round trip to the server, only reading what it has sent.
    bool changeAnnounced(const std::string& table);
    PGconn* raw() const { return m_conn; }
    /// False once the server has gone away.
    bool isOk() const;

    /// Records a failed result (its message; busy when it is a lock or a cancel).
    void recordResult(const PGresult* result);
    void setChanges(int64_t changes) { m_changes = changes; }

protected:
    bool beginTransaction(bool immediate) override;
    bool execStatements(std::string_view sql) override;

private:
    ServerConnection();
    PGconn* m_conn = nullptr;
    PGcancel* m_cancel = nullptr;
    std::string m_lockTarget;
    int m_busyTimeoutMs = 2000;
    int64_t m_changes = 0;
};

} // namespace host::data::pg
