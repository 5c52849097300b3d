// The SQL layer on a PostgreSQL server: a connection through libpq that takes SQL written
// in the server's own terms ($1, IS NOT DISTINCT FROM, ILIKE), with what only a server
// offers besides the common interface: bulk copies in, rows streamed out, change notices,
// and the functions of ours that it can be given.
#pragma once

#include "host/data/server/server_location.h"
#include "host/data/sql/sql.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace host::data::server {

class ServerConnection;

/// Where a statement runs each time it steps: a connection itself, or a table's lane,
/// which runs it on the connection that holds the table's transaction, else on the
/// process's own.
class StatementTarget {
public:
    virtual ServerConnection& target() = 0;
    /// What a statement's failure says: a target that knows the change it belonged to was
    /// lost with a dropped connection says so.
    virtual Status failed(Status failure, bool wrote)
    {
        (void)wrote;
        return failure;
    }

protected:
    ~StatementTarget() = default;
};

/// The server's terms. Our functions are made in the schema when first asked for, where
/// the user may; those it can't have leave their work to a local engine.
class ServerDialect final : public sql::Dialect {
public:
    ServerDialect(StatementTarget& connection, std::string schema)
        : m_connection(connection)
        , m_schema(std::move(schema))
    {
    }
    std::string parameter(int n) const override { return "$" + std::to_string(n); }
    sql::Text same(const sql::Text& a, const sql::Text& b) const override;
    sql::Text likeWithoutCase(
        const sql::Text& text, const sql::Text& pattern, bool escaped) const override;
    sql::Text notTrue(const sql::Text& condition) const override;
    std::string truth(bool value) const override { return value ? "TRUE" : "FALSE"; }
    sql::Text ifBlank(const sql::Text& value, const sql::Text& fallback) const override;

    std::optional<std::string> function(std::string_view name) const override;
    bool hasGlob() const override { return false; }
    std::string orderTerm(const std::string& column, bool descending, bool text) const override
    {
        return column + (text ? " COLLATE \"C\"" : "")
            + (descending ? " DESC NULLS LAST" : " NULLS FIRST");
    }

private:
    StatementTarget& m_connection;
    std::string m_schema;
    mutable std::map<std::string, bool, std::less<>> m_functions; // asked for: made or not
};

class ServerConnection final : public sql::Connection, public StatementTarget {
public:
    static StatusOr<std::unique_ptr<ServerConnection>> open(const ServerLocation& location);
    ~ServerConnection() override;

    ServerConnection& target() override { return *this; }
    /// A statement that runs on `target`'s connection of the moment, refused as this
    /// connection refuses statements now.
    StatusOr<std::unique_ptr<sql::Statement>> prepareFor(
        StatementTarget& target, std::string_view sql);
    /// Opens a transaction: with `lockTarget` (a table, qualified and quoted) one that
    /// holds that table against other writers, else one that reads one state throughout.
    Status begin(const std::string& lockTarget);
    /// Ends the open transaction (with `nested`, its savepoint) without its changes.
    void rollback(bool nested) { rollbackTransaction(nested); }

    Status exec(std::string_view sql) override;
    StatusOr<std::unique_ptr<sql::Statement>> prepare(std::string_view sql) override;
    /// Also how long any statement waits for a lock another connection holds.
    void setBusyTimeout(int ms) override;
    int64_t lastInsertRowId() override;
    int64_t changes() const override { return m_changes; }
    bool inTransaction() const override;
    /// Asks the server to cancel what runs (on a thread of its own: the request is a
    /// round trip) and refuses every statement until clearInterrupt(). The request may
    /// reach the server after a later statement has begun and stop that one: a connection
    /// once interrupted is best given up.
    void interrupt() override;
    void clearInterrupt() override;
    bool interrupted() const override { return m_interrupted.load(std::memory_order_relaxed); }

    const sql::Dialect& dialect() const override { return m_dialect; }

    const std::string& schema() const { return m_schema; }
    /// Copies rows in with COPY ... FROM STDIN: `table` qualified and quoted, `columns`
    /// quoted, each row's values as the columns take them.
    Status copyIn(const std::string& table, const std::vector<std::string>& columns,
        const std::vector<std::vector<Value>>& rows);
    /// In the server's single-row mode: one row held at a time.
    Status forEachRow(std::string_view select, const std::vector<Value>& parameters,
        const std::function<bool(const std::vector<Value>&)>& take) override;
    /// Listens for the changes that the tables' triggers announce.
    Status listenForChanges();
    /// The tables (schema.name) whose changes other connections than `own` (backend
    /// pids) have committed since the last call; nullopt when the connection can't read.
    /// Costs no round trip to the server, only reading what it has sent.
    std::optional<std::vector<std::string>> announcedChanges(const std::vector<int>& own);
    /// The server's process of this connection.
    int backendPid() const;
    /// False once the server has gone away.
    bool isOk() const;
    /// The same after reading what the server sent meanwhile (no round trip): a server
    /// that ended the connection (a restart) has said so.
    bool stillThere();

    /// The status of a failed result (or of the connection, without one).
    Status failure(const PGresult* result) const;
    /// Who holds a lock of `table` (qualified and quoted) that this connection waited for,
    /// as the server knows them ("alice (velta) since 10:42:07"); empty when nobody does
    /// or it can't be asked. Outside a failed transaction only.
    std::string lockHolder(const std::string& table);

    /// Refuses a statement while interrupted, or as the fault plan says at `site`.
    Status refusal(unsigned site) const;
    PGconn* raw() const { return m_conn; }
    void setChanges(int64_t changes) { m_changes = changes; }

private:
    struct Cancel;
    explicit ServerConnection(std::string schema);
    Status beginTransaction(bool immediate) override;
    void rollbackTransaction(bool nested) override;
    /// PQexec of `sql` without the checks of exec().
    Status execUnchecked(const std::string& sql);

    PGconn* m_conn = nullptr;
    std::shared_ptr<Cancel> m_cancel;
    std::atomic<bool> m_interrupted {false};
    std::string m_schema;
    ServerDialect m_dialect;
    int m_busyTimeoutMs = 2000;
    int64_t m_changes = 0;
};

} // namespace host::data::server
