// Tables read by SQL of the caller's own (counts, the values a field holds, joins counted
// step by step), in the engine they live in when it is one of their own, else in a local
// engine that reads their files in place. The caller writes its SQL through dialect() over
// rows(); the work can be stopped from another thread while it is watched.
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

    /// Most tables read at once from files.
    static constexpr std::size_t MaxAttached = 9;

    /// Takes hold of the engine that reads `tables`, and reads their schemas, on the
    /// caller's thread; NotHere when they live in different engines. Files past
    /// MaxAttached are left out of rows(). A reader open on other tables lets them go.
    Status open(const std::vector<TableRef>& tables);
    Status open(const TableRef& table) { return open(std::vector<TableRef> {table}); }
    const std::vector<TableRef>& tables() const { return m_tables; }
    /// The first table's.
    const TableRef& table() const;
    const TableSchema& schema() const;
    /// The terms of the engine the SQL runs on, and the SQL name of each table's rows there.
    const sql::Dialect& dialect() const;
    const std::vector<std::string>& allRows() const { return m_rows; }
    const std::string& rows() const;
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
    std::vector<TableRef> m_tables;
    std::vector<TableSchema> m_schemas;
    std::unique_ptr<sql::SqliteConnection> m_local; // reads files in place
    std::shared_ptr<sql::Connection> m_engine; // the tables' own engine
    std::vector<std::string> m_rows;
    WorkProgress* m_progress = nullptr;
};

} // namespace host::data
