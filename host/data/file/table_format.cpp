// Writes and reads the layout of a table inside its SQLite file: field list, meta
// values, autoincrement counters and the data table with its order index; turns the
// rowid layouts into indexed ones, and writes planner statistics.
#include "host/data/file/table_format.h"

#include "host/base/text.h"

namespace host::data::format {

namespace {

// Builds SQL scripts from a TableSchema and reads the schema back from what they stored.
// writeSchema() validates, picks the layout and runs one script inside a savepoint; readSchema()
// reverses this, checking the stored rows and the data table against each other before it hands
// anything out. Both pass through validateSchema(), so that a schema that could not be written is
// not accepted from a file either. convertLayout() later moves a table from a rowid layout to an
// indexed one and records the new layout in the same script, and writeStatistics() describes
// whichever layout the table then has.
constexpr std::string_view KeySeparator = "\n";
// createOrderIndex() and the row that writeStatistics() inserts must use the same name, because
// the planner finds an index's statistics by it.
constexpr std::string_view OrderIndex = "_velta_order";

struct LayoutName {
    Layout layout;
    std::string_view name;
};
// These names are stored in the files: with one changed, readSchema() would refuse existing tables
// that carry the old one as having a bad layout.
constexpr LayoutName LayoutNames[] = {
    {Layout::PositionIndex, "position index"},
    {Layout::RowidOrder, "rowid order"},
    {Layout::KeyIndex, "key index"},
    {Layout::RowidKey, "rowid key"},
};

std::string_view layoutName(Layout layout)
{
    for (const auto& entry : LayoutNames) {
        if (entry.layout == layout)
            return entry.name;
    }
    return {};
}

std::optional<Layout> layoutNamed(std::string_view name)
{
    for (const auto& entry : LayoutNames) {
        if (entry.name == name)
            return entry.layout;
    }
    return std::nullopt;
}

/// The layout a file of format 1 has.
Layout firstFormatLayout(const TableSchema& schema)
{
    // Format 1 had no rowid layouts, so the key alone decides.
    return schema.key.empty() ? Layout::PositionIndex : Layout::KeyIndex;
}

/// Whether `layout` fits the schema's key.
bool layoutFits(Layout layout, const TableSchema& schema)
{
    switch (layout) {
    case Layout::PositionIndex:
    case Layout::RowidOrder:
        return schema.key.empty();
    // Any keyed schema may have this layout, even one with a single integer key, since
    // convertLayout() turns RowidKey tables into it.
    case Layout::KeyIndex:
        return !schema.key.empty();
    case Layout::RowidKey:
        // newLayout() picks RowidKey for exactly the schemas that can have it, so the rule for a
        // key that can be the rowid stays in one place.
        return newLayout(schema) == Layout::RowidKey;
    }
    return false;
}

bool hasControlCharacter(std::string_view name)
{
    for (char c : name) {
        // Without the cast, the bytes of a UTF-8 sequence would be negative where char is signed
        // and would count as control characters. The newline refused here is also KeySeparator, so
        // a field name can't break the stored key apart.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

// Makes the text that splitKey() takes apart: the key fields Country and City become
// "Country\nCity", and a table without a key gives an empty text. Names must not be empty, or a
// separator would be lost.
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

std::vector<std::string> splitKey(const std::string& text)
{
    std::vector<std::string> key;
    // An empty text means no key. The loop below would make one empty name of it, which
    // validateSchema() then refuses as an unknown field.
    if (text.empty())
        return key;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(KeySeparator, start);
        // With "Country\nCity" the first pass finds the separator at 7 and takes "Country"; the
        // second starts at 8, finds none and takes the rest.
        key.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + KeySeparator.size();
    }
    return key;
}

std::string qualified(std::string_view schemaName, std::string_view table)
{
    // The two parts are quoted one by one; quotes around the whole would make the dot part of a
    // single name.
    return sql::quoteIdentifier(schemaName) + "." + sql::quoteIdentifier(table);
}

/// CREATE TABLE of a data table named `table` with the columns of `schema`; with
/// `rowidKey`, the one key field is the rowid.
std::string createDataTable(
    std::string_view schemaName, std::string_view table, const TableSchema& schema, bool rowidKey)
{
    std::string text = "CREATE TABLE " + qualified(schemaName, table) + "(";
    for (const auto& field : schema.fields) {
        text += sql::quoteIdentifier(field.name);
        // SQLite makes a column the rowid itself only when its declared type is exactly INTEGER
        // and it is the primary key. The flag is tested first, because front() needs a key that is
        // not empty.
        if (rowidKey && field.name == schema.key.front())
            text += " INTEGER PRIMARY KEY";
        // The comma can follow every field, as the position column always closes the list.
        text += ", ";
    }
    return text + sql::quoteIdentifier(PositionColumn) + " INTEGER);";
}

std::string createOrderIndex(std::string_view schemaName, const std::vector<std::string>& columns)
{
    // In SQLite's syntax the index name carries the database name, and the table after ON must
    // stand without one.
    std::string text = "CREATE UNIQUE INDEX " + qualified(schemaName, OrderIndex) + " ON "
        + sql::quoteIdentifier(DataTable) + "(";
    for (size_t i = 0; i < columns.size(); ++i)
        text += (i ? ", " : "") + sql::quoteIdentifier(columns[i]);
    return text + ");";
}

std::string setLayout(std::string_view schemaName, Layout layout)
{
    // The key column is the meta table's primary key, so this adds the row to a new table and
    // replaces it in a converted one.
    return "INSERT OR REPLACE INTO " + qualified(schemaName, MetaTable) + " VALUES('layout', "
        + sql::quoteString(layoutName(layout)) + ");";
}

} // namespace

Layout newLayout(const TableSchema& schema)
{
    if (schema.key.empty())
        return Layout::RowidOrder;
    // Only a single integer key can be the rowid: a key of one Long field gives RowidKey, while
    // two Long fields or one Alpha field give KeyIndex. A key name that matches no field is
    // treated as Alpha.
    if (schema.key.size() == 1) {
        const auto field = schema.indexOf(schema.key.front());
        const FieldType type = field ? schema.fields[*field].type : FieldType::Alpha;
        if (type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoIncrement)
            return Layout::RowidKey;
    }
    return Layout::KeyIndex;
}

bool ordersByRowid(Layout layout)
{
    return layout == Layout::RowidOrder || layout == Layout::RowidKey;
}

bool isReservedName(std::string_view name)
{
    // A column named "_rowid_" would hide the real rowid, which convertLayout() reads and writes
    // under that name.
    return equalsIgnoreCase(name, PositionColumn) || equalsIgnoreCase(name, "_rowid_");
}

Status validateSchema(const TableSchema& schema)
{
    const auto invalid
        = [](std::string reason) { return Status(StatusCode::Invalid, std::move(reason)); };
    if (schema.fields.empty())
        return invalid("a table needs at least one field");
    if (schema.fields.size() > MaxTableFields)
        return invalid(std::to_string(schema.fields.size()) + " fields: a table has at most "
            + std::to_string(MaxTableFields));
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const FieldDef& field = schema.fields[i];
        if (field.name.empty() || hasControlCharacter(field.name))
            return invalid("invalid field name \"" + field.name + "\"");
        if (isReservedName(field.name))
            return invalid("reserved field name \"" + field.name + "\"");
        if (field.type == FieldType::Alpha && (field.width < 1 || field.width > 255))
            return invalid("invalid width for field \"" + field.name + "\"");
        // SQLite compares column names without regard to case, so "Name" and "NAME" could not
        // stand in one table.
        for (size_t j = 0; j < i; ++j) {
            if (equalsIgnoreCase(schema.fields[j].name, field.name))
                return invalid("field name \"" + field.name + "\" repeats");
        }
    }
    for (size_t i = 0; i < schema.key.size(); ++i) {
        const auto& name = schema.key[i];
        std::optional<size_t> index;
        for (size_t f = 0; f < schema.fields.size(); ++f) {
            // Key names must match in exact case, as createDataTable() compares them that way too.
            // Field names are unique by now, so at most one matches.
            if (schema.fields[f].name == name)
                index = f;
        }
        if (!index)
            return invalid("key field \"" + name + "\" is not a field");
        const FieldType type = schema.fields[*index].type;
        if (type == FieldType::Memo || type == FieldType::FormattedMemo
            || type == FieldType::Binary)
            return invalid("key field \"" + name + "\" can't be a memo or binary field");
        for (size_t j = 0; j < i; ++j) {
            if (schema.key[j] == name)
                return invalid("key field \"" + name + "\" repeats");
        }
    }
    return {};
}

// The script is put together in full before it runs, with the tables first and then the rows that
// describe them.
Status writeSchema(
    sql::Connection& connection, std::string_view schemaName, const TableSchema& schema)
{
    if (Status valid = validateSchema(schema); !valid.ok())
        return valid;
    // One savepoint around it all, which takes no lock of the other attached databases:
    // a failure leaves nothing behind.
    if (Status begun = connection.exec("SAVEPOINT velta_schema"); !begun.ok())
        return begun;
    // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow. Their
    // own results are dropped in favour of the failure that led here.
    const auto failed = [&](Status failure) {
        (void)connection.exec("ROLLBACK TO velta_schema");
        (void)connection.exec("RELEASE velta_schema");
        return failure;
    };

    std::string text = "CREATE TABLE " + qualified(schemaName, FieldsTable)
        + "(no INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL);" + "CREATE TABLE "
        + qualified(schemaName, MetaTable) + "(key TEXT PRIMARY KEY, value);" + "CREATE TABLE "
        + qualified(schemaName, CountersTable) + "(field TEXT PRIMARY KEY, next INTEGER NOT NULL);";
    const Layout layout = newLayout(schema);
    text += createDataTable(schemaName, DataTable, schema, layout == Layout::RowidKey);
    if (layout == Layout::KeyIndex)
        text += createOrderIndex(schemaName, schema.key);
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        const auto& field = schema.fields[i];
        // Numbers start at 1 and follow the schema's order, which readSchema() restores with ORDER
        // BY no.
        text += "INSERT INTO " + qualified(schemaName, FieldsTable) + " VALUES("
            + std::to_string(i + 1) + ", " + sql::quoteString(field.name) + ", "
            + sql::quoteString(field.typeSpec()) + ");";
        if (field.type == FieldType::AutoIncrement)
            text += "INSERT INTO " + qualified(schemaName, CountersTable) + " VALUES("
                + sql::quoteString(field.name) + ", 1);";
    }
    text += "INSERT INTO " + qualified(schemaName, MetaTable) + " VALUES('format', "
        + std::to_string(FormatVersion) + ");";
    // This row is written for an unkeyed table too, with an empty text.
    text += "INSERT INTO " + qualified(schemaName, MetaTable) + " VALUES('key', "
        + sql::quoteString(joinKey(schema.key)) + ");";
    text += setLayout(schemaName, layout);
    if (Status written = connection.exec(text); !written.ok())
        return failed(std::move(written));
    // When no transaction is open around it, releasing the savepoint is the commit, which can
    // itself fail.
    if (Status released = connection.exec("RELEASE velta_schema"); !released.ok())
        return failed(std::move(released));
    return {};
}

