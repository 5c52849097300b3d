// The copy of one table of another program's SQLite database into a table, on the bulk
// path that CSV files take: the fields whose type is not settled beforehand are typed from
// a first sample of rows, every row then goes into the table builder as it is read, and
// only a value that breaks a type from the sample makes the table be read again, typed
// from all its values.
#pragma once

#include "host/data/file/sqlite_connection.h"
#include "host/data/import/column_guess.h"
#include "host/data/import/sqlite_source.h"
#include "host/data/import/table_import.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// What the copy of one table is to make.
struct CopyPlan {
    const SourceTable* table = nullptr;
    /// Per column: the type settled beforehand (given, or the same as that of the fields
    /// it joins), or nullopt when the rows are to type it.
    std::vector<std::optional<ColumnType>> settled;
    /// Per column: the field as --type names it, for the notes that suggest it.
    std::vector<std::string> options;
    std::vector<std::string> key;
};

/// Copies `plan.table` from `db` into a table at `tablePath` (replacing one there when
/// `replace`); in a dry run the table is built and thrown away, so that it refuses what a
/// real run refuses. `result` gets the fields with their notes and the rows. A failure
/// names the row and field ("row 2, field code: "x" is not a valid I"); a key that repeats
/// fails with KeyViolation.
Status copyTable(sql::SqliteConnection& db, Session& session, const ImportReading& reading,
    const CopyPlan& plan, std::string_view tablePath, bool replace, bool dryRun,
    ImportedTable& result);

} // namespace host::data
