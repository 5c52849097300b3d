// Copying local tables into a server's schema with COPY ... FROM STDIN, in one transaction.
#include "host/data/server/server_copy.h"

#include "host/data/cursor/tcursor.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/server/server_format.h"
#include "host/data/session.h"

#include <map>

namespace host::data::server {

namespace {

/// The next number of each autoincrement field, as the table file keeps them.
Status readCounters(const std::filesystem::path& file, std::map<std::string, int64_t>& next)
{
    auto connection = sql::SqliteConnection::open(file, sql::OpenMode::ReadOnly);
    if (!connection.ok())
        return connection.status();
    auto select
        = (*connection)
              ->prepare("SELECT field, next FROM " + sql::quoteIdentifier(format::CountersTable));
    if (!select.ok())
        return select.status();
    while ((*select)->step() == sql::Statement::Step::Row)
        next[(*select)->column(0).text()] = (*select)->column(1).integer();
    return (*select)->status();
}

Status copyTable(Session& local, ServerConnection& server, const std::string& schema,
    const std::string& fileName)
{
    TCursor cursor(local);
    if (!cursor.open(fileName))
        return cursor.status().within(fileName);
    const TableSchema table = cursor.schema();
    std::map<std::string, int64_t> counters;
    if (Status read = readCounters(cursor.table().path(), counters); !read.ok())
        return read.within(fileName);
    const std::string name = tableName(fileName);
    if (Status dropped = dropTableIn(server, schema, name); !dropped.ok())
        return dropped.within(fileName);
    if (Status made = createTableIn(server, schema, name, table); !made.ok())
        return made.within(fileName);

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
        if (!cursor.copyToArray(row))
            return cursor.status().within(fileName);
        position += format::PositionStep;
        row.push_back(unkeyed ? Value(position) : Value());
        batch.push_back(std::move(row));
        if (batch.size() == BatchRows) {
            if (Status sent = server.copyIn(qualified(schema, name), columns, batch); !sent.ok())
                return sent.within(fileName);
            batch.clear();
        }
    }
    if (!batch.empty()) {
        if (Status sent = server.copyIn(qualified(schema, name), columns, batch); !sent.ok())
            return sent.within(fileName);
    }
    for (const auto& [field, next] : counters) {
        if (Status counted = server.run("UPDATE " + qualified(schema, CountersTable)
                    + " SET next = $1 WHERE tbl = $2 AND field = $3",
                {Value(next), Value(name), Value(field)});
            !counted.ok())
            return counted;
    }
    return {};
}

} // namespace

Status copyTablesToServer(const std::filesystem::path& directory,
    const std::vector<std::string>& fileNames, const ServerLocation& location)
{
    auto connection = ServerConnection::open(location);
    if (!connection.ok())
        return connection.status();
    auto& server = **connection;
    if (Status prepared = prepareSchema(server, location.schema); !prepared.ok())
        return prepared;
    Session local({directory, directory, directory});
    if (Status begun = server.exec("BEGIN"); !begun.ok())
        return begun;
    for (const auto& fileName : fileNames) {
        if (Status copied = copyTable(local, server, location.schema, fileName); !copied.ok()) {
            (void)server.exec("ROLLBACK");
            return copied;
        }
    }
    return server.exec("COMMIT");
}

} // namespace host::data::server
