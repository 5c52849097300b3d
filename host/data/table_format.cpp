// Writes and reads the layout of a table inside its SQLite file: field list, meta
// values, autoincrement counters and the data table with its order index.
#include "host/data/internal/table_format.h"

#include "host/base/text.h"

namespace host::data::format {

namespace {

// Defines how a table lies in an SQLite database and turns a TableSchema into that form and back.
// writeSchema() creates everything under one savepoint; readSchema() rebuilds the schema from the
// field list and meta values, then checks the data and counter tables against it. Both use
// validateSchema(), so a file that is opened is held to the same rules as a new table. Failures
// come back as false or an empty optional, with the message in `error`.
constexpr std::string_view KeySeparator = "\n";

// The cast keeps bytes of 0x80 and above, as in UTF-8 names, from counting as negative where char
// is signed. Refusing control characters also keeps the newline out of names, which joinKey()
// needs as its separator.
bool hasControlCharacter(std::string_view name)
{
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

std::string joinKey(const std::vector<std::string>& key)
{
    std::string out;
    for (const auto& name : key) {
        if (!out.empty())
            out += KeySeparator;
        out += name;
    }
    return out;
}

// Undoes joinKey(): in "No\nLine" the separator is at 2, so the first name is No, `start` moves to
// 3 and the rest is Line. Empty text means no key and returns early, since the loop would make one
// empty name of it.
std::vector<std::string> splitKey(const std::string& text)
{
    std::vector<std::string> key;
    if (text.empty())
        return key;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(KeySeparator, start);
        key.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + KeySeparator.size();
    }
    return key;
}

std::string qualified(std::string_view schemaName, std::string_view table)
{
    return sql::quoteIdentifier(schemaName) + "." + sql::quoteIdentifier(table);
}

bool run(sql::Connection& connection, const std::string& text, std::string& error)
{
    if (connection.exec(text))
        return true;
    error = connection.lastError();
    return false;
}

// The index covers the key fields in key order, or the position column when there is no key. The
// table is named without its schema because CREATE INDEX in SQLite takes the schema on the index
// name only. NULLs count as different in a unique index, so several rows may lack a position.
std::string orderIndexStatement(std::string_view schemaName, const TableSchema& schema)
{
    std::string text = "CREATE UNIQUE INDEX " + qualified(schemaName, "_velta_order") + " ON "
        + sql::quoteIdentifier(DataTable) + "(";
    if (schema.key.empty())
        text += sql::quoteIdentifier(PositionColumn);
    for (size_t i = 0; i < schema.key.size(); ++i)
        text += (i ? ", " : "") + sql::quoteIdentifier(schema.key[i]);
    return text + ");";
}

} // namespace

bool writeOrderIndex(sql::Connection& connection, std::string_view schemaName,
    const TableSchema& schema, std::string& error)
{
    return run(connection, orderIndexStatement(schemaName, schema), error);
}

// writeSchema() adds the position column itself, and a field named _rowid_ would hide SQLite's
// name for the row number. The names rowid and oid are not refused, so _rowid_ is the spelling to
// rely on in tables made here.
bool isReservedName(std::string_view name)
{
    return equalsIgnoreCase(name, PositionColumn) || equalsIgnoreCase(name, "_rowid_");
}

// Stops at the first problem and describes it in `error`, which stays untouched when the schema is
// valid. An empty key is valid.
bool validateSchema(const TableSchema& schema, std::string& error)
{
    if (schema.fields.empty()) {
        error = "a table needs at least one field";
        return false;
    }
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const FieldDef& field = schema.fields[i];
        if (field.name.empty() || hasControlCharacter(field.name)) {
            error = "invalid field name \"" + field.name + "\"";
            return false;
        }
        if (isReservedName(field.name)) {
            error = "reserved field name \"" + field.name + "\"";
            return false;
        }
        if (field.type == FieldType::Alpha && (field.width < 1 || field.width > 255)) {
            error = "invalid width for field \"" + field.name + "\"";
            return false;
        }
        // SQLite ignores case in column names, so Total and TOTAL would be the same column.
        for (size_t j = 0; j < i; ++j) {
            if (equalsIgnoreCase(schema.fields[j].name, field.name)) {
                error = "field name \"" + field.name + "\" repeats";
                return false;
            }
        }
    }
    for (size_t i = 0; i < schema.key.size(); ++i) {
        const auto& name = schema.key[i];
        std::optional<size_t> index;
        // A key name must have the field's exact spelling: orderno does not find OrderNo. That is
        // why a plain comparison is enough to find repeated key names below.
        for (size_t f = 0; f < schema.fields.size(); ++f) {
            if (schema.fields[f].name == name)
                index = f;
        }
        if (!index) {
            error = "key field \"" + name + "\" is not a field";
            return false;
        }
        const FieldType type = schema.fields[*index].type;
        if (type == FieldType::Memo || type == FieldType::FormattedMemo
            || type == FieldType::Binary) {
            error = "key field \"" + name + "\" can't be a memo or binary field";
            return false;
        }
        for (size_t j = 0; j < i; ++j) {
            if (schema.key[j] == name) {
                error = "key field \"" + name + "\" repeats";
                return false;
            }
        }
    }
    return true;
}

