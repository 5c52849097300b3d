// Table: attaching to a path, testing it, creating a table file atomically, and its
// field structure.
#include "host/data/table.h"

#include "host/data/cursor/tcursor.h"
#include "host/data/file/table_files.h"
#include "host/data/file/table_format.h"
#include "host/data/file/table_handle.h"
#include "host/data/server/server_format.h"
#include "host/data/session_access.h"

namespace host::data {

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
        m_error = "refused table name: " + m_path;
        m_resolved = {};
        return false;
    }
    m_resolved = *resolved;
    m_error.clear();
    return true;
}

std::shared_ptr<TableHandle> Table::currentHandle() const
{
    m_locked = false;
    if (!m_attached)
        return nullptr;
    // The file may have come or gone since attach.
    auto resolved = m_session.resolve(m_path);
    if (!resolved || !resolved->exists) {
        m_error = "no such table: " + m_path;
        return nullptr;
    }
    return internal::SessionAccess::handle(m_session, resolved->full(), m_error, &m_locked);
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
    if (!m_attached) {
        m_error = "not attached";
        return false;
    }
    auto resolved = m_session.resolve(m_path);
    if (!resolved)
        return false;
    if (resolved->exists) {
        m_error = "a file is already there: " + resolved->full().string();
        return false;
    }
    TableSchema schema {fields, key};
    if (!format::validateSchema(schema, m_error))
        return false;
    if (resolved->onServer) {
        auto* server = internal::SessionAccess::server(m_session, m_error);
        if (!server
            || !server::createTable(*server, m_session.aliases().workServer->schema,
                server::tableName(resolved->fileName), schema, m_error))
            return false;
        m_resolved = *resolved;
        m_resolved.exists = true;
        return true;
    }

    // Built aside and renamed into place, so that no half-made table is ever seen.
    const auto target = resolved->full();
    m_error = files::creationRefusal(target);
    if (!m_error.empty())
        return false;
    files::removeAbandonedTemporaries(target.parent_path());
    const auto temporary = files::temporaryBeside(target);
    {
        auto connection = sql::Connection::open(temporary, sql::OpenMode::Create, m_error);
        if (!connection)
            return false;
        const bool written = connection->exec("PRAGMA journal_mode=DELETE")
            && format::writeSchema(*connection, "main", schema, m_error);
        if (!written) {
            if (m_error.empty())
                m_error = connection->lastError();
            connection.reset();
            files::removeWithJournal(temporary);
            return false;
        }
    }
    if (!files::renameNoReplace(temporary, target)) {
        m_error = "a file is already there: " + target.string();
        files::removeWithJournal(temporary);
        return false;
    }
    files::syncDirectory(target.parent_path());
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
        if (!def) {
            m_error = "invalid field type \"" + type + "\" for \"" + name + "\"";
            return false;
        }
        defs.push_back(std::move(*def));
    }
    return create(defs, key);
}

bool Table::enumFieldStruct(TCursor& cursor) const
{
    auto handle = currentHandle();
    if (!handle)
        return false;
    TableSchema structure;
    structure.fields = {*FieldDef::make("Field Name", "A255"), *FieldDef::make("Type", "A4")};
    auto answer = TableHandle::openInMemory(structure, m_error);
    if (!answer)
        return false;
    for (const auto& field : handle->schema().fields) {
        std::vector<Value> row {Value(field.name), Value(field.typeSpec())};
        int64_t rowid = 0, index = 0;
        if (answer->insertRow(row, {}, rowid, index) != TableHandle::Write::Ok) {
            m_error = answer->lastError();
            return false;
        }
    }
    return cursor.openHandle(std::move(answer));
}

} // namespace host::data
