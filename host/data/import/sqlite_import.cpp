// Reading another program's SQLite database into tables: its schema through SQLite's
// own pragmas, each column's type from the declared type and a scan of the values, then
// a copy of the rows through the table builder.
#include "host/data/import/sqlite_import.h"

#include "host/base/field_names.h"
#include "host/base/text.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/import/column_guess.h"
#include "host/data/import/csv_reader.h"
#include "host/data/import/table_builder.h"

#include <algorithm>
#include <functional>

namespace host::data {

namespace {

struct Column {
    std::string name;
    std::string declared; // upper case
    int keyPosition = 0; // 1-based position in the primary key, 0 when not in it
};

struct SourceTable {
    std::string name;
    std::vector<Column> columns;
};

enum class Affinity { Integer, Text, Blob, Real, Numeric };

// SQLite's rules for the affinity of a declared type.
Affinity affinityOf(const std::string& declared)
{
    if (declared.find("INT") != std::string::npos)
        return Affinity::Integer;
    if (declared.find("CHAR") != std::string::npos || declared.find("CLOB") != std::string::npos
        || declared.find("TEXT") != std::string::npos)
        return Affinity::Text;
    if (declared.empty() || declared.find("BLOB") != std::string::npos)
        return Affinity::Blob;
    if (declared.find("REAL") != std::string::npos || declared.find("FLOA") != std::string::npos
        || declared.find("DOUB") != std::string::npos)
        return Affinity::Real;
    return Affinity::Numeric;
}

/// The type a declared type names beyond its affinity: BOOLEAN, DATE, DATETIME, TIME.
std::optional<FieldType> namedType(const std::string& declared)
{
    if (declared.find("BOOL") != std::string::npos)
        return FieldType::Logical;
    if (declared.find("DATETIME") != std::string::npos
        || declared.find("TIMESTAMP") != std::string::npos)
        return FieldType::Timestamp;
    if (declared.find("DATE") != std::string::npos)
        return FieldType::Date;
    if (declared.find("TIME") != std::string::npos)
        return FieldType::Time;
    return std::nullopt;
}

/// The n of "VARCHAR(n)", or 0.
int declaredLength(const std::string& declared)
{
    const size_t open = declared.find('(');
    if (open == std::string::npos)
        return 0;
    int length = 0;
    for (size_t i = open + 1; i < declared.size() && declared[i] >= '0' && declared[i] <= '9'; ++i)
        length = std::min(length * 10 + (declared[i] - '0'), 100000);
    return length;
}

/// Steps `statement` to its end, calling `row` on each row; false on an error.
/// Calls `row` on every row of `statement`; its failure, if any.
Status eachRow(sql::Statement& statement, const std::function<void()>& row)
{
    while (true) {
        const auto step = statement.step();
        if (step != sql::Statement::Step::Row)
            return step == sql::Statement::Step::Done ? okStatus() : statement.status();
        row();
    }
}

/// What the values of one column are.
struct ColumnScan {
    explicit ColumnScan(const ImportReading& reading)
        : text(reading)
    {
    }
    void see(const Value& value)
    {
        switch (value.kind()) {
        case Value::Kind::Blank:
            return;
        case Value::Kind::Integer:
        case Value::Kind::Logical:
            ++integers;
            low = std::min(low, value.integer());
            high = std::max(high, value.integer());
            break;
        case Value::Kind::Number:
            ++reals;
            break;
        case Value::Kind::Text:
            ++texts;
            break;
        case Value::Kind::Bytes:
            ++blobs;
            return;
        }
        const std::string shown = value.display();
        text.see(shown, isAscii(shown));
    }

    FieldDef type(const Column& column) const;

    ColumnGuess text; // over every value as text
    int64_t integers = 0, reals = 0, texts = 0, blobs = 0;
    int64_t low = INT64_MAX, high = INT64_MIN;
};

FieldDef ColumnScan::type(const Column& column) const
{
    FieldDef def {column.name};
    const Affinity affinity = affinityOf(column.declared);
    const auto named = namedType(column.declared);
    const ColumnType guessed = text.type(column.name);
    auto textType = [&]() {
        def = guessed.field;
        const int length = declaredLength(column.declared);
        if (def.type == FieldType::Alpha && length >= def.width && length <= 255)
            def.width = length;
        return def;
    };
    if (blobs > 0) {
        def.type = FieldType::Binary;
        return def;
    }
    if (integers + reals + texts == 0) {
        // No values: the declared type alone.
        if (named)
            def.type = *named;
        else if (affinity == Affinity::Integer)
            def.type = FieldType::Long;
        else if (affinity == Affinity::Real || affinity == Affinity::Numeric)
            def.type = FieldType::Number;
        else if (affinity == Affinity::Text)
            return textType();
        else
            def.width = 1;
        return def;
    }
    if (named && guessed.field.type == *named)
        return guessed.field;
    if (named == FieldType::Logical && texts == 0 && low >= 0 && high <= 1) {
        def.type = FieldType::Logical;
        return def;
    }
    if (texts == 0) {
        // Numbers only: I within 32 bits, N while a double holds them exactly.
        constexpr int64_t Exact = int64_t(1) << 53;
        if (reals == 0 && low >= INT32_MIN && high <= INT32_MAX)
            def.type = FieldType::Long;
        else if (reals > 0 || (low >= -Exact && high <= Exact))
            def.type = FieldType::Number;
        else
            return textType();
        return def;
    }
    // Text in a text column stays text, unless it is dates, times or timestamps.
    const FieldType type = guessed.field.type;
    if (affinity == Affinity::Text && type != FieldType::Date && type != FieldType::Timestamp
        && type != FieldType::Time)
        return textType();
    return guessed.field.type == FieldType::Alpha ? textType() : guessed.field;
}

} // namespace

struct DatabaseImport::Impl {
    Impl(Session& s, ImportOptions o)
        : session(s)
        , options(std::move(o))
        , reading(options)
    {
    }
    const SourceTable* find(std::string_view name) const
    {
        for (const auto& table : tables) {
            if (table.name == name)
                return &table;
        }
        for (const auto& table : tables) {
            if (equalsIgnoreCase(table.name, name))
                return &table;
        }
        return nullptr;
    }
    std::string where(const SourceTable& table) const
    {
        return file.string() + ": table " + table.name + ": ";
    }