// A savepoint works inside a caller's transaction as well as outside one, where releasing it
// commits.
bool writeSchema(sql::Connection& connection, std::string_view schemaName,
    const TableSchema& schema, std::string& error, bool orderIndex)
{
    if (!validateSchema(schema, error))
        return false;
    if (!run(connection, "SAVEPOINT velta_schema", error))
        return false;
    // ROLLBACK TO leaves the savepoint standing, so RELEASE has to follow. Their results are
    // dropped, which keeps `error` at the failure that led here.
    auto fail = [&]() {
        (void)connection.exec("ROLLBACK TO velta_schema");
        (void)connection.exec("RELEASE velta_schema");
        return false;
    };

    std::string text = "CREATE TABLE " + qualified(schemaName, FieldsTable)
        + "(no INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL);" + "CREATE TABLE "
        + qualified(schemaName, MetaTable) + "(key TEXT PRIMARY KEY, value);" + "CREATE TABLE "
        + qualified(schemaName, CountersTable) + "(field TEXT PRIMARY KEY, next INTEGER NOT NULL);";
    // Field columns get no SQL type, so SQLite does not convert values to one. They stand in field
    // order with the position column last, as readSchema() expects.
    text += "CREATE TABLE " + qualified(schemaName, DataTable) + "(";
    for (const auto& field : schema.fields)
        text += sql::quoteIdentifier(field.name) + ", ";
    text += sql::quoteIdentifier(PositionColumn) + " INTEGER);";
    if (orderIndex)
        text += orderIndexStatement(schemaName, schema);
    // Field numbers start at 1 and give readSchema() its order. An autoincrement field gets its
    // counter row here; TableBuilder::finish() only updates such rows and would not add a missing
    // one.
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const auto& field = schema.fields[i];
        text += "INSERT INTO " + qualified(schemaName, FieldsTable) + " VALUES("
            + std::to_string(i + 1) + ", " + sql::quoteString(field.name) + ", "
            + sql::quoteString(field.typeSpec()) + ");";
        if (field.type == FieldType::AutoIncrement)
            text += "INSERT INTO " + qualified(schemaName, CountersTable) + " VALUES("
                + sql::quoteString(field.name) + ", 1);";
    }
    text += "INSERT INTO " + qualified(schemaName, MetaTable) + " VALUES('format', "
        + std::to_string(FormatVersion) + ");";
    text += "INSERT INTO " + qualified(schemaName, MetaTable) + " VALUES('key', "
        + sql::quoteString(joinKey(schema.key)) + ");";
    if (!run(connection, text, error))
        return fail();
    return run(connection, "RELEASE velta_schema", error) || fail();
}

std::optional<TableSchema> readSchema(
    sql::Connection& connection, std::string_view schemaName, std::string& error)
{
    auto notOurs = [&](std::string reason) -> std::optional<TableSchema> {
        error = std::move(reason);
        return std::nullopt;
    };
    auto fields = connection.prepare(
        "SELECT name, type FROM " + qualified(schemaName, FieldsTable) + " ORDER BY no");
    // A missing field list points to a database that something else made, which earns the hint at
    // the import. The message is searched because SQLite's error code for this is a general one.
    if (!fields && connection.lastError().find("no such table") != std::string::npos)
        return notOurs("not a table: an SQLite database of another program (velta import "
                       "makes tables of its tables)");
    if (!fields)
        return notOurs("not a table: " + connection.lastError());
    TableSchema schema;
    while (true) {
        const auto step = fields->step();
        if (step == sql::Statement::Step::Error)
            return notOurs("not a table: " + connection.lastError());
        if (step == sql::Statement::Step::Done)
            break;
        auto def = FieldDef::make(fields->column(0).display(), fields->column(1).display());
        if (!def)
            return notOurs("not a table: bad field type \"" + fields->column(1).display() + "\"");
        schema.fields.push_back(std::move(*def));
    }

    auto meta = connection.prepare("SELECT key, value FROM " + qualified(schemaName, MetaTable));
    if (!meta)
        return notOurs("not a table: " + connection.lastError());
    // The query sets no order, so the format is judged when its row turns up and found missing
    // only after the loop. Other keys are passed over, and without a "key" row the table has no
    // key.
    bool formatSeen = false;
    while (true) {
        const auto step = meta->step();
        if (step == sql::Statement::Step::Error)
            return notOurs("not a table: " + connection.lastError());
        if (step == sql::Statement::Step::Done)
            break;
        const std::string key = meta->column(0).display();
        const Value value = meta->column(1);
        if (key == "format") {
            if (value.kind() != Value::Kind::Integer || value.integer() < 1)
                return notOurs("not a table: bad format");
            if (value.integer() > FormatVersion)
                return notOurs("table format " + value.display() + " is newer than this program");
            formatSeen = true;
        } else if (key == "key") {
            schema.key = splitKey(value.text());
        }
    }
    if (!formatSeen)
        return notOurs("not a table: no format");

    // Collected apart from `error` so that the reason can follow the "not a table" prefix.
    std::string invalid;
    if (!validateSchema(schema, invalid))
        return notOurs("not a table: " + invalid);

    // The data table must have one column per field and the position column.
    auto data
        = connection.prepare("SELECT * FROM " + qualified(schemaName, DataTable) + " LIMIT 0");
    if (!data)
        return notOurs("not a table: " + connection.lastError());
    // Three fields need four columns, the extra one for the position.
    if (data->columnCount() != static_cast<int>(schema.fields.size()) + 1)
        return notOurs("not a table: the data table does not match its fields");
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        if (!equalsIgnoreCase(data->columnName(static_cast<int>(i)), schema.fields[i].name))
            return notOurs("not a table: the data table does not match its fields");
    }
    // Prepared but not stepped: preparing alone fails when the table or one of the two columns is
    // missing.
    auto counters = connection.prepare(
        "SELECT field, next FROM " + qualified(schemaName, CountersTable) + " LIMIT 0");
    if (!counters)
        return notOurs("not a table: " + connection.lastError());
    return schema;
}

} // namespace host::data::format
