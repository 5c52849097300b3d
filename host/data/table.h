// A table handle: attach to a path, test it, create it, read its field structure.
#pragma once

#include "host/data/session.h"
#include "host/data/sql/status.h"
#include "host/data/values/field.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::data {

class TCursor;

class Table {
public:
    explicit Table(Session& session);

    /// False when the path is refused (see Session::resolve); a missing file or a file
    /// that is not a table still attaches.
    [[nodiscard]] bool attach(std::string_view path);
    /// True only when the attached path names an existing table.
    [[nodiscard]] bool isTable() const;
    /// Makes an empty table at the attached path. Fails, writing nothing, when a file is
    /// already there, a field type is invalid, a name repeats or a key field is unknown.
    [[nodiscard]] bool create(
        const std::vector<FieldDef>& fields, const std::vector<std::string>& key = {});
    /// Convenience: fields as (name, type) pairs, e.g. {{"TblName", "A12"}}.
    [[nodiscard]] bool create(const std::vector<std::pair<std::string, std::string>>& fields,
        const std::vector<std::string>& key = {});
    /// Opens `cursor` on a table with one row per field, in field order, with the
    /// columns "Field Name" and "Type" (the type as create takes it).
    [[nodiscard]] bool enumFieldStruct(TCursor& cursor) const;
    /// The schema of the attached table (empty when it is no table).
    TableSchema schema() const;

    const ResolvedPath& resolved() const { return m_resolved; }
    /// Why the last call failed: Busy when the table was found locked by another process
    /// past the bounded wait (isTable, schema, enumFieldStruct then fail although the table
    /// is sound), Gone when there is no such table, ...
    const Status& status() const { return m_status; }

private:
    /// The shared handle of the table the attached path names now; null when none.
    std::shared_ptr<TableHandle> currentHandle() const;
    bool fail(Status status) const
    {
        m_status = std::move(status);
        m_session.noteFailure(m_status);
        return false;
    }

    Session& m_session;
    std::string m_path;
    ResolvedPath m_resolved;
    bool m_attached = false;
    mutable Status m_status;
};

} // namespace host::data
