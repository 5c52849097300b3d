// How a table lives in its SQLite file. A file is one of our tables when it holds
// the fields table; the data table has one column per field, with no declared type
// so that SQLite's affinity never changes a value ("00123" stays text).
//
//   _velta_fields(no INTEGER PRIMARY KEY, name TEXT, type TEXT)  field order, host types
//   _velta_meta(key TEXT PRIMARY KEY, value)                      "format" = 1, "key" = names
//   _velta_counters(field TEXT PRIMARY KEY, next INTEGER)         next value of each + field
//   data(<fields...>, _velta_pos INTEGER)                         the rows
//
// An unkeyed table keeps its physical order in _velta_pos (unique, indexed); a keyed
// table has a unique index on its key fields and is read in key order.
// Storage: A, M, F as TEXT; N, $ as REAL; S, I, + as INTEGER; L as INTEGER 0/1;
// D, T, @ as ISO TEXT; B as BLOB; blank as NULL (an empty text is blank).
#pragma once

#include "host/data/field.h"
#include "host/data/sql.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::data::format {

inline constexpr std::string_view DataTable = "data";
inline constexpr std::string_view PositionColumn = "_velta_pos";
inline constexpr std::string_view FieldsTable = "_velta_fields";
inline constexpr std::string_view MetaTable = "_velta_meta";
inline constexpr std::string_view CountersTable = "_velta_counters";
/// Gap between the positions of rows appended to an unkeyed table.
inline constexpr int64_t PositionStep = 1024;

/// Current version of this layout, kept as "format" in the meta table.
inline constexpr int64_t FormatVersion = 1;

/// The names the layout keeps for itself (the position column, "_rowid_"), in any case.
bool isReservedName(std::string_view name);

/// False, with the reason, when `schema` can't make a table: no fields, a bad type or
/// width, a name that is empty, holds a control character, repeats (without regard to
/// case) or is reserved, or a key field that is unknown, repeats or is a memo or binary.
bool validateSchema(const TableSchema& schema, std::string& error);

/// Creates the tables of `schema` in the attached database `schemaName` ("main"),
/// all or nothing. Without `orderIndex`, the index of the row order is left for
/// writeOrderIndex (a table being filled in bulk builds it faster at the end).
bool writeSchema(sql::Connection& connection, std::string_view schemaName,
    const TableSchema& schema, std::string& error, bool orderIndex = true);
/// Creates the unique index of the row order: the key fields, or the position column.
bool writeOrderIndex(sql::Connection& connection, std::string_view schemaName,
    const TableSchema& schema, std::string& error);
/// Reads the schema; nullopt when the database is not one of our tables.
std::optional<TableSchema> readSchema(
    sql::Connection& connection, std::string_view schemaName, std::string& error);

} // namespace host::data::format
