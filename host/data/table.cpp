// Table: attaching to a path, testing it, creating a table file atomically, and its
// field structure.
#include "host/data/table.h"

#include "host/data/cursor/table_handle.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/file/file_table.h"
#include "host/data/file/table_format.h"
#include "host/data/session_access.h"
#include "host/data/storage.h"

namespace host::data {

// Ties a path to a table that can be tested, created and described. attach() has to succeed first;
// after that isTable(), schema() and enumFieldStruct() go through currentHandle(), which resolves
// the stored path anew and asks the session for the handle. fail() keeps a failure in m_status,
// mutable so that const calls can set it, and reports it to the session.
Table::Table(Session& session)
    : m_session(session)
{
}

bool Table::attach(std::string_view path)
{
    m_path = std::string(path);
    auto resolved = m_session.resolve(path);
    m_attached = resolved.has_value();
    if (!m_attached) {
        m_resolved = {};
        return fail(Status(StatusCode::Invalid, "refused table name: " + m_path));
    }
    m_resolved = *resolved;
    m_status = {};
    return true;
}

// Clears m_status first, so a failure found there afterwards belongs to this call. m_resolved is
// not refreshed: resolved() keeps showing what attach() or create() found.
std::shared_ptr<TableHandle> Table::currentHandle() const
{
    m_status = {};
    if (!m_attached)

        return nullptr;
    // The file may have come or gone since attach.
    auto resolved = m_session.resolve(m_path);
    // When resolving says why it could not find the table, that failure is passed on with its own
    // code; Gone stands for the other cases.
    if (!resolved || !resolved->exists) {
        fail(resolved && !resolved->failure.ok()
                ? resolved->failure
                : Status(StatusCode::Gone, "no such table: " + m_path));
        return nullptr;
    }

    auto handle = internal::SessionAccess::handle(m_session, resolved->table());
    if (!handle.ok()) {
        fail(handle.status());
        return nullptr;
    }
    return std::move(*handle);
}

bool Table::isTable() const
{
    return currentHandle() != nullptr;
}

TableSchema Table::schema() const
{
    auto handle = currentHandle();
    return handle ? handle->schema() : TableSchema {};
}

bool Table::create(const std::vector<FieldDef>& fields, const std::vector<std::string>& key)
{
    if (!m_attached)
        return fail(Status(StatusCode::Invalid, "not attached"));
    auto resolved = m_session.resolve(m_path);
    if (!resolved)
        return false;
    // Checked here for a message that names the file; the storage's create() refuses an existing
    // table too, which covers one that appears after this line.
    if (resolved->exists)
        return fail(
            Status(StatusCode::KeyViolation, "a file is already there: " + resolved->shown()));
    TableSchema schema {fields, key};
    if (Status valid = format::validateSchema(schema); !valid.ok())
        return fail(std::move(valid));
    const TableRef table = resolved->table();
    if (Status made = m_session.storage(table).create(table, schema); !made.ok())
        return fail(std::move(made));
    // The path was resolved before the table was made, so `exists` is still false in it and is set
    // by hand.
    m_resolved = *resolved;
    m_resolved.exists = true;
    return true;
}

bool Table::create(const std::vector<std::pair<std::string, std::string>>& fields,
    const std::vector<std::string>& key)
{
    std::vector<FieldDef> defs;
    for (const auto& [name, type] : fields) {
        auto def = FieldDef::make(name, type);
        if (!def)
            return fail(Status(
                StatusCode::Invalid, "invalid field type \"" + type + "\" for \"" + name + "\""));
        defs.push_back(std::move(*def));
    }
    return create(defs, key);
}

// Builds the answer as a table in memory and opens the cursor once all rows are in: a field
// TblName of type A12 gives the row ("TblName", "A12").
bool Table::enumFieldStruct(TCursor& cursor) const
{
    auto handle = currentHandle();
    if (!handle)
        return false;
    TableSchema structure;
    structure.fields = {*FieldDef::make("Field Name", "A255"), *FieldDef::make("Type", "A4")};
    auto answer = FileTable::openInMemory(structure);
    if (!answer.ok())
        return fail(answer.status());
    for (const auto& field : handle->schema().fields) {
        std::vector<Value> row {Value(field.name), Value(field.typeSpec())};
        int64_t rowid = 0, index = 0;
        if (Status inserted = (*answer)->insertRow(row, {}, rowid, index); !inserted.ok())
            return fail(std::move(inserted));
    }
    return cursor.openHandle(std::move(*answer));
}

} // namespace host::data
