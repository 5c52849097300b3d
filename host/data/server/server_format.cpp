// Writes and reads the layout of tables in a PostgreSQL schema.
#include "host/data/server/server_format.h"

#include "host/base/text.h"
#include "host/data/file/table_format.h"

#include <functional>

namespace host::data::server {

namespace {

// The server cuts longer identifiers short.
constexpr size_t LongestName = 63;

// Logical values are kept as bigint, not boolean. Text takes the "C" collation, which compares
// bytes, so that its order doesn't hang on the server's locale. Types not named here are kept as
// text.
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
    // A key of A and B gives ("A" NULLS FIRST, "B" NULLS FIRST) NULLS NOT DISTINCT. Without the
    // last clause the server would take two rows with the same blank key as different and accept
    // both. The text has no closing semicolon, as callers join it to other statements.
    std::string text = "CREATE UNIQUE INDEX ON " + data + "(";
    for (size_t i = 0; i < key.size(); ++i)
        text += (i ? ", " : "") + sql::quoteIdentifier(key[i]) + " NULLS FIRST";
    return text + ") NULLS NOT DISTINCT";
}

/// The rows of `select` (bound to `parameters`), each handed to `take`.
Status eachRow(ServerConnection& connection, const std::string& select,
    const std::vector<Value>& parameters,
    const std::function<void(const std::vector<Value>&)>& take)
{
    return connection.forEachRow(select, parameters, [&](const std::vector<Value>& row) {
        take(row);
        return true;
    });
}

/// Keyed tables made when the key was a unique constraint, whose index sorts blanks last:
/// the server can't read the table order from it, so each window of rows would sort the
/// table. Each gets the key's index in place of the constraint, in a transaction of its
/// own; one the user may not change (not its owner) stays as it is, slower but right.
void upgradeKeyIndexes(ServerConnection& connection, std::string_view schema)
{
    // The names are gathered before any table is touched: the connection can't run another
    // statement while the rows of this one are still coming in.
    std::vector<std::string> names;
    // Only keyed tables are listed, and only those with no unique index whose first column sorts
    // blanks first. A table once upgraded therefore isn't found at the next start.
    const Status listed = eachRow(connection,
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace JOIN "
            + qualified(schema, TablesTable)
            + " t ON t.name = c.relname WHERE n.nspname = $1 AND t.key <> '' AND NOT EXISTS ("
              "SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisunique"
              " AND (i.indoption[0] & 2) <> 0)",
        {Value(std::string(schema))},
        [&names](const std::vector<Value>& row) { names.push_back(row[0].text()); });
    // The upgrade only makes reading faster, so a failure here is passed over and the tables are
    // used as they are.
    if (!listed.ok())
        return;
    for (const auto& name : names) {
        // The index needs the key's fields in their order, which the schema's own tables hold. A
        // table that can't be read is skipped, and the others still get their turn.
        const auto table = readTable(connection, schema, name);
        if (!table.ok())
            continue;
        const std::string data = qualified(schema, name);
        // Each piece begins with "; " so that it can follow the lock statement directly. When no
        // constraint is found this stays empty and only the index is built.
        std::string constraints;
        (void)eachRow(connection,
            "SELECT conname FROM pg_constraint WHERE conrelid = $1::regclass"
            " AND contype = 'u' AND array_length(conkey, 1) = $2",
            {Value(data), Value(static_cast<int64_t>(table->key.size()))},
            [&](const std::vector<Value>& row) {
                constraints += "; ALTER TABLE " + data + " DROP CONSTRAINT "
                    + sql::quoteIdentifier(row[0].text());
            });
        // A bounded wait for the table, under the schema's lock, so that two users
        // starting at once don't both build the index.
        if (!connection
                 .exec("BEGIN; SET LOCAL lock_timeout = '5s'; " + schemaLock(schema) + constraints
                     + "; " + createKeyIndex(data, table->key) + "; COMMIT")
                 .ok()
            && connection.inTransaction())
            (void)connection.exec("ROLLBACK");
    }
}

/// Rolls back what the failed statement left open.
Status rolledBack(ServerConnection& connection, Status failure)
{
    // After a failure inside a transaction the server refuses everything until a ROLLBACK. The
    // check is for failures that left none open, such as a refused BEGIN. The caller gets the
    // first failure; how the ROLLBACK went is not reported.
    if (connection.inTransaction())
        (void)connection.exec("ROLLBACK");
    return failure;
}

} // namespace

