// The shared table handle: opening and checking a table file, and noticing changes
// made by other connections.
#include "host/data/file/table_handle.h"

#include "host/data/file/table_format.h"
#include "host/data/server/server_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::data {

namespace {

uint32_t bigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8)
        | uint32_t(bytes[3]);
}

/// A file SQLite accepts may still be cut short: its header then promises more pages
/// than the file holds.
bool isTruncated(int fd)
{
    unsigned char header[100];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return true;
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    const uint32_t changeCounter = bigEndian32(header + 24);
    const uint32_t pageCount = bigEndian32(header + 28);
    const uint32_t validFor = bigEndian32(header + 92);
    struct stat info { };
    if (fstat(fd, &info) != 0 || pageSize < 512)
        return true;
    if (info.st_size % pageSize != 0)
        return true;
    // The page count in the header is only meant when it was written with the counter.
    if (validFor == changeCounter && pageCount != 0)
        return static_cast<uint64_t>(info.st_size) < uint64_t(pageCount) * pageSize;
    return false;
}

std::string columnList(const TableSchema& schema, const std::vector<size_t>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? ", " : "") + sql::quoteIdentifier(schema.fields[fields[i]].name);
    return out;
}

} // namespace

TableHandle::~TableHandle()
{
    // Statements go before their connection.
    m_statements.clear();
    m_selectBlock.reset();
    m_selectRange.reset();
    m_dataVersion.reset();
    m_schemaVersion.reset();
    m_selectRow.reset();
    m_selectSortKey.reset();
    m_readCounter.reset();
    m_bumpCounter.reset();
    m_connection.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<TableHandle> TableHandle::open(
    const std::filesystem::path& file, int busyTimeoutMs, std::string& error, bool* locked)
{
    if (locked)
        *locked = false;
    struct stat info { };
    if (::stat(file.c_str(), &info) != 0) {
        error = "no such file";
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a table: not a file";
        return nullptr;
    }
    std::shared_ptr<TableHandle> handle(new TableHandle());
    handle->m_file = file;
    handle->m_device = static_cast<uint64_t>(info.st_dev);
    handle->m_inode = static_cast<uint64_t>(info.st_ino);
    if (info.st_size == 0) {
        error = "not a table: empty file";
        return nullptr;
    }
    handle->m_fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle->m_fd < 0) {
        error = "can't read the file";
        return nullptr;
    }
    handle->m_connection = sql::Connection::open(file, sql::OpenMode::ReadWrite, error);
    if (!handle->m_connection)
        return nullptr;
    handle->m_connection->setBusyTimeout(busyTimeoutMs);
    // Reading the schema also rolls back a transaction that a killed writer left behind.
    auto schema = format::readSchema(*handle->m_connection, "main", error, &handle->m_layout);
    if (!schema) {
        if (handle->m_connection->lastFailureWasBusy()) {
            error = "the table is locked by another process";
            if (locked)
                *locked = true;
        }
        return nullptr;
    }
    if (isTruncated(handle->m_fd)) {
        error = "not a table: the file is damaged";
        return nullptr;
    }
    handle->m_schema = std::move(*schema);
    // A rollback journal, synced in full: one file per table that survives a crash.
    if (!handle->m_connection->exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL")) {
        error = handle->m_connection->lastError();
        return nullptr;
    }
    if (!handle->prepareStatements()) {
        error = handle->m_error;
        return nullptr;
    }
    return handle;
}

std::shared_ptr<TableHandle> TableHandle::openOnServer(const ServerLocation& location,
    const std::filesystem::path& file, int busyTimeoutMs, std::string& error, bool* locked)
{
    if (locked)
        *locked = false;
    auto connection = pg::ServerConnection::open(location, error);
    if (!connection)
        return nullptr;
    const std::string name = server::tableName(file.filename().string());
    auto schema = server::readTable(*connection, location.schema, name, error);
    if (!schema)
        return nullptr;
    std::shared_ptr<TableHandle> handle(new TableHandle());
    handle->m_file = file;
    handle->m_schema = std::move(*schema);
    // The order by position or by key, as format 1 files keep it.
    handle->m_layout
        = handle->m_schema.key.empty() ? format::Layout::PositionIndex : format::Layout::KeyIndex;
    handle->m_serverName = name;
    handle->m_serverSchema = location.schema;
    handle->m_dataTable = server::qualified(location.schema, name);
    connection->setWriteLockTarget(handle->m_dataTable);
    connection->setBusyTimeout(busyTimeoutMs);
    if (!connection->listenForChanges()) {
        error = connection->lastError();
        return nullptr;
    }
    // The table itself must be there and readable: one that another connection holds
    // against all (while it replaces it) is locked, as a file is.
    if (!connection->exec("SELECT 1 FROM " + handle->m_dataTable + " LIMIT 0")) {
        const bool busy = connection->lastFailureWasBusy();
        error = busy ? "the table is locked by another process" : connection->lastError();
        if (locked)
            *locked = busy;
        return nullptr;
    }
    handle->m_connection = std::move(connection);
    handle->m_serverTableId = handle->serverTableId();
    if (!handle->prepareStatements()) {
        error = handle->m_error;
        return nullptr;
    }
    return handle;
}

