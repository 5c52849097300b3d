// Copying local tables into a server's schema with COPY ... FROM STDIN, in one transaction.
#include "host/data/server/server_copy.h"

#include "host/data/file/file_table.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/server/server_format.h"

#include <map>

namespace host::data::server {

namespace {

/// The next number of each autoincrement field, as the table file keeps them.
Status readCounters(const std::filesystem::path& file, std::map<std::string, int64_t>& next)
{
    // A second, read-only handle on the table's file: the counters sit in a table of their own
    // beside the rows and are read here with plain SQL.
    auto connection = sql::SqliteConnection::open(file, sql::OpenMode::ReadOnly);
    if (!connection.ok())
        return connection.status();
    auto select
        = (*connection)
              ->prepare("SELECT field, next FROM " + sql::quoteIdentifier(format::CountersTable));
    if (!select.ok())
        return select.status();
    // The loop ends alike at the last row and at a failure; only the status returned after it
    // tells them apart, so the map counts as complete only when that is ok.
    while ((*select)->step() == sql::Statement::Step::Row)
        next[(*select)->column(0).text()] = (*select)->column(1).integer();
    return (*select)->status();
}

// Runs inside the transaction its caller has opened, and leaves ending it to the caller, whatever
// it returns.
Status copyTable(const std::filesystem::path& directory, ServerConnection& server,
    const std::string& schema, const std::string& fileName)
{
    // The file's own handle: every read of it says when it failed, so that a table that
    // could not be read is never copied as an empty one.
    auto opened = FileTable::open(TableRef::inDirectory(directory, fileName), 2000);
    if (!opened.ok())
        return opened.status().within(fileName);
    FileTable& file = **opened;
    // Rows are read below by position and numbered from it, so the table's order has to stand
    // before the first read.
    if (Status ordered = file.ensureOrder(); !ordered.ok())
        return ordered.within(fileName);
    const TableSchema table = file.schema();
    std::map<std::string, int64_t> counters;
    if (Status read = readCounters(directory / fileName, counters); !read.ok())
        return read.within(fileName);
    const std::string name = tableName(fileName);
    // The old table goes first because createTableIn() refuses a name that is already listed,
    // whatever its case.
    if (Status dropped = dropTableIn(server, schema, name); !dropped.ok())
        return dropped.within(fileName);
    if (Status made = createTableIn(server, schema, name, table); !made.ok())
        return made.within(fileName);

    std::vector<std::string> columns;
    for (const auto& field : table.fields)
        columns.push_back(sql::quoteIdentifier(field.name));
    // The position comes last here and is pushed last onto each row below; the two orders must
    // stay the same.
    columns.push_back(sql::quoteIdentifier(format::PositionColumn));
    // Rows go in batches, so that a large table never sits in memory whole.
    constexpr size_t BatchRows = 4096;
    std::vector<std::vector<Value>> batch;
    const bool unkeyed = table.key.empty();
    const int64_t rows = file.size();
    for (int64_t i = 0; i < rows; ++i) {
        std::vector<Value> row;
        if (file.readRowAt(i, row, true) != TableHandle::Read::Found)
            return (file.lastStatus().ok() ? Status(StatusCode::Io, "a row could not be read")
                                           : file.lastStatus())
                .within(fileName);
        // A table without a key has no other order than this number: the first row gets one
        // PositionStep, the third gets three. A keyed table is ordered by its key's index, so its
        // position stays null.
        row.push_back(unkeyed ? Value((i + 1) * format::PositionStep) : Value());
        batch.push_back(std::move(row));
        // With 5000 rows, 4096 go at i = 4095 and the remaining 904 at i = 4999. An empty table
        // never enters the loop and sends nothing.
        if (batch.size() == BatchRows || i + 1 == rows) {
            if (Status sent = server.copyIn(qualified(schema, name), columns, batch); !sent.ok())
                return sent.within(fileName);
            batch.clear();
        }
    }
    // createTableIn() has set each counter to 1; here the file's own numbers replace that.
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
    // This has to come before BEGIN, since it opens and commits transactions of its own.
    if (Status prepared = prepareSchema(server, location.schema); !prepared.ok())
        return prepared;
    if (Status begun = server.exec("BEGIN"); !begun.ok())
        return begun;
    for (const auto& fileName : fileNames) {
        if (Status copied = copyTable(directory, server, location.schema, fileName); !copied.ok()) {
            (void)server.exec("ROLLBACK");
            return copied;
        }
    }
    return server.exec("COMMIT");
}

} // namespace host::data::server