// "orders.db" gives "orders". "a.b.DB" stays whole, because tableFileName() adds no extension to a
// name that has a dot and could not restore it. A bare ".DB" stays too, as nothing would be left
// of it.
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

// Each part is quoted on its own, so a dot within a table's name stays part of that name and
// doesn't split it.
std::string qualified(std::string_view schema, std::string_view name)
{
    return sql::quoteIdentifier(schema) + "." + sql::quoteIdentifier(name);
}

// The lock lasts until the transaction ends, so it protects only what follows it between BEGIN and
// COMMIT. Two schemas whose names hash alike merely wait for each other.
std::string schemaLock(std::string_view schema)
{
    return "SELECT pg_advisory_xact_lock(hashtext(" + sql::quoteString(schema) + "))";
}

Status prepareSchema(ServerConnection& connection, std::string_view schema, bool makeSchema)
{
    // One query answers all three questions. to_regclass gives null for a table that isn't there,
    // where a cast would fail.
    bool present = false, schemaThere = false;
    std::string database;
    if (Status asked = eachRow(connection,
            "SELECT to_regclass($1) IS NOT NULL, EXISTS (SELECT 1 FROM pg_namespace WHERE"
            " nspname = $2), current_database()",
            {Value(qualified(schema, TablesTable)), Value(std::string(schema))},
            [&](const std::vector<Value>& row) {
                present = row[0].integer() != 0;
                schemaThere = row[1].integer() != 0;
                database = row[2].text();
            });
        !asked.ok())
        return asked;
    // The list of tables stands for the whole layout, since everything below is made in one
    // transaction. The upgrade reports no failure, so it can't keep a user from starting.
    if (present) {
        upgradeKeyIndexes(connection, schema);
        return {};
    }
    // A schema that someone made on purpose (the administrator, for Velta) gets our
    // tables; one that is not there is made only when asked to.
    if (!schemaThere && !makeSchema)
        return Status(StatusCode::Gone,
            "schema " + std::string(schema) + " does not exist in database " + database);
    // Two processes starting at once on an empty database make it once.
    const std::string tables = qualified(schema, TablesTable);
    // The lock comes first; a process that waited for it then finds everything made and passes
    // through the IF NOT EXISTS clauses. The index on upper(name) is what keeps names unique
    // without regard to case. The trigger function adds one to the table's version and sends
    // "schema.table" as a notice, which the server delivers only on commit. The ifnull made here
    // takes a boolean with a number to fall back on: (null, 1) gives true, (false, 1) stays false.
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
    if (Status made = connection.exec(text); !made.ok())
        return rolledBack(connection, std::move(made));
    return {};
}

StatusOr<std::vector<std::string>> listTables(ServerConnection& connection, std::string_view schema)
{
    std::vector<std::string> fileNames;
    if (Status listed
        = eachRow(connection, "SELECT name FROM " + qualified(schema, TablesTable), {},
            [&](const std::vector<Value>& row) {
                // The rows come in no set order, as the query asks for none.
                fileNames.push_back(tableFileName(row[0].text()));
            });
        !listed.ok())
        return listed;
    return fileNames;
}

