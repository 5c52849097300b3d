// Makes tables of the tables of an SQLite database that is not one of ours: each field's
// type from its declared type and its values (the fields a foreign key joins of one type,
// whichever tables are imported), the key from its PRIMARY KEY where its values allow one,
// the rows in the database's order. The database is only read.
#pragma once

#include "host/data/import/sqlite_source.h"
#include "host/data/import/table_import.h"
#include "host/data/session.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

class DatabaseImport {
public:
    DatabaseImport(Session& session, ImportOptions options);
    ~DatabaseImport();
    DatabaseImport(const DatabaseImport&) = delete;
    DatabaseImport& operator=(const DatabaseImport&) = delete;

    /// Opens the database and reads its tables, fields and foreign keys. False, with the
    /// reason, when it can't be read or is one of our tables.
    [[nodiscard]] bool open(const std::filesystem::path& file, std::string& error);
    /// Its tables, in the order they were made (views and SQLite's own are left out).
    std::vector<std::string> tableNames() const;
    /// The name the database gives `table` (found without regard to case), or empty.
    std::string tableNamed(std::string_view table) const;
    /// The fields of `table`, in order.
    std::vector<std::string> fieldNames(std::string_view table) const;
    /// Every foreign key, table by table in the order they were declared, the parent's
    /// fields filled in when the database leaves them to its primary key.
    const std::vector<ForeignKey>& foreignKeys() const;

    /// False, with the reason, when `table` is not one of the database's or has a field
    /// that the query forms can't carry.
    [[nodiscard]] bool check(std::string_view table, std::string& error) const;
    /// Gives `field` of `table` the type `spec` as --type does ("A9"; "I*" for a key field:
    /// the fields given with a * are then the table's key). False, with the reason, when
    /// the table, the field or the type is none.
    [[nodiscard]] bool giveType(
        std::string_view table, std::string_view field, std::string_view spec, std::string& error);
    /// Makes `table` into a table at `tablePath`; a dry run builds it and throws it away.
    /// A key that its values repeat is left out, and the field's note says so. False on
    /// failure, with an error naming the database, the table and the field.
    [[nodiscard]] bool run(std::string_view table, std::string_view tablePath,
        ImportedTable& result, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::data