StatusOr<TableSchema> readSchema(
    sql::Connection& connection, std::string_view schemaName, Layout* layout)
{
    const auto notOurs
        = [](std::string reason) { return Status(StatusCode::Invalid, std::move(reason)); };
    // A read that failed keeps its code: a locked file is locked, not foreign.
    const auto failed = [](const Status& status) { return status.within("not a table"); };
    auto prepared = connection.prepare(
        "SELECT name, type FROM " + qualified(schemaName, FieldsTable) + " ORDER BY no");
    // SQLite reports a missing table with its general error code, so only the message tells
    // another program's database from a failed read.
    if (!prepared.ok() && prepared.status().message().find("no such table") != std::string::npos)
        return notOurs("not a table: an SQLite database of another program (velta import "
                       "makes tables of its tables)");
    if (!prepared.ok())
        return failed(prepared.status());
    auto& fields = *prepared;
    TableSchema schema;
    while (true) {
        const auto step = fields->step();
        if (step == sql::Statement::Step::Error)
            return failed(fields->status());
        if (step == sql::Statement::Step::Done)
            break;
        auto def = FieldDef::make(fields->column(0).display(), fields->column(1).display());
        if (!def)
            return notOurs("not a table: bad field type \"" + fields->column(1).display() + "\"");
        schema.fields.push_back(std::move(*def));
    }

    // The rows come in no fixed order, so checks that need more than one of them wait until the
    // loop is done. Unknown keys are passed over.
    auto preparedMeta
        = connection.prepare("SELECT key, value FROM " + qualified(schemaName, MetaTable));
    if (!preparedMeta.ok())
        return failed(preparedMeta.status());
    auto& meta = *preparedMeta;
    int64_t format = 0;
    std::optional<std::string> layoutText;
    while (true) {
        const auto step = meta->step();
        if (step == sql::Statement::Step::Error)
            return failed(meta->status());
        if (step == sql::Statement::Step::Done)
            break;
        const std::string key = meta->column(0).display();
        const Value value = meta->column(1);
        if (key == "format") {
            if (value.kind() != Value::Kind::Integer || value.integer() < 1)
                return notOurs("not a table: bad format");
            if (value.integer() > FormatVersion)
                return notOurs("table format " + value.display() + " is newer than this program");
            format = value.integer();
        } else if (key == "key") {
            schema.key = splitKey(value.text());
        } else if (key == "layout") {
            layoutText = value.display();
        }
    }
    // Values below 1 were refused above, so 0 can only mean that there was no such row.
    if (format == 0)
        return notOurs("not a table: no format");

    if (Status valid = validateSchema(schema); !valid.ok())
        return valid.within("not a table");
    Layout stored = firstFormatLayout(schema);
    if (format >= 2) {
        // From format 2 on the layout must be named and must suit the key: "rowid key" with a key
        // of two fields is refused, as is "rowid order" with any key.
        const auto named = layoutText ? layoutNamed(*layoutText) : std::nullopt;
        if (!named || !layoutFits(*named, schema))
            return notOurs("not a table: bad layout");
        stored = *named;
    }

    // The data table must have one column per field and the position column.
    auto preparedData
        = connection.prepare("SELECT * FROM " + qualified(schemaName, DataTable) + " LIMIT 0");
    if (!preparedData.ok())
        return failed(preparedData.status());
    auto& data = *preparedData;
    // Three fields call for four columns. The count is checked first so that the loop below asks
    // only for columns that exist.
    if (data->columnCount() != static_cast<int>(schema.fields.size()) + 1)
        return notOurs("not a table: the data table does not match its fields");
    for (size_t i = 0; i < schema.fields.size(); ++i) {
        if (!equalsIgnoreCase(data->columnName(static_cast<int>(i)), schema.fields[i].name))
            return notOurs("not a table: the data table does not match its fields");
    }
    // Preparing is enough here: it fails when the table or one of the two columns is missing, and
    // no row is read.
    if (auto counters = connection.prepare(
            "SELECT field, next FROM " + qualified(schemaName, CountersTable) + " LIMIT 0");
        !counters.ok())
        return failed(counters.status());
    // Set only on success; after a failure the caller's variable is unchanged.
    if (layout)
        *layout = stored;
    return schema;
}

