// Makes tables of the tables of an SQLite database that is not one of ours: each field's
// type from its declared type and its values, the key from its PRIMARY KEY, the rows
// in the database's order. The database is only read.
#pragma once

#include "host/data/import/table_import.h"
#include "host/data/session.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// A foreign key of the database: fields of `table` that name a row of `parent`.
struct ForeignKey {
    std::string table, parent; // as the database names them
    std::vector<std::string> fields, parentFields; // in pairs
};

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
    /// The fields of `table`, in order.
    std::vector<std::string> fieldNames(std::string_view table) const;
    /// Every foreign key, table by table in the order they were declared, the parent's
    /// fields filled in when the database leaves them to its primary key.
    const std::vector<ForeignKey>& foreignKeys() const;

    /// False, with the reason, when `table` is not one of the database's or has a field
    /// that the query forms can't carry.
    [[nodiscard]] bool check(std::string_view table, std::string& error) const;
    /// Makes `table` into a table at `tablePath` (only reads it in a dry run). False on
    /// failure, with an error naming the database, the table and the field.
    [[nodiscard]] bool run(std::string_view table, std::string_view tablePath,
        ImportedTable& result, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace host::data