    Session& session;
    ImportOptions options;
    ImportReading reading;
    std::filesystem::path file;
    std::unique_ptr<sql::SqliteConnection> db;
    std::vector<SourceTable> tables;
    std::vector<ForeignKey> keys;
};

DatabaseImport::DatabaseImport(Session& session, ImportOptions options)
    : m_impl(std::make_unique<Impl>(session, std::move(options)))
{
}

DatabaseImport::~DatabaseImport() = default;

bool DatabaseImport::open(const std::filesystem::path& file, std::string& error)
{
    auto& impl = *m_impl;
    impl.file = file;
    auto opened = sql::SqliteConnection::open(file, sql::OpenMode::ReadOnly);
    if (!opened.ok()) {
        error = file.string() + ": " + opened.status().message();
        return false;
    }
    impl.db = std::move(*opened);
    if (format::readSchema(*impl.db, "main").ok()) {
        error = file.string()
            + ": the file is a table already; copy it into the working directory to use it";
        return false;
    }
    auto fail = [&](const Status& status) {
        error = file.string() + ": " + status.message();
        return false;
    };
    {
        auto list = impl.db->prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY rowid");
        if (!list.ok())
            return fail(list.status());
        auto& names = **list;
        if (Status listed = eachRow(names,
                [&]() {
                    impl.tables.push_back({names.column(0).display(), {}});
                });
            !listed.ok())
            return fail(listed);
    }
    for (auto& table : impl.tables) {
        auto prepared = impl.db->prepare("PRAGMA table_info(" + sql::quoteString(table.name) + ")");
        if (!prepared.ok())
            return fail(prepared.status());
        auto& columns = *prepared;
        while (columns->step() == sql::Statement::Step::Row) {
            table.columns.push_back(
                {columns->column(1).display(), toUpper(columns->column(2).display()),
                    static_cast<int>(columns->column(5).integer())});
        }
    }
    for (const auto& table : impl.tables) {
        auto prepared
            = impl.db->prepare("PRAGMA foreign_key_list(" + sql::quoteString(table.name) + ")");
        if (!prepared.ok())
            return fail(prepared.status());
        auto& keys = *prepared;
        // SQLite numbers a table's keys from the last declared.
        const size_t first = impl.keys.size();
        int64_t id = -1;
        while (keys->step() == sql::Statement::Step::Row) {
            if (keys->column(0).integer() != id) {
                id = keys->column(0).integer();
                impl.keys.push_back({table.name, keys->column(2).display(), {}, {}});
            }
            impl.keys.back().fields.push_back(keys->column(3).display());
            impl.keys.back().parentFields.push_back(keys->column(4).display());
        }
        std::reverse(impl.keys.begin() + static_cast<std::ptrdiff_t>(first), impl.keys.end());
    }
    // A key that names no parent field means the parent's primary key.
    for (auto& key : impl.keys) {
        const SourceTable* parent = impl.find(key.parent);
        if (!parent)
            continue;
        key.parent = parent->name;
        std::vector<std::string> primary;
        for (int position = 1; primary.size() < parent->columns.size(); ++position) {
            bool found = false;
            for (const auto& column : parent->columns) {
                if (column.keyPosition == position) {
                    primary.push_back(column.name);
                    found = true;
                }
            }
            if (!found)
                break;
        }
        for (size_t i = 0; i < key.parentFields.size(); ++i) {
            if (key.parentFields[i].empty() && i < primary.size())
                key.parentFields[i] = primary[i];
        }
    }
    return true;
}

std::vector<std::string> DatabaseImport::tableNames() const
{
    std::vector<std::string> names;
    for (const auto& table : m_impl->tables)
        names.push_back(table.name);
    return names;
}

std::vector<std::string> DatabaseImport::fieldNames(std::string_view table) const
{
    std::vector<std::string> names;
    if (const SourceTable* found = m_impl->find(table)) {
        for (const auto& column : found->columns)
            names.push_back(column.name);
    }
    return names;
}

const std::vector<ForeignKey>& DatabaseImport::foreignKeys() const
{
    return m_impl->keys;
}

bool DatabaseImport::check(std::string_view table, std::string& error) const
{
    const SourceTable* found = m_impl->find(table);
    if (!found) {
        error = m_impl->file.string() + ": the database has no table " + std::string(table);
        return false;
    }
    for (const auto& column : found->columns) {
        std::string fault
            = column.name.empty() ? "a field has no name" : queryFieldNameFault(column.name);
        if (fault.empty() && format::isReservedName(column.name))
            fault = "the name is kept for the table's own use";
        if (!fault.empty()) {
            error = m_impl->where(*found) + "field \"" + column.name + "\": " + fault
                + "; rename the column in the database, or leave the table out (--table names "
                  "the tables to import)";
            return false;
        }
    }
    return true;
}

bool DatabaseImport::run(std::string_view tableName, std::string_view tablePath,
    ImportedTable& result, std::string& error)
{
    result = {};
    auto& impl = *m_impl;
    if (!check(tableName, error))
        return false;
    const SourceTable& table = *impl.find(tableName);
    std::string select;
    for (const auto& column : table.columns)
        select += (select.empty() ? "" : ", ") + sql::quoteIdentifier(column.name);
    select = "SELECT " + select + " FROM " + sql::quoteIdentifier(table.name);
    auto fail = [&](const Status& status) {
        error = impl.where(table) + status.message();
        return false;
    };

    // The types, from a first look at every value.
    std::vector<ColumnScan> scans;
    for (size_t i = 0; i < table.columns.size(); ++i)
        scans.emplace_back(impl.reading);
    auto prepared = impl.db->prepare(select);
    if (!prepared.ok())
        return fail(prepared.status());
    auto& rows = *prepared;
    const auto scan = [&]() {
        for (size_t i = 0; i < scans.size(); ++i)
            scans[i].see(rows->column(static_cast<int>(i)));
    };
    if (Status scanned = eachRow(*rows, scan); !scanned.ok())
        return fail(scanned);
    rows->reset();
    TableSchema schema;
    std::vector<std::pair<int, std::string>> key;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const FieldDef def = scans[i].type(table.columns[i]);
        schema.fields.push_back(def);
        result.fields.push_back({def, {}});
        if (table.columns[i].keyPosition > 0)
            key.emplace_back(table.columns[i].keyPosition, def.name);
    }
    std::sort(key.begin(), key.end());
    for (const auto& [position, name] : key)
        schema.key.push_back(name);
    if (Status keyFault = schema.key.empty() ? okStatus() : format::validateSchema(schema);
        !keyFault.ok()) {
        schema.key.clear(); // a memo or binary key: the table keeps the database's order
        result.fields.front().note = "no key: " + keyFault.message();
    }
    result.schema = schema;
    if (impl.options.dryRun) {
        while (rows->step() == sql::Statement::Step::Row)
            ++result.rows;
        return true;
    }

