// What an import reads of another program's SQLite database before it copies a row: its
// tables with their fields and keys, and its foreign keys, through SQLite's own pragmas.
#pragma once

#include "host/data/file/sqlite_connection.h"
#include "host/data/sql/status.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// A foreign key of the database: fields of `table` that name a row of `parent`.
struct ForeignKey {
    std::string table, parent; // as the database names them
    std::vector<std::string> fields, parentFields; // in pairs
};

struct SourceColumn {
    std::string name;
    std::string declared; // its declared type, upper case
    int keyPosition = 0; // 1-based position in the primary key, 0 when not in it
    bool notNull = false;
};

struct SourceTable {
    std::string name;
    std::vector<SourceColumn> columns;
    /// The key is the rowid (INTEGER PRIMARY KEY): whole numbers, never blank, never twice.
    bool rowidKey = false;
    /// SQLite lets a row leave a field of this key blank, and such keys may repeat: the
    /// key of a rowid table that is not the rowid, with a field not declared NOT NULL.
    bool keyMayRepeat = false;

    /// The key's fields in key order.
    std::vector<std::string> key() const;
    /// The index of the column named `field` (exact first, then without regard to case),
    /// or -1.
    int columnIndex(std::string_view field) const;
};

/// Reads the tables of `db` in the order they were made (views, virtual tables and
/// SQLite's own left out) and every foreign key, table by table in the order they were
/// declared, the parent's fields filled in where the database leaves them to its key.
Status readSourceSchema(
    sql::SqliteConnection& db, std::vector<SourceTable>& tables, std::vector<ForeignKey>& keys);

/// The table of `tables` named `name`, exact first, then without regard to case; null
/// when there is none.
const SourceTable* findSourceTable(const std::vector<SourceTable>& tables, std::string_view name);

} // namespace host::data
