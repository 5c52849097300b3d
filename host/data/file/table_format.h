// How a table lives in its SQLite file. A file is one of our tables when it holds
// the fields table; the data table has one column per field, with no declared type
// so that SQLite's affinity never changes a value ("00123" stays text).
//
//   _velta_fields(no INTEGER PRIMARY KEY, name TEXT, type TEXT)  field order, host types
//   _velta_meta(key TEXT PRIMARY KEY, value)          "format" = 2, "key" = names, "layout"
//   _velta_counters(field TEXT PRIMARY KEY, next INTEGER)         next value of each + field
//   data(<fields...>, _velta_pos INTEGER)                         the rows
//
// The layout says how the data table keeps table order (see Layout). Format 1 files
// have no "layout": an unkeyed one is a PositionIndex table, a keyed one a KeyIndex
// table, and they are read and written as they are.
// Storage: A, M, F as TEXT; N, $ as REAL; S, I, + as INTEGER; L as INTEGER 0/1;
// D, T, @ as ISO TEXT; B as BLOB; blank as NULL (an empty text is blank).
#pragma once

#include "host/data/cursor/table_handle.h"
#include "host/data/sql/sql.h"
#include "host/data/values/field.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::data::format {

inline constexpr std::string_view DataTable = "data";
inline constexpr std::string_view PositionColumn = data::PositionColumn;
inline constexpr std::string_view FieldsTable = "_velta_fields";
inline constexpr std::string_view MetaTable = "_velta_meta";
inline constexpr std::string_view CountersTable = "_velta_counters";
inline constexpr int64_t PositionStep = data::PositionStep;

/// Current version of this layout, kept as "format" in the meta table.
inline constexpr int64_t FormatVersion = 2;

/// How the data table keeps its rows in table order.
enum class Layout {
    /// Unkeyed: the position column holds each row's place, under a unique index.
    PositionIndex,
    /// Unkeyed: table order is rowid order (a row's position is its rowid times
    /// PositionStep) and the position column is blank. Rows written in order need no
    /// index; the first insert between two rows turns the table into PositionIndex.
    RowidOrder,
    /// Keyed: a unique index on the key fields.
    KeyIndex,
    /// Keyed on one integer field (S, I, +), which is the rowid: a key lookup is one
    /// B-tree descent. A blank key, which a rowid can't be, turns it into KeyIndex.
    RowidKey,
};

/// The layout a new table with `schema` gets.
Layout newLayout(const TableSchema& schema);
/// True for the layouts whose table order is rowid order.
bool ordersByRowid(Layout layout);

/// The names the layout keeps for itself (the position column, "_rowid_"), in any case.
bool isReservedName(std::string_view name);

/// Invalid, with the reason, when `schema` can't make a table: no fields, a bad type or
/// width, a name that is empty, holds a control character, repeats (without regard to
/// case) or is reserved, or a key field that is unknown, repeats or is a memo or binary.
Status validateSchema(const TableSchema& schema);

/// Creates the tables of `schema` in the attached database `schemaName` ("main"),
/// all or nothing, in the layout newLayout gives it.
Status writeSchema(
    sql::Connection& connection, std::string_view schemaName, const TableSchema& schema);
/// Reads the schema, and the layout when `layout` is given; Invalid when the database
/// is not one of our tables, the read's own failure when it could not be read.
StatusOr<TableSchema> readSchema(
    sql::Connection& connection, std::string_view schemaName, Layout* layout = nullptr);

/// Inside the caller's transaction, turns a RowidOrder table into a PositionIndex one
/// (each row keeps its position) or a RowidKey table into a KeyIndex one (each row keeps
/// its rowid); returns the new layout. A format 1 file never needs this, since it has
/// neither of the rowid layouts.
StatusOr<Layout> convertLayout(sql::Connection& connection, std::string_view schemaName,
    const TableSchema& schema, Layout layout);

/// Writes the query planner's statistics of the data table, which holds `rows` rows.
Status writeStatistics(sql::Connection& connection, std::string_view schemaName, Layout layout,
    const TableSchema& schema, int64_t rows);

} // namespace host::data::format
