// Copying local tables into a server's schema with COPY ... FROM STDIN, in one transaction.
#include "host/data/server/server_copy.h"

#include "host/data/cursor/tcursor.h"
#include "host/data/file/table_format.h"
#include "host/data/server/server_format.h"
#include "host/data/session.h"
#include "host/data/sql/sql.h"

#include <map>

namespace host::data {

namespace {

/// The next number of each autoincrement field, as the table file keeps them.
bool readCounters(
    const std::filesystem::path& file, std::map<std::string, int64_t>& next, std::string& error)
{
    auto connection = sql::Connection::open(file, sql::OpenMode::ReadOnly, error);
    if (!connection)
        return false;
    auto select = connection->prepare(
        "SELECT field, next FROM " + sql::quoteIdentifier(format::CountersTable));
    if (!select) {
        error = connection->lastError();
        return false;
    }
    while (select->step() == sql::Statement::Step::Row)
        next[select->column(0).text()] = select->column(1).integer();
    return true;
}

bool copyTable(Session& local, pg::ServerConnection& server, const std::string& schema,
    const std::string& fileName, std::string& error)
{
    TCursor cursor(local);
    if (!cursor.open(fileName)) {
        error = fileName + ": " + cursor.lastError();
        return false;
    }
    const TableSchema table = cursor.schema();
    std::map<std::string, int64_t> counters;
    if (!readCounters(cursor.file(), counters, error))
        return false;
    const std::string name = server::tableName(fileName);
    if (!server::dropTableIn(server, schema, name, error)
        || !server::createTableIn(server, schema, name, table, error))
        return false;

    std::vector<std::string> columns;
    for (const auto& field : table.fields)
        columns.push_back(sql::quoteIdentifier(field.name));
    columns.push_back(sql::quoteIdentifier(format::PositionColumn));
    // Rows go in batches, so that a large table never sits in memory whole.
    constexpr size_t BatchRows = 4096;
    std::vector<std::vector<Value>> batch;
    int64_t position = 0;
    const bool unkeyed = table.key.empty();
    for (bool more = cursor.nRecords() > 0 && cursor.home(); more; more = cursor.nextRecord()) {
        std::vector<Value> row;
        if (!cursor.copyToArray(row)) {
            error = fileName + ": " + cursor.lastError();
            return false;
        }
        position += format::PositionStep;
        row.push_back(unkeyed ? Value(position) : Value());
        batch.push_back(std::move(row));
        if (batch.size() == BatchRows) {
            if (!server.copyIn(server::qualified(schema, name), columns, batch)) {
                error = fileName + ": " + server.lastError();
                return false;
            }
            batch.clear();
        }
    }
    if (!batch.empty() && !server.copyIn(server::qualified(schema, name), columns, batch)) {
        error = fileName + ": " + server.lastError();
        return false;
    }
    for (const auto& [field, next] : counters) {
        if (!server.run("UPDATE " + server::qualified(schema, server::CountersTable)
                    + " SET next = ? WHERE tbl = ? AND field = ?",
                {Value(next), Value(name), Value(field)})) {
            error = server.lastError();
            return false;
        }
    }
    return true;
}

} // namespace

bool copyTablesToServer(const std::filesystem::path& directory,
    const std::vector<std::string>& fileNames, const ServerLocation& server, std::string& error)
{
    auto connection = pg::ServerConnection::open(server, error);
    if (!connection || !server::prepareSchema(*connection, server.schema, error))
        return false;
    Session local({directory, directory, directory});
    if (!connection->exec("BEGIN")) {
        error = connection->lastError();
        return false;
    }
    for (const auto& fileName : fileNames) {
        if (!copyTable(local, *connection, server.schema, fileName, error)) {
            (void)connection->exec("ROLLBACK");
            return false;
        }
    }
    if (!connection->exec("COMMIT")) {
        error = connection->lastError();
        return false;
    }
    return true;
}

} // namespace host::data