namespace {

/// The name under which the schema keeps the table `name`, but for case; Gone when none.
StatusOr<std::string> storedName(
    ServerConnection& connection, std::string_view schema, std::string_view name)
{
    // Names are unique without regard to case (an index on upper(name)), so one row at most.
    std::optional<std::string> found;
    // Both sides are put in upper case, so "ORDERS" finds a table kept as "Orders" and the answer
    // has the stored spelling.
    if (Status asked = eachRow(connection,
            "SELECT name FROM " + qualified(schema, TablesTable) + " WHERE upper(name) = upper($1)",
            {Value(std::string(name))},
            [&](const std::vector<Value>& row) { found = row[0].text(); });
        !asked.ok())
        return asked;
    if (!found)
        return Status(StatusCode::Gone, "no such table");
    return *found;
}

} // namespace

StatusOr<std::string> findTable(
    ServerConnection& connection, std::string_view schema, std::string_view fileName)
{
    // The caller gets the stored spelling back as a file name: asked for "orders.db", it may get
    // "Orders.DB".
    auto found = storedName(connection, schema, tableName(fileName));
    if (!found.ok())
        return found.status();
    return tableFileName(*found);
}

// Wraps createTableIn() in a transaction of its own. A caller that already has one open, as the
// copy does, calls createTableIn() itself.
Status createTable(ServerConnection& connection, std::string_view schema, std::string_view name,
    const TableSchema& table)
{
    if (Status begun = connection.exec("BEGIN"); !begun.ok())
        return begun;
    if (Status made = createTableIn(connection, schema, name, table); !made.ok())
        return rolledBack(connection, std::move(made));
    if (Status committed = connection.exec("COMMIT"); !committed.ok())
        return rolledBack(connection, std::move(committed));
    return {};
}

Status dropTableIn(ServerConnection& connection, std::string_view schema, std::string_view name)
{
    // A table that isn't there counts as dropped, so callers can replace a table without asking
    // first. Other failures are passed on.
    auto found = storedName(connection, schema, name);
    if (!found.ok())
        return found.status().is(StatusCode::Gone) ? okStatus() : found.status();
    // The statements below compare names exactly, so they need the stored spelling and not the
    // caller's.
    const Value stored(*found);
    for (const auto table : {TablesTable, FieldsTable, CountersTable}) {
        const std::string column = table == TablesTable ? "name" : "tbl";
        if (Status removed = connection.run(
                "DELETE FROM " + qualified(schema, table) + " WHERE " + column + " = $1", {stored});
            !removed.ok())
            return removed;
    }
    // IF EXISTS lets a name be cleared from the lists even when its data table is already gone.
    return connection.exec("DROP TABLE IF EXISTS " + qualified(schema, *found));
}