int64_t TableHandle::serverTableId() const
{
    auto select = m_connection->prepare("SELECT to_regclass(?)::oid::bigint");
    select->bind(1, Value(m_dataTable));
    return select->step() == sql::Statement::Step::Row ? select->column(0).integer() : 0;
}

std::shared_ptr<TableHandle> TableHandle::openInMemory(
    const TableSchema& schema, std::string& error)
{
    std::shared_ptr<TableHandle> handle(new TableHandle());
    handle->m_connection = sql::Connection::open(":memory:", sql::OpenMode::Create, error);
    if (!handle->m_connection)
        return nullptr;
    if (!format::writeSchema(*handle->m_connection, "main", schema, error))
        return nullptr;
    handle->m_schema = schema;
    handle->m_layout = format::newLayout(schema);
    if (!handle->prepareStatements()) {
        error = handle->m_error;
        return nullptr;
    }
    return handle;
}

bool TableHandle::prepareStatements()
{
    for (const auto& name : m_schema.key) {
        for (size_t i = 0; i < m_schema.fields.size(); ++i) {
            if (m_schema.fields[i].name == name)
                m_keyFields.push_back(i);
        }
    }
    std::vector<size_t> all(m_schema.fields.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    m_fieldColumns = columnList(m_schema, all);
    auto& db = *m_connection;
    const std::string& data = m_dataTable;
    const std::string counters = sql::quoteIdentifier(format::CountersTable);
    if (onServer()) {
        m_dataVersion = db.prepare("SELECT version FROM "
            + server::qualified(m_serverSchema, server::TablesTable) + " WHERE name = ?");
        // One statement gives out the numbers: the row lock it takes keeps two writers apart.
        m_readCounter
            = db.prepare("UPDATE " + server::qualified(m_serverSchema, server::CountersTable)
                + " SET next = next + ?1 WHERE tbl = ?2 AND field = ?3 RETURNING next - ?1");
    } else {
        m_dataVersion = db.prepare("PRAGMA data_version");
        m_schemaVersion = db.prepare("PRAGMA schema_version");
        m_readCounter = db.prepare("SELECT next FROM " + counters + " WHERE field = ?");
        m_bumpCounter = db.prepare("INSERT INTO " + counters
            + "(field, next) VALUES(?, ?) ON CONFLICT(field) DO UPDATE SET next = excluded.next");
    }
    m_selectRow = db.prepare("SELECT " + m_fieldColumns + " FROM " + data + " WHERE _rowid_ = ?");
    std::string marks;
    for (int64_t i = 0; i < BlockRows; ++i)
        marks += i ? ", ?" : "?";
    m_selectBlock = db.prepare("SELECT _rowid_, " + m_fieldColumns + " FROM " + data
        + " WHERE _rowid_ IN (" + marks + ")");
    m_selectRange = db.prepare("SELECT _rowid_, " + m_fieldColumns + " FROM " + data
        + " WHERE _rowid_ BETWEEN ? AND ? ORDER BY _rowid_");
    if (!m_dataVersion || !m_selectRow || !m_readCounter || !m_selectBlock || !m_selectRange
        || (!onServer() && (!m_schemaVersion || !m_bumpCounter))) {
        fail("prepare");
        return false;
    }
    // A server's tables keep the layout they were made with.
    if (!onServer()) {
        const auto cookie = schemaCookie();
        if (!cookie)
            return false;
        m_schemaCookie = *cookie;
    }
    return prepareLayout();
}

bool TableHandle::prepareLayout()
{
    if (keyed()) {
        m_sortKeyColumns = columnList(m_schema, m_keyFields);
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
        if (onServer()) {
            // Blanks sort first, as SQLite sorts them.
            m_orderClause = m_descendingClause = "ORDER BY ";
            for (size_t i = 0; i < m_keyFields.size(); ++i) {
                const std::string column
                    = sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name);
                m_orderClause += (i ? ", " : "") + column + " NULLS FIRST";
                m_descendingClause += (i ? ", " : "") + column + " DESC NULLS LAST";
            }
        }
    } else if (m_layout == format::Layout::RowidOrder) {
        m_sortKeyColumns = "(_rowid_ * " + std::to_string(format::PositionStep) + ")";
        m_orderClause = "ORDER BY _rowid_";
    } else {
        m_sortKeyColumns = sql::quoteIdentifier(format::PositionColumn);
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
        m_descendingClause = m_orderClause + " DESC";
    }
    m_selectSortKey = m_connection->prepare(
        "SELECT " + m_sortKeyColumns + " FROM " + m_dataTable + " WHERE _rowid_ = ?");
    if (!m_selectSortKey) {
        fail("prepare");
        return false;
    }
    return true;
}