// Runs several statements without a savepoint of its own, so the caller's transaction must undo a
// failure halfway. A layout that is already indexed is returned as it is, with nothing written.
StatusOr<Layout> convertLayout(sql::Connection& connection, std::string_view schemaName,
    const TableSchema& schema, Layout layout)
{
    const std::string data = qualified(schemaName, DataTable);
    const std::string position = sql::quoteIdentifier(PositionColumn);
    if (layout == Layout::RowidOrder) {
        // Positions are filled in before the unique index is built over them. The rows with rowids
        // 1 and 2 get PositionStep and twice PositionStep, so the order stays the same.
        const std::string text = "UPDATE " + data + " SET " + position + " = _rowid_ * "
            + std::to_string(PositionStep) + ";"
            + createOrderIndex(schemaName, {std::string(PositionColumn)})
            + setLayout(schemaName, Layout::PositionIndex);
        if (Status converted = connection.exec(text); !converted.ok())
            return converted;
        return Layout::PositionIndex;
    }
    if (layout != Layout::RowidKey)
        return layout;
    // The data table is made again with the key as a plain column; rows keep their rowids.
    constexpr std::string_view Rebuilt = "_velta_data";
    std::string columns;
    for (const auto& field : schema.fields)
        columns += sql::quoteIdentifier(field.name) + ", ";
    columns += position;
    // Naming _rowid_ on both sides carries the rowids over: the row with key 7 keeps rowid 7 and
    // gets 7 as a plain value in its key column. The old table must be dropped before the new one
    // can take its name, and the index comes after the rename because createOrderIndex() names the
    // final table.
    const std::string text = createDataTable(schemaName, Rebuilt, schema, false) + "INSERT INTO "
        + qualified(schemaName, Rebuilt) + "(_rowid_, " + columns + ") SELECT _rowid_, " + columns
        + " FROM " + data + ";" + "DROP TABLE " + data + ";" + "ALTER TABLE "
        + qualified(schemaName, Rebuilt) + " RENAME TO " + sql::quoteIdentifier(DataTable) + ";"
        + createOrderIndex(schemaName, schema.key) + setLayout(schemaName, Layout::KeyIndex);
    if (Status converted = connection.exec(text); !converted.ok())
        return converted;
    return Layout::KeyIndex;
}

