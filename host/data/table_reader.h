// One table read by SQL of the caller's own (counts, the values a field holds), in the
// engine the table lives in when it has one of its own, else in a local engine that reads
// the table's file in place. The caller writes its SQL through dialect() over rows(); the
// work can be stopped from another thread while it is watched.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/data/sql/functions.h"
#include "host/data/sql/sql.h"
#include "host/data/table_ref.h"
#include "host/data/values/field.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::data {

namespace sql {
class SqliteConnection;
}

class TableReader {
public:
    explicit TableReader(Session& session);
    ~TableReader();
    TableReader(const TableReader&) = delete;
    TableReader& operator=(const TableReader&) = delete;

    /// Takes hold of the engine that reads `table`, and reads its schema, on the caller's
    /// thread. A reader open on another table lets that one go.
    Status open(const TableRef& table);
    const TableRef& table() const { return m_table; }
    const TableSchema& schema() const { return m_schema; }
    /// The terms of the engine the SQL runs on, and the SQL name of the table's rows there.
    const sql::Dialect& dialect() const;
    const std::string& rows() const { return m_rows; }
    /// Where the caller's own SQL functions go on the local engine; null where the table's
    /// own engine runs the SQL (the dialect then says which of ours it has).
    sql::FunctionHost* functions();
    /// Runs `select` (in dialect()'s terms) and hands each row to `take`.
    Status forEachRow(const std::string& select, const std::vector<Value>& parameters,
        const std::function<bool(const std::vector<Value>&)>& take);
    /// Lets `progress` stop what runs, until unwatch().
    void watch(WorkProgress& progress);
    void unwatch();

private:
    void close();

    Session& m_session;
    TableRef m_table;
    TableSchema m_schema;
    std::unique_ptr<sql::SqliteConnection> m_local; // reads a file in place
    std::shared_ptr<sql::Connection> m_engine; // the table's own engine
    std::string m_rows;
    WorkProgress* m_progress = nullptr;
};

} // namespace host::data