std::optional<int64_t> TableHandle::schemaCookie()
{
    const auto step = m_schemaVersion->step();
    const int64_t cookie
        = step == sql::Statement::Step::Row ? m_schemaVersion->column(0).integer() : 0;
    m_schemaVersion->reset();
    if (step != sql::Statement::Step::Row) {
        fail("read");
        return std::nullopt;
    }
    return cookie;
}

bool TableHandle::checkLayout()
{
    if (onServer())
        return true;
    const auto cookie = schemaCookie();
    if (!cookie)
        return false;
    if (*cookie == m_schemaCookie)
        return true;
    m_schemaCookie = *cookie;
    format::Layout layout = m_layout;
    std::string error;
    if (!format::readSchema(*m_connection, "main", error, &layout)) {
        m_error = error;
        return false;
    }
    if (layout == m_layout)
        return true;
    m_layout = layout;
    return prepareLayout();
}

bool TableHandle::isSameFile() const
{
    // On a server: the table of that name is still the one opened (not dropped and made
    // again by a replacing import), as its object id says.
    if (onServer())
        return serverTableId() == m_serverTableId;
    if (m_fd < 0)
        return true;
    struct stat info { };
    return ::stat(m_file.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_dev) == m_device
        && static_cast<uint64_t>(info.st_ino) == m_inode;
}

void TableHandle::fail(const std::string& what)
{
    m_busy = m_connection->lastFailureWasBusy();
    m_error = what + ": " + m_connection->lastError();
}

void TableHandle::invalidate()
{
    m_orderValid = false;
    m_serverCount = 0;
    m_run.reset();
    m_rowids.clear();
    m_positions.clear();
    m_deleted.clear();
    m_deletedOrder.clear();
    m_moved.clear();
    m_movedOrder.clear();
    ++m_generation;
}

void TableHandle::rolledBack()
{
    invalidate();
    if (onServer())
        return; // a server's table keeps its layout
    format::Layout layout = m_layout;
    std::string error;
    if (format::readSchema(*m_connection, "main", error, &layout) && layout != m_layout) {
        m_layout = layout;
        (void)prepareLayout();
    }
}

std::optional<uint32_t> TableHandle::changeCounter() const
{
    unsigned char bytes[4];
    if (m_fd < 0 || pread(m_fd, bytes, sizeof bytes, 24) != static_cast<ssize_t>(sizeof bytes))
        return std::nullopt;
    return bigEndian32(bytes);
}

bool TableHandle::refresh(bool force)
{
    if (m_fd < 0 && !onServer())
        return true; // in memory: nobody else sees it
    // Inside a transaction of ours, which took its hold on the file with a forced refresh,
    // nobody else can commit: there is nothing to notice until it ends.
    if (!force && m_versionKnown && m_connection->inTransaction())
        return true;
    // The header's change counter moves with every commit to the file, so while it stands
    // still nobody has written. Read it before asking SQLite, so that a commit landing in
    // between is caught at the next call.
    const auto counter = changeCounter();
    if (!force && m_versionKnown && counter && *counter == m_counter)
        return true;
    // A server announces other connections' commits: while none came, nothing changed.
    if (!force && m_versionKnown && onServer()
        && !static_cast<pg::ServerConnection&>(*m_connection)
                .changeAnnounced(m_serverSchema + "." + m_serverName))
        return true;
    m_busy = false;
    // On a server, the table's change counter in the schema's table of tables.
    if (onServer())
        m_dataVersion->bind(1, Value(m_serverName));
    const auto step = m_dataVersion->step();
    if (step != sql::Statement::Step::Row) {
        fail(step == sql::Statement::Step::Done ? "the table is gone" : "read");
        m_dataVersion->reset();
        return false;
    }
    const int64_t version = m_dataVersion->column(0).integer();
    m_dataVersion->reset();
    if (counter)
        m_counter = *counter;
    if (!m_versionKnown || version != m_version) {
        const bool first = !m_versionKnown;
        m_versionKnown = true;
        m_version = version;
        if (!first) {
            invalidate();
            // Another connection may have changed the layout along with the rows.
            return checkLayout();
        }
    }
    return true;
}

ReadScope::ReadScope(TableHandle& handle)
{
    if (!handle.connection().inTransaction()) {
        m_transaction.emplace(handle.connection(), sql::Transaction::Kind::Deferred);
        if (!m_transaction->active())
            return;
    }
    m_ok = handle.refresh(true);
}

ReadScope::~ReadScope()
{
    if (m_transaction && m_transaction->active())
        (void)m_transaction->commit();
}

} // namespace host::data
