// A table file's handle: opening and checking the file, noticing other connections'
// commits, the layouts and what changes them, and the autoincrement counters.
#include "host/data/file/file_table.h"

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

/// A file SQLite accepts may still be cut short in the middle of a page: it reads the
/// whole pages it holds and takes the rest for a page it does not have. (A file cut at
/// a page's end is one SQLite finds malformed itself.)
bool isTruncated(int fd)
{
    unsigned char header[100];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return true;
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    struct stat info { };
    if (fstat(fd, &info) != 0 || pageSize < 512)
        return true;
    return info.st_size % pageSize != 0;
}

Status notATable(std::string reason)
{
    return Status(StatusCode::Invalid, "not a table: " + std::move(reason));
}

} // namespace

FileTable::FileTable(TableRef table, TableSchema schema,
    std::unique_ptr<sql::SqliteConnection> connection, format::Layout layout)
    : TableHandle(std::move(table), std::move(schema), std::move(connection),
        sql::quoteIdentifier(format::DataTable))
    , m_layout(layout)
{
}

FileTable::~FileTable()
{
    // Statements go before their connection, which the base class closes.
    m_selectBlock.reset();
    m_selectRange.reset();
    m_dataVersion.reset();
    m_schemaVersion.reset();
    m_readCounter.reset();
    m_bumpCounter.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

StatusOr<std::shared_ptr<FileTable>> FileTable::open(const TableRef& table, int busyTimeoutMs)
{
    const std::filesystem::path file = table.path();
    struct stat info { };
    if (::stat(file.c_str(), &info) != 0)
        return Status(StatusCode::Gone, "no such file");
    if (!S_ISREG(info.st_mode))
        return notATable("not a file");
    if (info.st_size == 0)
        return notATable("empty file");
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status(
            errno == EACCES ? StatusCode::Permission : StatusCode::Io, "can't read the file");
    auto connection = sql::SqliteConnection::open(file, sql::OpenMode::ReadWrite);
    if (!connection.ok()) {
        ::close(fd);
        return connection.status();
    }
    (*connection)->setBusyTimeout(busyTimeoutMs);
    // Reading the schema also rolls back a transaction that a killed writer left behind.
    format::Layout layout = format::Layout::RowidOrder;
    auto schema = format::readSchema(**connection, "main", &layout);
    if (!schema.ok()) {
        ::close(fd);
        if (schema.status().is(StatusCode::Busy))
            return Status(StatusCode::Busy, "the table is locked by another process");
        return schema.status();
    }
    std::shared_ptr<FileTable> handle(
        new FileTable(table, std::move(*schema), std::move(*connection), layout));
    handle->m_fd = fd;
    handle->m_device = static_cast<uint64_t>(info.st_dev);
    handle->m_inode = static_cast<uint64_t>(info.st_ino);
    if (isTruncated(fd))
        return notATable("the file is damaged");
    // A rollback journal, synced in full: one file per table that survives a crash.
    if (Status journal
        = handle->connection().exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
        !journal.ok())
        return journal;
    if (Status prepared = handle->prepareFileStatements(); !prepared.ok())
        return prepared;
    return handle;
}

StatusOr<std::shared_ptr<FileTable>> FileTable::openInMemory(const TableSchema& schema)
{
    auto connection = sql::SqliteConnection::open(":memory:", sql::OpenMode::Create);
    if (!connection.ok())
        return connection.status();
    if (Status written = format::writeSchema(**connection, "main", schema); !written.ok())
        return written;
    std::shared_ptr<FileTable> handle(
        new FileTable({}, schema, std::move(*connection), format::newLayout(schema)));
    if (Status prepared = handle->prepareFileStatements(); !prepared.ok())
        return prepared;
    return handle;
}

Status FileTable::prepareFileStatements()
{
    auto& db = connection();
    const auto prepare = [&](std::unique_ptr<sql::Statement>& into, const std::string& text) {
        auto prepared = db.prepare(text);
        if (!prepared.ok())
            return prepared.status().within("prepare");
        into = std::move(*prepared);
        return okStatus();
    };
    const std::string counters = sql::quoteIdentifier(format::CountersTable);
    const std::string data = dataTable();
    std::string marks;
    for (int64_t i = 0; i < BlockRows; ++i)
        marks += i ? ", ?" : "?";
    for (Status prepared : {prepare(m_dataVersion, "PRAGMA data_version"),
             prepare(m_schemaVersion, "PRAGMA schema_version"),
             prepare(m_readCounter, "SELECT next FROM " + counters + " WHERE field = ?"),
             prepare(m_bumpCounter,
                 "INSERT INTO " + counters
                     + "(field, next) VALUES(?, ?) ON CONFLICT(field) DO UPDATE SET next = "
                       "excluded.next")}) {
        if (!prepared.ok())
            return prepared;
    }
    if (Status prepared = prepareStatements(); !prepared.ok())
        return prepared;
    // The blocks read the fields, which prepareStatements() has listed.
    for (Status prepared : {prepare(m_selectBlock,
                                "SELECT _rowid_, " + m_fieldColumns + " FROM " + data
                                    + " WHERE _rowid_ IN (" + marks + ")"),
             prepare(m_selectRange,
                 "SELECT _rowid_, " + m_fieldColumns + " FROM " + data
                     + " WHERE _rowid_ BETWEEN ? AND ? ORDER BY _rowid_")}) {
        if (!prepared.ok())
            return prepared;
    }
    auto cookie = schemaCookie();
    if (!cookie.ok())
        return cookie.status();
    m_schemaCookie = *cookie;
    // The layout was read before the cookie: another process's change of layout between
    // the two (a row put between others, which gives the rows positions) would go
    // unnoticed, and this handle would then make that change again over it. Read after
    // the cookie, a later change moves the cookie and is seen.
    format::Layout layout = m_layout;
    if (auto read = format::readSchema(connection(), "main", &layout); !read.ok())
        return read.status();
    return layout == m_layout ? okStatus() : setLayout(layout);
}

Status FileTable::prepareOrder()
{
    m_positioned = m_layout == format::Layout::PositionIndex;
    if (keyed()) {
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
    } else if (m_layout == format::Layout::RowidOrder) {
        m_sortKeyColumns = "(_rowid_ * " + std::to_string(PositionStep) + ")";
        m_orderClause = "ORDER BY _rowid_";
    } else {
        m_sortKeyColumns = sql::quoteIdentifier(format::PositionColumn);
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
    }
    return {};
}

Status FileTable::setLayout(format::Layout layout)
{
    m_layout = layout;
    if (Status order = prepareOrder(); !order.ok())
        return order;
    return prepareSortKey();
}

StatusOr<int64_t> FileTable::schemaCookie()
{
    const auto step = m_schemaVersion->step();
    const int64_t cookie
        = step == sql::Statement::Step::Row ? m_schemaVersion->column(0).integer() : 0;
    Status failed = step == sql::Statement::Step::Row ? okStatus() : m_schemaVersion->status();
    m_schemaVersion->reset();
    if (!failed.ok())
        return failed.within("read");
    return cookie;
}

Status FileTable::checkLayout()
{
    const auto cookie = schemaCookie();
    if (!cookie.ok())
        return cookie.status();
    if (*cookie == m_schemaCookie)
        return {};
    m_schemaCookie = *cookie;
    format::Layout layout = m_layout;
    if (auto schema = format::readSchema(connection(), "main", &layout); !schema.ok())
        return schema.status();
    if (layout == m_layout)
        return {};
    return setLayout(layout);
}

bool FileTable::isSameTable() const
{
    if (m_fd < 0)
        return true;
    struct stat info { };
    const std::filesystem::path file = table().path();
    return ::stat(file.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_dev) == m_device
        && static_cast<uint64_t>(info.st_ino) == m_inode;
}

void FileTable::invalidate()
{
    TableHandle::invalidate();
    m_run.reset();
    m_rowids.clear();
    m_positions.clear();
}

void FileTable::rolledBack()
{
    invalidate();
    // A change of layout that a write made in the transaction is undone with it.
    format::Layout layout = m_layout;
    if (format::readSchema(connection(), "main", &layout).ok() && layout != m_layout)
        (void)setLayout(layout);
}

std::optional<uint32_t> FileTable::changeCounter() const
{
    unsigned char bytes[4];
    if (m_fd < 0 || pread(m_fd, bytes, sizeof bytes, 24) != static_cast<ssize_t>(sizeof bytes))
        return std::nullopt;
    return bigEndian32(bytes);
}

Status FileTable::refresh(bool force)
{
    if (m_fd < 0)
        return {}; // in memory: nobody else sees it
    // Inside a transaction of ours, which took its hold on the file with a forced refresh,
    // nobody else can commit: there is nothing to notice until it ends.
    if (!force && m_versionKnown && connection().inTransaction())
        return {};
    // The header's change counter moves with every commit to the file, so while it stands
    // still nobody has written. Read it before asking SQLite, so that a commit landing in
    // between is caught at the next call.
    const auto counter = changeCounter();
    if (!force && m_versionKnown && counter && *counter == m_counter)
        return {};
    const auto step = m_dataVersion->step();
    if (step != sql::Statement::Step::Row) {
        Status failed = m_dataVersion->status();
        m_dataVersion->reset();
        fail(failed, "read");
        return m_status;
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
    return {};
}

Status FileTable::takeNumbers(size_t field, int64_t count, int64_t& first)
{
    const Value name(schema().fields[field].name);
    (void)m_readCounter->bind(1, name);
    const auto step = m_readCounter->step();
    first = step == sql::Statement::Step::Row ? m_readCounter->column(0).integer() : 1;
    Status read = step == sql::Statement::Step::Error ? m_readCounter->status() : okStatus();
    m_readCounter->reset();
    if (!read.ok())
        return read;
    (void)m_bumpCounter->bind(1, name);
    (void)m_bumpCounter->bind(2, Value(first + count));
    const auto bumped = m_bumpCounter->step();
    Status written = bumped == sql::Statement::Step::Error ? m_bumpCounter->status() : okStatus();
    m_bumpCounter->reset();
    return written;
}

Status FileTable::leaveRowidLayout()
{
    const format::Layout before = m_layout;
    const auto layout = format::convertLayout(connection(), "main", schema(), m_layout);
    if (!layout.ok())
        return layout.status();
    expandRun();
    if (before == format::Layout::RowidOrder) {
        // Each row keeps the position it had.
        m_positions.resize(m_rowids.size());
        for (size_t i = 0; i < m_rowids.size(); ++i)
            m_positions[i] = m_rowids[i] * PositionStep;
    }
    return setLayout(*layout);
}

Status FileTable::prepareInsert(bool between, bool blankKey)
{
    // A blank key can't be a rowid; a row between others needs positions.
    if ((blankKey && m_layout == format::Layout::RowidKey)
        || (between && m_layout == format::Layout::RowidOrder))
        return leaveRowidLayout();
    return {};
}

void FileTable::restoreLayout(int mark)
{
    const auto layout = static_cast<format::Layout>(mark);
    if (m_layout == layout)
        return;
    (void)setLayout(layout);
    invalidate();
}

std::optional<int64_t> FileTable::rowidForKey(const std::vector<Value>& stored) const
{
    if (m_layout != format::Layout::RowidKey)
        return std::nullopt;
    return stored[keyFields().front()].integer();
}

} // namespace host::data
