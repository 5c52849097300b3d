// Writes and reads the layout of tables in a PostgreSQL schema.
#include "host/data/server/server_format.h"

#include "host/base/text.h"
#include "host/data/file/table_format.h"

namespace host::data::server {

namespace {

// The server cuts longer identifiers short.
constexpr size_t LongestName = 63;

std::string columnType(const FieldDef& field)
{
    switch (field.type) {
    case FieldType::Number:
    case FieldType::Money:
        return "double precision";
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement:
    case FieldType::Logical:
        return "bigint";
    case FieldType::Binary:
        return "bytea";
    default:
        return "text COLLATE \"C\"";
    }
}

/// The key's unique index: blanks first, as the table order has them, and equal.
std::string createKeyIndex(const std::string& data, const std::vector<std::string>& key)
{
    std::string text = "CREATE UNIQUE INDEX ON " + data + "(";
    for (size_t i = 0; i < key.size(); ++i)
        text += (i ? ", " : "") + sql::quoteIdentifier(key[i]) + " NULLS FIRST";
    return text + ") NULLS NOT DISTINCT";
}

/// Keyed tables made when the key was a unique constraint, whose index sorts blanks last:
/// the server can't read the table order from it, so each window of rows would sort the
/// table. Each gets the key's index in place of the constraint, in a transaction of its
/// own; one the user may not change (not its owner) stays as it is, slower but right.
void upgradeKeyIndexes(pg::ServerConnection& connection, std::string_view schema)
{
    std::vector<std::string> names;
    const bool listed = connection.forEachRow(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace JOIN "
            + qualified(schema, TablesTable)
            + " t ON t.name = c.relname WHERE n.nspname = ? AND t.key <> '' AND NOT EXISTS ("
              "SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisunique"
              " AND (i.indoption[0] & 2) <> 0)",
        {Value(std::string(schema))}, [&names](const std::vector<Value>& row) {
            names.push_back(row[0].text());
            return true;
        });
    if (!listed)
        return;
    for (const auto& name : names) {
        std::string error;
        const auto table = readTable(connection, schema, name, error);
        if (!table)
            continue;
        const std::string data = qualified(schema, name);
        std::string constraints;
        (void)connection.forEachRow("SELECT conname FROM pg_constraint WHERE conrelid = ?::regclass"
                                    " AND contype = 'u' AND array_length(conkey, 1) = ?",
            {Value(data), Value(static_cast<int64_t>(table->key.size()))},
            [&](const std::vector<Value>& row) {
                constraints += "; ALTER TABLE " + data + " DROP CONSTRAINT "
                    + sql::quoteIdentifier(row[0].text());
                return true;
            });
        // A bounded wait for the table, under the schema's lock, so that two users
        // starting at once don't both build the index.
        if (!connection.exec("BEGIN; SET LOCAL lock_timeout = '5s'; " + schemaLock(schema)
                + constraints + "; " + createKeyIndex(data, table->key) + "; COMMIT")
            && connection.inTransaction())
            (void)connection.exec("ROLLBACK");
    }
}

bool fail(pg::ServerConnection& connection, std::string& error)
{
    error = connection.lastError();
    if (connection.inTransaction())
        (void)connection.exec("ROLLBACK");
    return false;
}

bool failIn(pg::ServerConnection& connection, std::string& error)
{
    error = connection.lastError();
    return false;
}

} // namespace

std::string tableName(std::string_view fileName)
{
    // Only the one extension goes, so that tableFileName() gives the name back.
    if (fileName.size() > 3 && equalsIgnoreCase(fileName.substr(fileName.size() - 3), ".DB")
        && fileName.substr(0, fileName.size() - 3).find('.') == std::string_view::npos)
        fileName.remove_suffix(3);
    return std::string(fileName);
}

std::string tableFileName(std::string_view name)
{
    return std::string(name) + (name.find('.') == std::string_view::npos ? ".DB" : "");
}

std::string qualified(std::string_view schema, std::string_view name)
{
    return sql::quoteIdentifier(schema) + "." + sql::quoteIdentifier(name);
}

std::string schemaLock(std::string_view schema)
{
    return "SELECT pg_advisory_xact_lock(hashtext(" + sql::quoteString(schema) + "))";
}

bool prepareSchema(pg::ServerConnection& connection, std::string_view schema, std::string& error)
{
    auto present = connection.prepare("SELECT to_regclass(?)");
    present->bind(1, Value(qualified(schema, TablesTable)));
    if (present->step() != sql::Statement::Step::Row) {
        error = connection.lastError();
        return false;
    }
    if (!present->column(0).isBlank()) {
        upgradeKeyIndexes(connection, schema);
        return true;
    }
    // Two processes starting at once on an empty database make it once.
    const std::string tables = qualified(schema, TablesTable);
    const std::string text = "BEGIN; " + schemaLock(schema) + "; CREATE SCHEMA IF NOT EXISTS "
        + sql::quoteIdentifier(schema) + "; CREATE TABLE IF NOT EXISTS " + tables
        + "(name text COLLATE \"C\" PRIMARY KEY, key text, version bigint NOT NULL"
          " DEFAULT 0); CREATE UNIQUE INDEX IF NOT EXISTS _velta_tables_upper ON "
        + tables + "(upper(name)); CREATE TABLE IF NOT EXISTS " + qualified(schema, FieldsTable)
        + "(tbl text NOT NULL, no integer NOT NULL, name text NOT NULL, type text NOT NULL,"
          " PRIMARY KEY(tbl, no)); CREATE TABLE IF NOT EXISTS "
        + qualified(schema, CountersTable)
        + "(tbl text NOT NULL, field text NOT NULL, next bigint NOT NULL,"
          " PRIMARY KEY(tbl, field)); CREATE OR REPLACE FUNCTION "
        + qualified(schema, "_velta_changed")
        + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN EXECUTE format("
          "'UPDATE %I._velta_tables SET version = version + 1 WHERE name = $1',"
          " TG_TABLE_SCHEMA) USING TG_TABLE_NAME; PERFORM pg_notify('velta_changed',"
          " TG_TABLE_SCHEMA || '.' || TG_TABLE_NAME); RETURN NULL; END $$;"
          " CREATE OR REPLACE FUNCTION "
        + qualified(schema, "ifnull")
        + "(boolean, integer) RETURNS boolean LANGUAGE sql IMMUTABLE AS"
          " 'SELECT coalesce($1, $2 <> 0)'; COMMIT";
    if (!connection.exec(text))
        return fail(connection, error);
    return true;
}

bool listTables(pg::ServerConnection& connection, std::string_view schema,
    std::vector<std::string>& fileNames, std::string& error)
{
    auto select = connection.prepare("SELECT name FROM " + qualified(schema, TablesTable));
    while (true) {
        const auto step = select->step();
        if (step == sql::Statement::Step::Error) {
            error = connection.lastError();
            return false;
        }
        if (step == sql::Statement::Step::Done)
            return true;
        fileNames.push_back(tableFileName(select->column(0).text()));
    }
}

std::optional<std::string> findTable(pg::ServerConnection& connection, std::string_view schema,
    std::string_view fileName, std::string& error)
{
    // Names are unique without regard to case (an index on upper(name)), so one row at most.
    auto select = connection.prepare(
        "SELECT name FROM " + qualified(schema, TablesTable) + " WHERE upper(name) = upper(?)");
    select->bind(1, Value(tableName(fileName)));
    const auto step = select->step();
    if (step != sql::Statement::Step::Row) {
        if (step == sql::Statement::Step::Error)
            error = connection.lastError();
        return std::nullopt;
    }
    return tableFileName(select->column(0).text());
}

bool createTable(pg::ServerConnection& connection, std::string_view schema, std::string_view name,
    const TableSchema& table, std::string& error)
{
    if (!connection.exec("BEGIN"))
        return fail(connection, error);
    if (!createTableIn(connection, schema, name, table, error)) {
        (void)connection.exec("ROLLBACK");
        return false;
    }
    return connection.exec("COMMIT") || fail(connection, error);
}

bool dropTableIn(pg::ServerConnection& connection, std::string_view schema, std::string_view name,
    std::string& error)
{
    auto select = connection.prepare(
        "SELECT name FROM " + qualified(schema, TablesTable) + " WHERE upper(name) = upper(?)");
    select->bind(1, Value(std::string(name)));
    const auto step = select->step();
    if (step == sql::Statement::Step::Error) {
        error = connection.lastError();
        return false;
    }
    if (step == sql::Statement::Step::Done)
        return true;
    const Value found = select->column(0);
    for (const auto table : {TablesTable, FieldsTable, CountersTable}) {
        const std::string column = table == TablesTable ? "name" : "tbl";
        if (!connection.run(
                "DELETE FROM " + qualified(schema, table) + " WHERE " + column + " = ?", {found})) {
            error = connection.lastError();
            return false;
        }
    }
    if (!connection.exec("DROP TABLE IF EXISTS " + qualified(schema, found.text()))) {
        error = connection.lastError();
        return false;
    }
    return true;
}

bool createTableIn(pg::ServerConnection& connection, std::string_view schema, std::string_view name,
    const TableSchema& table, std::string& error)
{
    if (!format::validateSchema(table, error))
        return false;
    if (name.size() > LongestName) {
        error = "the table name is too long for the server";
        return false;
    }
    for (const auto& field : table.fields) {
        if (field.name.size() > LongestName) {
            error = "field name \"" + field.name + "\" is too long for the server";
            return false;
        }
    }
    const std::string data = qualified(schema, name);
    std::string columns;
    for (const auto& field : table.fields)
        columns += sql::quoteIdentifier(field.name) + " " + columnType(field) + ", ";
    columns += "_rowid_ bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
               "_velta_pos bigint";
    // The key's index sorts blanks first, as the table order does, so that the server
    // reads rows in table order from the index.
    std::string keyIndex;
    if (table.key.empty())
        columns += " UNIQUE";
    else
        keyIndex = "; " + createKeyIndex(data, table.key);
    std::string key;
    for (const auto& field : table.key)
        key += (key.empty() ? "" : "\n") + field;

    if (!connection.run("INSERT INTO " + qualified(schema, TablesTable)
                + "(name, key) VALUES(?, ?) ON CONFLICT DO NOTHING",
            {Value(std::string(name)), Value(key)}))
        return failIn(connection, error);
    if (connection.changes() == 0) {
        error = "a table is already there: " + std::string(name);
        return false;
    }
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const auto& field = table.fields[i];
        if (!connection.run("INSERT INTO " + qualified(schema, FieldsTable) + " VALUES(?, ?, ?, ?)",
                {Value(std::string(name)), Value(static_cast<int64_t>(i + 1)), Value(field.name),
                    Value(field.typeSpec())}))
            return failIn(connection, error);
        if (field.type == FieldType::AutoIncrement
            && !connection.run("INSERT INTO " + qualified(schema, CountersTable)
                    + " VALUES(?, ?, 1) ON CONFLICT (tbl, field) DO UPDATE SET next = 1",
                {Value(std::string(name)), Value(field.name)}))
            return failIn(connection, error);
    }
    const std::string text = "CREATE TABLE " + data + "(" + columns + ")" + keyIndex
        + "; CREATE TRIGGER " + sql::quoteIdentifier("_velta_changed")
        + " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + data
        + " FOR EACH STATEMENT EXECUTE FUNCTION " + qualified(schema, "_velta_changed") + "()";
    return connection.exec(text) || failIn(connection, error);
}

std::optional<TableSchema> readTable(pg::ServerConnection& connection, std::string_view schema,
    std::string_view name, std::string& error)
{
    auto meta = connection.prepare(
        "SELECT key FROM " + qualified(schema, TablesTable) + " WHERE name = ?");
    meta->bind(1, Value(std::string(name)));
    auto step = meta->step();
    if (step != sql::Statement::Step::Row) {
        error = step == sql::Statement::Step::Error ? connection.lastError() : "no such table";
        return std::nullopt;
    }
    TableSchema table;
    const std::string key = meta->column(0).text();
    for (size_t start = 0; !key.empty() && start <= key.size();) {
        size_t end = key.find('\n', start);
        if (end == std::string::npos)
            end = key.size();
        table.key.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    auto fields = connection.prepare(
        "SELECT name, type FROM " + qualified(schema, FieldsTable) + " WHERE tbl = ? ORDER BY no");
    fields->bind(1, Value(std::string(name)));
    while ((step = fields->step()) == sql::Statement::Step::Row) {
        auto def = FieldDef::make(fields->column(0).text(), fields->column(1).text());
        if (!def) {
            error = "not a table: bad field type \"" + fields->column(1).display() + "\"";
            return std::nullopt;
        }
        table.fields.push_back(std::move(*def));
    }
    if (step == sql::Statement::Step::Error) {
        error = connection.lastError();
        return std::nullopt;
    }
    std::string invalid;
    if (!format::validateSchema(table, invalid)) {
        error = "not a table: " + invalid;
        return std::nullopt;
    }
    return table;
}

} // namespace host::data::server