// Needs an open transaction: it writes the lists first and makes the data table last, and a
// failure between them is undone only by the caller's rollback.
Status createTableIn(ServerConnection& connection, std::string_view schema, std::string_view name,
    const TableSchema& table)
{
    if (Status valid = format::validateSchema(table); !valid.ok())
        return valid;
    // The length is counted in bytes, as the server counts it. A longer name would be cut in the
    // server's catalog but kept whole in our lists, and the two would no longer match.
    if (name.size() > LongestName)
        return Status(StatusCode::Invalid, "the table name is too long for the server");
    for (const auto& field : table.fields) {
        if (field.name.size() > LongestName)
            return Status(StatusCode::Invalid,
                "field name \"" + field.name + "\" is too long for the server");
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
    // Without a key the position orders the rows, and UNIQUE gives it an index. A keyed table has
    // its key's index for that and leaves positions null.
    if (table.key.empty())
        columns += " UNIQUE";
    else
        keyIndex = "; " + createKeyIndex(data, table.key);
    // The key is kept as one text with a line break between fields, A and B as "A\nB", and empty
    // for a table without one. readTable() splits it again.
    std::string key;
    for (const auto& field : table.key)
        key += (key.empty() ? "" : "\n") + field;

    // A name already taken, even in another case, inserts nothing instead of raising an error,
    // which would spoil the caller's transaction.
    if (Status listed = connection.run("INSERT INTO " + qualified(schema, TablesTable)
                + "(name, key) VALUES($1, $2) ON CONFLICT DO NOTHING",
            {Value(std::string(name)), Value(key)});
        !listed.ok())
        return listed;
    // Has to follow the insert at once, since the count is that of the latest statement.
    if (connection.changes() == 0)
        return Status(StatusCode::KeyViolation, "a table is already there: " + std::string(name));
    // Fields are numbered from 1 in schema order; readTable() sorts by that number to restore it.
    for (size_t i = 0; i < table.fields.size(); ++i) {
        const auto& field = table.fields[i];
        if (Status kept = connection.run(
                "INSERT INTO " + qualified(schema, FieldsTable) + " VALUES($1, $2, $3, $4)",
                {Value(std::string(name)), Value(static_cast<int64_t>(i + 1)), Value(field.name),
                    Value(field.typeSpec())});
            !kept.ok())
            return kept;
        if (field.type != FieldType::AutoIncrement)
            continue;
        // A counter left under the same name starts again at 1 instead of failing the insert.
        if (Status counted = connection.run("INSERT INTO " + qualified(schema, CountersTable)
                    + " VALUES($1, $2, 1) ON CONFLICT (tbl, field) DO UPDATE SET next = 1",
                {Value(std::string(name)), Value(field.name)});
            !counted.ok())
            return counted;
    }
    // The index text is empty or begins with "; ", so it fits in either way. The trigger fires
    // once for each statement, not each row: a copied batch of 4096 rows raises the version by
    // one.
    return connection.exec("CREATE TABLE " + data + "(" + columns + ")" + keyIndex
        + "; CREATE TRIGGER " + sql::quoteIdentifier("_velta_changed")
        + " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " + data
        + " FOR EACH STATEMENT EXECUTE FUNCTION " + qualified(schema, "_velta_changed") + "()");
}

StatusOr<TableSchema> readTable(
    ServerConnection& connection, std::string_view schema, std::string_view name)
{
    // Matches the name exactly, unlike findTable(), so callers pass the stored spelling. The
    // optional tells a table that isn't listed from one with an empty key.
    std::optional<std::string> key;
    if (Status asked = eachRow(connection,
            "SELECT key FROM " + qualified(schema, TablesTable) + " WHERE name = $1",
            {Value(std::string(name))},
            [&](const std::vector<Value>& row) { key = row[0].text(); });
        !asked.ok())
        return asked;
    if (!key)
        return Status(StatusCode::Gone, "no such table");
    TableSchema table;
    // For "A\nBC" the first round takes "A" and moves start to 2, the second takes "BC" and moves
    // it to 5, past the size of 4, which ends the loop. An empty key runs no round, so it adds no
    // nameless field.
    for (size_t start = 0; !key->empty() && start <= key->size();) {
        size_t end = key->find('\n', start);
        if (end == std::string::npos)
            end = key->size();
        table.key.push_back(key->substr(start, end - start));
        start = end + 1;
    }
    // The row callback can't stop the reading, so the first bad type is remembered, later ones
    // don't replace it, and it is reported once all rows are in.
    Status bad;
    if (Status asked = eachRow(connection,
            "SELECT name, type FROM " + qualified(schema, FieldsTable)
                + " WHERE tbl = $1 ORDER BY no",
            {Value(std::string(name))},
            [&](const std::vector<Value>& row) {
                auto def = FieldDef::make(row[0].text(), row[1].text());
                if (def)
                    table.fields.push_back(std::move(*def));
                else if (bad.ok())
                    bad = Status(StatusCode::Invalid,
                        "not a table: bad field type \"" + row[1].display() + "\"");
            });
        !asked.ok())
        return asked;
    if (!bad.ok())
        return bad;
    // The check createTableIn() makes before writing is made again on what was read, so callers
    // get only a schema that passes it.
    if (Status valid = format::validateSchema(table); !valid.ok())
        return valid.within("not a table");
    return table;
}

} // namespace host::data::server