    // The rows.
    TableBuilder builder(impl.session);
    if (Status begun = builder.begin(tablePath, schema, impl.options.replace); !begun.ok())
        return fail(begun);
    std::vector<ValueConverter> converters;
    for (const auto& field : schema.fields)
        converters.emplace_back(field, DateOrder::MonthDayYear, impl.reading);
    std::vector<Value> values(schema.fields.size());
    int64_t row = 0;
    while (true) {
        const auto step = rows->step();
        if (step == sql::Statement::Step::Error)
            return fail(rows->status());
        if (step == sql::Statement::Step::Done)
            break;
        ++row;
        for (size_t i = 0; i < values.size(); ++i) {
            Value value = rows->column(static_cast<int>(i));
            const FieldType type = schema.fields[i].type;
            if (value.kind() == Value::Kind::Text && type != FieldType::Binary) {
                auto converted = converters[i](value.text());
                if (!converted) {
                    error = impl.where(table) + "row " + std::to_string(row) + ", field "
                        + schema.fields[i].name + ": \"" + value.text() + "\" is not a valid "
                        + schema.fields[i].typeSpec();
                    return false;
                }
                value = std::move(*converted);
            } else if (type == FieldType::Alpha || type == FieldType::Memo) {
                value = Value(value.display());
            }
            values[i] = std::move(value);
        }
        if (Status appended = builder.append(values); !appended.ok()) {
            error = impl.where(table) + "row " + std::to_string(row)
                + (builder.failedField() >= 0 ? ", field "
                            + schema.fields[static_cast<size_t>(builder.failedField())].name
                                              : std::string())
                + ": " + appended.message();
            return false;
        }
    }
    result.rows = builder.rowCount();
    if (Status finished = builder.finish(); !finished.ok())
        return fail(finished);

    result.file = impl.session.resolve(tablePath)->full();
    return true;
}

} // namespace host::data