Status writeStatistics(sql::Connection& connection, std::string_view schemaName, Layout layout,
    const TableSchema& schema, int64_t rows)
{
    // Analysing the small meta table makes sqlite_stat1 in a file that has none.
    const std::string stat = qualified(schemaName, "sqlite_stat1");
    // Old rows for the data table go first, so that repeated calls don't pile up; with `rows` at 0
    // in the other layouts none are put back.
    std::string text = "ANALYZE " + qualified(schemaName, MetaTable) + ";DELETE FROM " + stat
        + " WHERE tbl = " + sql::quoteString(DataTable) + ";";
    if (layout == Layout::KeyIndex && schema.key.size() > 1) {
        // How many rows share a leading part of the key takes a look at the rows; a
        // bounded sample is enough for the planner.
        text += "PRAGMA analysis_limit = 1000; ANALYZE " + qualified(schemaName, DataTable)
            + "; PRAGMA analysis_limit = 0;";
    } else if (rows > 0) {
        const bool indexed = !ordersByRowid(layout);
        // For these layouts the figures are known without reading the table. With 5000 rows an
        // index gets "5000 1", meaning 5000 entries and one row for each value; a rowid layout
        // gets "5000" and NULL in place of an index name.
        text += "INSERT INTO " + stat + " VALUES(" + sql::quoteString(DataTable) + ", "
            + (indexed ? sql::quoteString(OrderIndex) : std::string("NULL")) + ", "
            + sql::quoteString(std::to_string(rows) + (indexed ? " 1" : "")) + ");";
    }
    return connection.exec(text);
}

} // namespace host::data::format
