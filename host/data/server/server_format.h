// How tables live in a schema of a PostgreSQL server. Each table is a table of the schema
// named as the table without its ".DB"; beside them the schema holds
//
//   _velta_tables(name PRIMARY KEY, key, version)   the tables, their key fields ("\n"
//                                                   between names), a change counter that
//                                                   every write statement moves
//   _velta_fields(tbl, no, name, type)              field order and host types
//   _velta_counters(tbl, field, next)               next value of each + field
//   ifnull(boolean, integer)                        kept for the Velta releases that
//                                                   sent SQLite's IFNULL to the server
//
// Every write statement also announces the change (NOTIFY velta_changed, "schema.name"),
// so that the other users' connections learn of it without asking.
// A table has one column per field (types as the SQLite layout stores them: text
// ordered byte by byte, double precision, bigint, bytea), _rowid_ (its primary key) and
// _velta_pos (an unkeyed table's order, unique); a keyed table's key is unique with
// blanks counting as equal, since a key field may be blank, in an index that sorts blanks
// first, as the table order does.
#pragma once

#include "host/data/server/server_connection.h"
#include "host/data/values/field.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data::server {

inline constexpr std::string_view TablesTable = "_velta_tables";
inline constexpr std::string_view FieldsTable = "_velta_fields";
inline constexpr std::string_view CountersTable = "_velta_counters";

/// The server's name of a table file name: "ORDERS.DB" is ORDERS, "OLD.DBF" stays.
std::string tableName(std::string_view fileName);
/// The file name of the server's table `name`: NAME.DB, or the name when it has an
/// extension; tableName() gives `name` back.
std::string tableFileName(std::string_view name);
/// "schema"."name", quoted.
std::string qualified(std::string_view schema, std::string_view name);
/// The statement that takes, for the caller's transaction, the lock under which the
/// schema and what Velta keeps in it (its tables of tables, its functions, key indexes)
/// are made or changed, so that two users starting at once do it once.
std::string schemaLock(std::string_view schema);

/// Makes the schema's tables of tables when they are missing, and the schema itself with
/// `makeSchema`; without it a missing schema is Gone ("schema NAME does not exist in
/// database DB"), so that a mistyped name is never made by a command that only reads.
Status prepareSchema(ServerConnection& connection, std::string_view schema, bool makeSchema = true);
/// The file names (NAME.DB, or the name when it has an extension) of the schema's tables,
/// in no order.
StatusOr<std::vector<std::string>> listTables(
    ServerConnection& connection, std::string_view schema);
/// The file name of the schema's table that `fileName` names, exactly or but for case;
/// Gone when there is none.
StatusOr<std::string> findTable(
    ServerConnection& connection, std::string_view schema, std::string_view fileName);
/// Creates a table, all or nothing; refused when one of that name (without regard to
/// case) is there, the schema is invalid or a name is too long for the server.
Status createTable(ServerConnection& connection, std::string_view schema, std::string_view name,
    const TableSchema& table);
/// The same inside a transaction the caller holds (and rolls back on failure).
Status createTableIn(ServerConnection& connection, std::string_view schema, std::string_view name,
    const TableSchema& table);
/// Drops the table of that name (without regard to case) and what the schema keeps of
/// it, inside a transaction the caller holds; a missing table is no error.
Status dropTableIn(ServerConnection& connection, std::string_view schema, std::string_view name);
/// The table's fields and key; Gone when the schema has no such table.
StatusOr<TableSchema> readTable(
    ServerConnection& connection, std::string_view schema, std::string_view name);

} // namespace host::data::server
