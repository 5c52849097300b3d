// A home of tables: a directory of table files, or the working database on a server. The
// session keeps one for each home and hands every operation on a table to the one its
// reference names; the rest of the engine never asks which kind it has.
#pragma once

#include "host/data/sql/sql.h"
#include "host/data/sql/status.h"
#include "host/data/table_ref.h"
#include "host/data/values/field.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace host::data {

class TableHandle;

/// How a query reaches a table's rows.
struct QuerySource {
    /// A table file, which the answer's own engine attaches to read it in place.
    std::filesystem::path file;
    /// Else the engine that reads it where it lives, and the table's SQL name there. The
    /// query holds the connection from before it starts to its end: nothing else uses or
    /// replaces it meanwhile, so that it can be interrupted from another thread.
    std::shared_ptr<sql::Connection> engine;
    std::string table;
};

class Storage {
public:
    virtual ~Storage() = default;

    /// The file name of the table that `fileName` names in `place`: the exact spelling,
    /// else one that differs only in case; Gone when there is none.
    virtual StatusOr<std::string> find(
        const std::filesystem::path& place, const std::string& fileName)
        = 0;
    /// The names of the files (tables, for a server) in `place`.
    virtual StatusOr<std::vector<std::string>> list(const std::filesystem::path& place) = 0;
    /// A handle of its own on the table (the session shares one per table).
    virtual StatusOr<std::shared_ptr<TableHandle>> open(const TableRef& table, int busyTimeoutMs)
        = 0;
    /// Makes an empty table, whole or not at all; refused when a table (or file) is there.
    virtual Status create(const TableRef& table, const TableSchema& schema) = 0;
    /// The table's schema, read without keeping the table open.
    virtual StatusOr<TableSchema> readSchema(const TableRef& table, int busyTimeoutMs) = 0;
    /// For each of `tables`, whether it opens as a table: ok, or Busy for a table that
    /// another process held locked past `busyTimeoutMs`, or why it is no table.
    virtual std::vector<Status> probeTables(const std::vector<TableRef>& tables, int busyTimeoutMs)
        = 0;
    /// Where a table that is built whole (an import) is built before it takes its place:
    /// the table's own directory, where it is renamed into place; or a directory of its
    /// own, whose tables adopt() then takes in.
    virtual bool buildsInPlace() const = 0;
    /// Takes in the tables `fileNames` built in `directory`, replacing tables of the same
    /// names, all or none.
    virtual Status adopt(
        const std::filesystem::path& directory, const std::vector<std::string>& fileNames)
        = 0;
    /// How one query reads each of `tables` (all of this storage): tables of one engine
    /// share its connection, which the query holds alone.
    virtual StatusOr<std::vector<QuerySource>> querySources(const std::vector<TableRef>& tables)
        = 0;

    /// How long an operation waits on a table that another connection has locked.
    virtual void setBusyTimeout(int ms) = 0;
    /// For a session whose work all runs on one thread: its queries may run on the
    /// connection its tables use instead of one apart.
    virtual void keepToOneConnection() { }
};

} // namespace host::data
