// Reading the schema of another program's SQLite database: sqlite_schema for its tables,
// then table_list, table_info and foreign_key_list for each.
#include "host/data/import/sqlite_source.h"

#include "host/base/text.h"

#include <algorithm>

namespace host::data {

namespace {

/// Calls `row` on every row of `sql`; its failure, if any.
template <typename Row>
Status eachRow(sql::SqliteConnection& db, const std::string& text, const Row& row)
{
    auto prepared = db.prepare(text);
    if (!prepared.ok())
        return prepared.status();
    auto& statement = **prepared;
    while (true) {
        const auto step = statement.step();
        // Done ends the loop with success and any other step but a row with the statement's error.
        // Rows handed over before an error are not taken back, so the caller's lists may be partly
        // filled.
        if (step != sql::Statement::Step::Row)
            return step == sql::Statement::Step::Done ? okStatus() : statement.status();
        row(statement);
    }
}

/// Reads the fields of `table`, its kind of key, and its foreign keys into `keys`.
Status readTable(sql::SqliteConnection& db, SourceTable& table, std::vector<ForeignKey>& keys)
{
    const std::string name = sql::quoteString(table.name);
    if (Status read = eachRow(db, "PRAGMA table_info(" + name + ")",
            [&table](sql::Statement& columns) {
                // The type is put in upper case because the later tests for INTEGER, CHAR and the
                // like compare upper-case text.
                table.columns.push_back(
                    {columns.column(1).display(), toUpper(columns.column(2).display()),
                        static_cast<int>(columns.column(5).integer()),
                        columns.column(3).integer() != 0});
            });
        !read.ok())
        return read;
    // Stays false unless the list marks the table as WITHOUT ROWID; such a table has no rowid for
    // its key to stand for.
    bool withoutRowid = false;
    if (Status read = eachRow(db, "PRAGMA table_list(" + name + ")",
            [&withoutRowid](sql::Statement& list) {
                withoutRowid = withoutRowid || list.column(4).integer() != 0;
            });
        !read.ok())
        return read;
    // Works from the columns, so it has to come after table_info was read.
    const std::vector<std::string> key = table.key();
    if (key.size() == 1 && !withoutRowid) {
        // Only a column declared INTEGER, exactly, stands for the rowid.
        table.rowidKey = table.columns[static_cast<size_t>(table.columnIndex(key.front()))].declared
            == "INTEGER";
    }
    // With PRIMARY KEY (a, b) and b not declared NOT NULL, SQLite takes the row (1, NULL) twice.
    // In a WITHOUT ROWID table it refuses blanks in the key, so those are left out.
    table.keyMayRepeat = !key.empty() && !withoutRowid && !table.rowidKey
        && std::any_of(table.columns.begin(), table.columns.end(),
            [](const SourceColumn& column) { return column.keyPosition > 0 && !column.notNull; });

    // SQLite numbers a table's keys from the last declared.
    const size_t first = keys.size();
    // SQLite's ids start at 0, so the first row always opens a key and `keys.back()` below is this
    // table's.
    int64_t id = -1;
    if (Status read = eachRow(db, "PRAGMA foreign_key_list(" + name + ")",
            [&](sql::Statement& list) {
                // A key of several fields comes as consecutive rows with one id, one row for each
                // pair of fields.
                if (list.column(0).integer() != id) {
                    id = list.column(0).integer();
                    keys.push_back({table.name, list.column(2).display(), {}, {}});
                }
                keys.back().fields.push_back(list.column(3).display());
                keys.back().parentFields.push_back(list.column(4).display());
            });
        !read.ok())
        return read;
    // Keys declared A, B arrive as B, A and are turned back; the pairs within each key keep their
    // order.
    std::reverse(keys.begin() + static_cast<std::ptrdiff_t>(first), keys.end());
    return {};
}

} // namespace

std::vector<std::string> SourceTable::key() const
{
    std::vector<std::pair<int, std::string>> positions;
    for (const auto& column : columns) {
        if (column.keyPosition > 0)
            positions.emplace_back(column.keyPosition, column.name);
    }
    // Sorts by position in the key, which may differ from the order of the columns: a at position
    // 2 and b at position 1 give b, a.
    std::sort(positions.begin(), positions.end());
    std::vector<std::string> names;
    for (auto& position : positions)
        names.push_back(std::move(position.second));
    return names;
}

int SourceTable::columnIndex(std::string_view field) const
{
    // Two passes, so that an exact name later in the table wins over an earlier one that differs
    // only in case.
    for (bool exact : {true, false}) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (exact ? columns[i].name == field : equalsIgnoreCase(columns[i].name, field))
                return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer leads into `tables` and holds only as long as that vector is not changed.
const SourceTable* findSourceTable(const std::vector<SourceTable>& tables, std::string_view name)
{
    for (bool exact : {true, false}) {
        for (const auto& table : tables) {
            if (exact ? table.name == name : equalsIgnoreCase(table.name, name))
                return &table;
        }
    }
    return nullptr;
}

Status readSourceSchema(
    sql::SqliteConnection& db, std::vector<SourceTable>& tables, std::vector<ForeignKey>& keys)
{
    tables.clear();
    keys.clear();
    // The underscore is escaped because LIKE takes it for any character: "sqlite_x" is left out,
    // while a table named "sqlitex" stays.
    if (Status listed = eachRow(db,
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
            "ESCAPE '\\' AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY rowid",
            [&tables](sql::Statement& names) {
                tables.push_back({names.column(0).display(), {}});
            });
        !listed.ok())
        return listed;
    for (auto& table : tables) {
        if (Status read = readTable(db, table, keys); !read.ok())
            return read;
    }
    // A key that names no parent field means the parent's primary key.
    for (auto& key : keys) {
        // Done once all tables are read, as a key may point to a table made after its own. A key
        // whose parent is not found is kept as declared.
        const SourceTable* parent = findSourceTable(tables, key.parent);
        if (!parent)
            continue;
        key.parent = parent->name;
        const std::vector<std::string> primary = parent->key();
        for (size_t i = 0; i < key.parentFields.size(); ++i) {
            // Fields are matched by position: the second one left out takes the second field of
            // the parent's key. With no such field it stays empty.
            if (key.parentFields[i].empty() && i < primary.size())
                key.parentFields[i] = primary[i];
        }
    }
    return {};
}

} // namespace host::data
