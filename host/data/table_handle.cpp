// The shared table handle: opening and checking a table file, noticing changes made
// by other connections, the rows in table order, and the writes (one transaction each)
// that keep positions, keys and autoincrement counters right.
#include "host/data/internal/table_handle.h"

#include "host/data/internal/field_value.h"
#include "host/data/internal/table_format.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::data {

namespace {

// Upper bound on the entries rememberDeleted keeps. Beyond it the oldest entry is dropped, so
// memory stays bounded however many rows are deleted or moved.
constexpr size_t DeletedKeysKept = 1024;
// Rows fetched by one query in readRowAt. It is also the number of placeholders prepared in
// m_selectBlock, so a window must not span more rows than this.
constexpr int64_t BlockRows = 64;
// A soft limit: statement() evicts idle entries once the cache reaches this size, but statements
// still in use stay, so the map can grow past it.
constexpr size_t StatementsKept = 128;

// SQLite stores the integers of its file header most significant byte first, whatever the host's
// byte order. Bytes 00 00 01 02 give 258.
uint32_t bigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8)
        | uint32_t(bytes[3]);
}

/// A file SQLite accepts may still be cut short: its header then promises more pages
/// than the file holds.
bool isTruncated(int fd)
{
    // The SQLite header takes the first 100 bytes of the file. A file too short to hold it counts
    // as truncated, and so does one that can't be read.
    unsigned char header[100];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return true;
    // The page size is a two-byte field, too small to hold 65536, so the format writes that size
    // as 1.
    uint32_t pageSize = (uint32_t(header[16]) << 8) | header[17];
    if (pageSize == 1)
        pageSize = 65536;
    const uint32_t changeCounter = bigEndian32(header + 24);
    const uint32_t pageCount = bigEndian32(header + 28);
    const uint32_t validFor = bigEndian32(header + 92);
    struct stat info { };
    // SQLite pages are at least 512 bytes. Testing this here also rules out a page size of zero
    // before the modulo below divides by it.
    if (fstat(fd, &info) != 0 || pageSize < 512)
        return true;
    // A whole file ends on a page boundary; a remainder means the last page was cut.
    if (info.st_size % pageSize != 0)
        return true;
    // The page count in the header is only meant when it was written with the counter.
    if (validFor == changeCounter && pageCount != 0)
        return static_cast<uint64_t>(info.st_size) < uint64_t(pageCount) * pageSize;
    return false;
}

// Joins the quoted names in the order of the given indexes, not in schema order. Callers read
// result columns by number and depend on that order.
std::string columnList(const TableSchema& schema, const std::vector<size_t>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? ", " : "") + sql::quoteIdentifier(schema.fields[fields[i]].name);
    return out;
}

// Runs a statement whose rows don't matter: both a row and the end of the results count as
// success. The reset comes before the return on either path, so the same statement can be bound
// and run again, as the loop in makeRoom does.
bool stepOk(sql::Statement& statement)
{
    const auto step = statement.step();
    statement.reset();
    return step != sql::Statement::Step::Error;
}

} // namespace

TableHandle::~TableHandle()
{
    // Statements go before their connection.
    m_statements.clear();
    m_selectBlock.reset();
    m_dataVersion.reset();
    m_selectRow.reset();
    m_selectSortKey.reset();
    m_readCounter.reset();
    m_bumpCounter.reset();
    m_connection.reset();
    // Closed after the connection on purpose: with POSIX record locks, closing any descriptor of a
    // file drops the locks the process holds on that file, so this must not happen while the
    // connection is still working.
    if (m_fd >= 0)
        ::close(m_fd);
}

// Returns null with `error` set on failure. The handle owns the descriptor and the connection from
// the moment they are stored in it, so an early return releases both through the destructor.
std::shared_ptr<TableHandle> TableHandle::open(
    const std::filesystem::path& file, int busyTimeoutMs, std::string& error)
{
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
    // Device and inode identify the file itself rather than its path. isSameFile compares against
    // them later.
    handle->m_device = static_cast<uint64_t>(info.st_dev);
    handle->m_inode = static_cast<uint64_t>(info.st_ino);
    // SQLite would take a zero-length file for a new, empty database, so it has to be turned away
    // before the connection sees it.
    if (info.st_size == 0) {
        error = "not a table: empty file";
        return nullptr;
    }
    // A descriptor of our own lets changeCounter read the header with a single pread, without
    // going through SQLite.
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
    auto schema = format::readSchema(*handle->m_connection, "main", error);
    if (!schema)
        return nullptr;
    // This has to follow the schema read: a rollback can change the file's contents and length, so
    // an earlier check could judge a state that is about to be repaired.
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

// No descriptor is opened here, and that is how the other methods recognise a table in memory:
// refresh has nothing to look for and isSameFile has no path to compare.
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
    if (!handle->prepareStatements()) {
        error = handle->m_error;
        return nullptr;
    }
    return handle;
}

// Runs once per handle, after m_schema is set: it appends to m_keyFields without clearing it, and
// the SQL texts below are built from the schema.
bool TableHandle::prepareStatements()
{
    // The outer loop goes over the key so that m_keyFields follows key order. With fields a, b, c
    // and key (c, a) it becomes {2, 0}, and rows are ordered by c and then a.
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
    if (keyed()) {
        m_sortKeyColumns = columnList(m_schema, m_keyFields);
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
    } else {
        // A table without a key is ordered by its position column, so the single sort column is
        // that position.
        m_sortKeyColumns = sql::quoteIdentifier(format::PositionColumn);
        m_orderClause = "ORDER BY " + m_sortKeyColumns;
    }
    auto& db = *m_connection;
    const std::string data = sql::quoteIdentifier(format::DataTable);
    const std::string counters = sql::quoteIdentifier(format::CountersTable);
    // SQLite changes this value when another connection commits, but not for commits made on this
    // one. That lets refresh tell foreign changes from our own.
    m_dataVersion = db.prepare("PRAGMA data_version");
    m_selectRow = db.prepare("SELECT " + m_fieldColumns + " FROM " + data + " WHERE _rowid_ = ?");
    m_selectSortKey
        = db.prepare("SELECT " + m_sortKeyColumns + " FROM " + data + " WHERE _rowid_ = ?");
    m_readCounter = db.prepare("SELECT next FROM " + counters + " WHERE field = ?");
    // The first number drawn for a field inserts its counter row; later draws overwrite it. This
    // relies on `field` being unique in the counters table.
    m_bumpCounter = db.prepare("INSERT INTO " + counters
        + "(field, next) VALUES(?, ?) ON CONFLICT(field) DO UPDATE SET next = excluded.next");
    std::string marks;
    for (int64_t i = 0; i < BlockRows; ++i)
        marks += i ? ", ?" : "?";
    m_selectBlock = db.prepare("SELECT _rowid_, " + m_fieldColumns + " FROM " + data
        + " WHERE _rowid_ IN (" + marks + ")");
    if (!m_dataVersion || !m_selectRow || !m_selectSortKey || !m_readCounter || !m_bumpCounter
        || !m_selectBlock) {
        fail("prepare");
        return false;
    }
    return true;
}

// False when the path no longer leads to the opened file, for example after it was deleted or
// another file was renamed over it. The open connection would go on using the old file in that
// case.
bool TableHandle::isSameFile() const
{
    if (m_fd < 0)
        return true;
    struct stat info { };
    return ::stat(m_file.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_dev) == m_device
        && static_cast<uint64_t>(info.st_ino) == m_inode;
}

// Takes the text and the busy state from the connection's last failure, so call it before anything
// else runs on the connection, even a reset.
void TableHandle::fail(const std::string& what)
{
    m_busy = m_connection->lastFailureWasBusy();
    m_error = what + ": " + m_connection->lastError();
}

// Turns a database failure into a write result. Busy is kept apart from Failed so that a caller
// can tell a lock held by someone else from a real error.
TableHandle::Write TableHandle::failWrite(const std::string& what)
{
    fail(what);
    return m_busy ? Write::Busy : Write::Failed;
}

// Drops what was derived from the table's contents. ensureOrder then reloads the order on demand,
// and the new generation makes the block held by readRowAt stale without having to clear it.
void TableHandle::invalidate()
{
    m_orderValid = false;
    m_rowids.clear();
    m_positions.clear();
    m_deleted.clear();
    m_deletedOrder.clear();
    ++m_generation;
}

// Reads bytes 24 to 27 of the SQLite header, the same field isTruncated uses. No value means it
// can't be told, and refresh then falls back to asking SQLite.
std::optional<uint32_t> TableHandle::changeCounter() const
{
    unsigned char bytes[4];
    if (m_fd < 0 || pread(m_fd, bytes, sizeof bytes, 24) != static_cast<ssize_t>(sizeof bytes))
        return std::nullopt;
    return bigEndian32(bytes);
}

// Brings the cached state up to date with other connections. It returns false when SQLite can't be
// asked, with m_busy telling whether a lock was the cause. Write methods and ReadScope pass
// `force` to skip the shortcut, so that the version is read inside their transaction.
bool TableHandle::refresh(bool force)
{
    if (m_fd < 0)
        return true; // in memory: nobody else sees it
    // The header's change counter moves with every commit to the file, so while it stands
    // still nobody has written. Read it before asking SQLite, so that a commit landing in
    // between is caught at the next call.
    const auto counter = changeCounter();
    if (!force && m_versionKnown && counter && *counter == m_counter)
        return true;
    // Cleared first because callers look at m_busy after a failure, and it must not carry the
    // result of an earlier call.
    m_busy = false;
    const auto step = m_dataVersion->step();
    if (step != sql::Statement::Step::Row) {
        fail("read");
        m_dataVersion->reset();
        return false;
    }
    const int64_t version = m_dataVersion->column(0).integer();
    // The reset ends the statement's read, which would otherwise keep a shared lock on the file
    // and hold up writers.
    m_dataVersion->reset();
    if (counter)
        m_counter = *counter;
    // Our own commit moves the header counter but not data_version, so the next call costs one
    // query and keeps the cache. A foreign commit changes both and the cache is dropped. The first
    // call has nothing to compare with and just records the version.
    if (!m_versionKnown || version != m_version) {
        const bool first = !m_versionKnown;
        m_versionKnown = true;
        m_version = version;
        if (!first)
            invalidate();
    }
    return true;
}

// Loads the rowids of the whole table in display order, so that an index maps to a row without a
// query. Unkeyed tables also get m_positions, which must stay parallel to m_rowids; keyed tables
// leave it empty and read keys from the database when needed.
bool TableHandle::ensureOrder()
{
    if (m_orderValid)
        return true;
    auto select = m_connection->prepare("SELECT _rowid_, " + m_sortKeyColumns + " FROM "
        + sql::quoteIdentifier(format::DataTable) + " " + m_orderClause);
    if (!select) {
        fail("read order");
        return false;
    }
    // Filled as locals and moved in at the end, so an error halfway leaves the members as they
    // were and the order still marked invalid.
    std::vector<int64_t> rowids, positions;
    while (true) {
        const auto step = select->step();
        if (step == sql::Statement::Step::Error) {
            fail("read order");
            return false;
        }
        if (step == sql::Statement::Step::Done)
            break;
        rowids.push_back(select->column(0).integer());
        if (!keyed())
            positions.push_back(select->column(1).integer());
    }
    m_rowids = std::move(rowids);
    m_positions = std::move(positions);
    m_orderValid = true;
    return true;
}

// On Found the statement is left standing on its row: the caller reads the columns and must then
// reset it. On Gone it has already been reset.
TableHandle::Read TableHandle::selectByRowid(sql::Statement& select, int64_t rowid)
{
    select.bind(1, Value(rowid));
    const auto step = select.step();
    if (step == sql::Statement::Step::Error) {
        fail("read row");
        return Read::Failed;
    }
    if (step == sql::Statement::Step::Done) {
        select.reset();
        return Read::Gone;
    }
    return Read::Found;
}

TableHandle::Read TableHandle::readRow(int64_t rowid, std::vector<Value>& values)
{
    if (const Read read = selectByRowid(*m_selectRow, rowid); read != Read::Found)
        return read;
    values.resize(m_schema.fields.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = fromStored(m_schema.fields[i], m_selectRow->column(static_cast<int>(i)));
    m_selectRow->reset();
    return Read::Found;
}

// Reads a row through a block of up to 64 neighbours, so that scrolling costs one query per block.
// `index` must lie within the loaded order. The block is valid for one generation, so foreign
// changes are noticed once refresh has run.
TableHandle::Read TableHandle::readRowAt(int64_t index, std::vector<Value>& values)
{
    const int64_t rowid = rowidAt(index);
    // The rowid is compared as well as the offset, because a row that was missing when the block
    // was loaded leaves a 0 in its slot.
    const auto inBlock = [&]() {
        const int64_t offset = index - m_blockStart;
        return m_blockGeneration == m_generation && offset >= 0
            && offset < static_cast<int64_t>(m_blockRowids.size())
            && m_blockRowids[static_cast<size_t>(offset)] == rowid;
    };
    if (!inBlock()) {
        // Walking backwards reads the block that ends here, else the one that starts here.
        int64_t start = index;
        // If the block starts at 100 and row 99 is wanted, the new one starts at 99 - 64 + 1 = 36
        // and covers 36 to 99. Starting at 99 would cost a query for every step backwards.
        if (m_blockGeneration == m_generation && index + 1 == m_blockStart)
            start = std::max<int64_t>(0, index - BlockRows + 1);
        const int64_t end = std::min(size(), start + BlockRows);
        // An IN query promises no order for its rows, so this map takes each returned rowid back
        // to its slot in the block.
        std::map<int64_t, size_t> slot;
        for (int64_t i = start; i < end; ++i) {
            slot[rowidAt(i)] = static_cast<size_t>(i - start);
            m_selectBlock->bind(static_cast<int>(i - start + 1), Value(rowidAt(i)));
        }
        // Withdrawn before the vectors are overwritten, so that an error during the fill doesn't
        // leave a half-filled block under its old generation.
        m_blockGeneration = 0;
        m_blockRowids.assign(static_cast<size_t>(end - start), 0);
        m_blockValues.assign(static_cast<size_t>(end - start), {});
        const size_t fieldCount = m_schema.fields.size();
        while (true) {
            const auto step = m_selectBlock->step();
            if (step == sql::Statement::Step::Error) {
                fail("read row");
                m_selectBlock->reset();
                return Read::Failed;
            }
            if (step == sql::Statement::Step::Done)
                break;
            const size_t at = slot[m_selectBlock->column(0).integer()];
            m_blockRowids[at] = m_selectBlock->column(0).integer();
            auto& row = m_blockValues[at];
            row.resize(fieldCount);
            for (size_t i = 0; i < fieldCount; ++i)
                row[i] = fromStored(
                    m_schema.fields[i], m_selectBlock->column(static_cast<int>(i + 1)));
        }
        m_selectBlock->reset();
        m_blockStart = start;
        m_blockGeneration = m_generation;
        // If the row is still absent after loading, the database no longer has the rowid that the
        // order lists here.
        if (!inBlock())
            return Read::Gone;
    }
    values = m_blockValues[static_cast<size_t>(index - m_blockStart)];
    return Read::Found;
}

// Returns a prepared statement for the text, preparing it on first use. The text is the cache key,
// so values belong in binds: putting them into the text would create an entry per value. An empty
// result means preparing failed and m_error is set.
TableHandle::StatementUse TableHandle::statement(const std::string& text)
{
    auto it = m_statements.find(text);
    if (it == m_statements.end()) {
        auto prepared = m_connection->prepare(text);
        if (!prepared) {
            fail("prepare");
            return StatementUse();
        }
        // A StatementUse holds pointers into its map entry, so entries in use must not be erased.
        // With 128 cached and 2 in use, 126 go and the new one makes 3.
        if (m_statements.size() >= StatementsKept)
            std::erase_if(m_statements, [](const auto& entry) { return entry.second.uses == 0; });
        it = m_statements.emplace(text, CachedStatement {std::move(prepared)}).first;
    }
    return StatementUse(it->second.statement.get(), &it->second.uses);
}

TableHandle::Read TableHandle::readSortKey(int64_t rowid, SortKey& key)
{
    if (const Read read = selectByRowid(*m_selectSortKey, rowid); read != Read::Found)
        return read;
    key = sortKeyFromColumns(*m_selectSortKey, 0);
    m_selectSortKey->reset();
    return Read::Found;
}

// Values are taken in stored form, without fromStored, because compare works on stored values.
// `first` is the column where the sort key begins. An unkeyed table fills the position and leaves
// `key` empty.
SortKey TableHandle::sortKeyFromColumns(const sql::Statement& statement, int first) const
{
    SortKey key;
    if (!keyed()) {
        key.position = statement.column(first).integer();
        return key;
    }
    for (size_t i = 0; i < m_keyFields.size(); ++i)
        key.key.push_back(statement.column(first + static_cast<int>(i)));
    return key;
}

// Builds the sort key a row with these values would have. A field beyond the end of `values`
// counts as blank, and a value that can't be converted is used as it is.
SortKey TableHandle::sortKeyOf(const std::vector<Value>& values, int64_t position) const
{
    SortKey key;
    key.position = position;
    for (size_t field : m_keyFields) {
        const Value& value = field < values.size() ? values[field] : Value();
        key.key.push_back(toStored(m_schema.fields[field], value).value_or(value));
    }
    return key;
}

// Returns a negative number, zero or a positive number. `prefix` limits how many key fields count:
// (5, a) and (5, b) are equal with prefix 1 and differ with prefix 2. Unkeyed tables compare
// positions and ignore the prefix.
int TableHandle::compare(const SortKey& a, const SortKey& b, size_t prefix) const
{
    if (!keyed())
        return a.position < b.position ? -1 : (a.position > b.position ? 1 : 0);
    const size_t n = std::min({prefix, a.key.size(), b.key.size()});
    for (size_t i = 0; i < n; ++i) {
        if (const int c = compareStored(a.key[i], b.key[i]); c != 0)
            return c;
    }
    return 0;
}

// Index of the first row not before `key`, or with `upper` of the first row after it; size() if
// there is none. For keys 10, 20, 30, searching 20 gives 1, or 2 with `upper`, and 25 gives 2
// either way. The order must be loaded.
std::optional<int64_t> TableHandle::lowerBound(const SortKey& key, size_t prefix, bool upper)
{
    if (!keyed()) {
        auto it = upper ? std::upper_bound(m_positions.begin(), m_positions.end(), key.position)
                        : std::lower_bound(m_positions.begin(), m_positions.end(), key.position);
        return static_cast<int64_t>(it - m_positions.begin());
    }
    int64_t low = 0, high = size();
    SortKey probe;
    // Keyed rows keep no keys in memory, so each probe reads one from the database, about 20 for a
    // million rows. If a probed row can't be read, the loaded order is unreliable and the search
    // gives up.
    while (low < high) {
        const int64_t mid = low + (high - low) / 2;
        if (readSortKey(rowidAt(mid), probe) != Read::Found)
            return std::nullopt;
        const int c = compare(probe, key, prefix);
        if (c < 0 || (upper && c == 0))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// Finds a row by its sort key and then confirms the rowid. An outdated key leads to a different
// row or past the end, and the result is then empty instead of a wrong index.
std::optional<int64_t> TableHandle::indexOf(int64_t rowid, const SortKey& key)
{
    auto index = lowerBound(key);
    if (!index || *index >= size() || rowidAt(*index) != rowid)
        return std::nullopt;
    return index;
}

// Also answers for rows that updateRow moved to another key, with the key they had before. Empty
// if the rowid was never remembered, was pushed out by newer ones, or the cache was invalidated.
std::optional<SortKey> TableHandle::deletedKey(int64_t rowid) const
{
    auto it = m_deleted.find(rowid);
    if (it == m_deleted.end())
        return std::nullopt;
    return it->second;
}

void TableHandle::rememberDeleted(int64_t rowid, SortKey key)
{
    m_deleted[rowid] = std::move(key);
    m_deletedOrder.push_back(rowid);
    if (m_deletedOrder.size() > DeletedKeysKept) {
        m_deleted.erase(m_deletedOrder.front());
        m_deletedOrder.pop_front();
    }
}

// Builds the condition for rows that come after `key` in table order and appends its values to
// `binds` in the order of the question marks. The key must have a value for each key field.
std::string TableHandle::afterCondition(const SortKey& key, std::vector<Value>& binds) const
{
    if (!keyed()) {
        binds.push_back(Value(key.position));
        return sql::quoteIdentifier(format::PositionColumn) + " > ?";
    }
    // (k1 > v1) OR (k1 IS v1 AND k2 > v2) OR ...; a blank sorts first, so "after blank"
    // is "not blank".
    std::string out = "(";
    // For key (a, b) with a = 5 and b blank the result is ((a > ?) OR (a IS ? AND b IS NOT NULL)),
    // with 5 bound twice. IS is used because in SQL a comparison with = is never true for NULL,
    // which would lose rows that share a blank.
    for (size_t i = 0; i < m_keyFields.size(); ++i) {
        if (i)
            out += " OR ";
        out += "(";
        for (size_t j = 0; j < i; ++j) {
            out += sql::quoteIdentifier(m_schema.fields[m_keyFields[j]].name) + " IS ? AND ";
            binds.push_back(key.key[j]);
        }
        const std::string column = sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name);
        if (key.key[i].isBlank()) {
            out += column + " IS NOT NULL";
        } else {
            out += column + " > ?";
            binds.push_back(key.key[i]);
        }
        out += ")";
    }
    out += ")";
    return out;
}

// Converts a row to stored form and checks that it fits. Missing values become blank and surplus
// ones are ignored. insertRow and updateRow call it before opening a transaction, so a bad value
// never takes a lock.
TableHandle::Write TableHandle::storedRow(
    const std::vector<Value>& values, std::vector<Value>& stored)
{
    stored.assign(m_schema.fields.size(), Value());
    for (size_t i = 0; i < m_schema.fields.size() && i < values.size(); ++i) {
        const FieldDef& field = m_schema.fields[i];
        auto value = toStored(field, values[i]);
        if (!value) {
            m_error = "the value does not fit field \"" + field.name + "\"";
            return Write::Failed;
        }
        if (!fitsWidth(field, *value)) {
            m_error = "the text is too long for field \"" + field.name + "\"";
            return Write::TooLong;
        }
        stored[i] = std::move(*value);
    }
    return Write::Ok;
}

// Finds another row with the same key. IS makes two blank fields equal, whereas a UNIQUE index in
// SQLite treats NULLs as distinct. An update passes its own rowid so that the row doesn't conflict
// with itself; an insert passes 0.
std::optional<int64_t> TableHandle::keyConflict(
    const std::vector<Value>& values, int64_t ignoreRowid)
{
    std::string text = "SELECT _rowid_ FROM " + sql::quoteIdentifier(format::DataTable) + " WHERE ";
    for (size_t i = 0; i < m_keyFields.size(); ++i)
        text += (i ? " AND " : "") + sql::quoteIdentifier(m_schema.fields[m_keyFields[i]].name)
            + " IS ?";
    text += " AND _rowid_ <> ? LIMIT 1";
    auto select = statement(text);
    if (!select)
        return std::nullopt;
    int n = 1;
    for (size_t field : m_keyFields)
        select->bind(n++, values[field]);
    select->bind(n, Value(ignoreRowid));
    if (select->step() == sql::Statement::Step::Row)
        return select->column(0).integer();
    return std::nullopt;
}

// Turns a place given relative to an anchor row into an index for insertion; anchor 0 means the
// end. The remembered key is tried first, then the anchor's current key in case it has moved
// since.
std::optional<int64_t> TableHandle::placeIndex(const Place& place)
{
    if (place.anchorRowid == 0)
        return size();
    if (auto index = indexOf(place.anchorRowid, place.anchorKey))
        return place.after ? *index + 1 : *index;
    SortKey current;
    const Read read = readSortKey(place.anchorRowid, current);
    if (read == Read::Failed)
        return std::nullopt;
    if (read == Read::Found) {
        auto index = indexOf(place.anchorRowid, current);
        if (!index)
            return std::nullopt;
        return place.after ? *index + 1 : *index;
    }
    // The anchor is gone: its place is taken by the row that followed it.
    return lowerBound(place.anchorKey);
}

// Finds a free position for a new row at `index` of an unkeyed table. When the
// neighbours leave no gap, renumbers a window of rows around it, growing the window
// until its span leaves room enough; `moves` gets the (index, new position) pairs.
bool TableHandle::makeRoom(
    int64_t index, int64_t& position, std::vector<std::pair<int64_t, int64_t>>& moves)
{
    const int64_t n = size();
    // Appending never needs renumbering. In an empty table the first row gets PositionStep, which
    // leaves room in front of it.
    if (index == n) {
        position = (n ? m_positions.back() : 0) + format::PositionStep;
        return true;
    }
    const int64_t before = index > 0 ? m_positions[static_cast<size_t>(index - 1)] : 0;
    const int64_t after = m_positions[static_cast<size_t>(index)];
    // A whole number fits between the neighbours when they are at least 2 apart: 10 and 13 give
    // 11. At the front of the table 0 stands in for the missing neighbour, which keeps new
    // positions positive.
    if (after - before >= 2) {
        position = before + (after - before) / 2;
        return true;
    }
    constexpr int64_t MinimumGap = 32;
    // Tries 8 rows on either side, then 16, 32 and so on. It ends at the latest when the window
    // reaches the last row, because nothing follows there and PositionStep can be used as the gap.
    for (int64_t half = 8;; half *= 2) {
        const int64_t first = std::max<int64_t>(0, index - half);
        const int64_t last = std::min(n, index + half); // window: [first, last)
        const int64_t count = last - first + 1; // with the new row
        const int64_t low = first > 0 ? m_positions[static_cast<size_t>(first - 1)] : 0;
        int64_t gap = format::PositionStep;
        if (last < n) {
            // `count` rows need count + 1 gaps between the two fixed neighbours. With 16 rows and
            // the new one between 100 and 1000 the gap is 900 / 18 = 50, so the last row lands on
            // 950, still below 1000.
            gap = (m_positions[static_cast<size_t>(last)] - low) / (count + 1);
            if (gap < MinimumGap)
                continue;
        }
        // Rows of the window move to negative positions first, so that no two rows ever
        // share a position while they are renumbered (positions are always positive).
        std::string text = "UPDATE " + sql::quoteIdentifier(format::DataTable) + " SET "
            + sql::quoteIdentifier(format::PositionColumn) + " = -"
            + sql::quoteIdentifier(format::PositionColumn) + " WHERE "
            + sql::quoteIdentifier(format::PositionColumn) + " > " + std::to_string(low);
        // The window is selected by position, so its upper bound is the first row outside it.
        // Without one the window runs to the end of the table.
        if (last < n)
            text += " AND " + sql::quoteIdentifier(format::PositionColumn) + " < "
                + std::to_string(m_positions[static_cast<size_t>(last)]);
        if (!m_connection->exec(text))
            return false;
        int64_t next = low;
        // The new row takes its slot just before the row now at `index`. With low 0, gap 100, two
        // rows and index 1, the rows get 100 and 300 and the new one 200.
        for (int64_t i = first; i < last; ++i) {
            if (i == index) {
                next += gap;
                position = next;
            }
            next += gap;
            moves.emplace_back(i, next);
        }
        auto update = statement("UPDATE " + sql::quoteIdentifier(format::DataTable) + " SET "
            + sql::quoteIdentifier(format::PositionColumn) + " = ? WHERE _rowid_ = ?");
        if (!update)
            return false;
        // Writes to the database but leaves m_positions alone. insertRow applies `moves` to it
        // once the commit has succeeded.
        for (const auto& [movedIndex, newPosition] : moves) {
            update->bind(1, Value(newPosition));
            update->bind(2, Value(m_rowids[static_cast<size_t>(movedIndex)]));
            if (!stepOk(*update))
                return false;
        }
        return true;
    }
}

// Inserts a row and returns its rowid and index. `values` is also an output: it is resized to the
// schema and receives the autoincrement numbers. `place` counts for unkeyed tables; in a keyed one
// the key decides where the row goes.
TableHandle::Write TableHandle::insertRow(
    std::vector<Value>& values, const Place& place, int64_t& rowid, int64_t& index)
{
    values.resize(m_schema.fields.size());
    std::vector<Value> stored;
    if (const Write check = storedRow(values, stored); check != Write::Ok)
        return check;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    // Done inside the transaction, so that the conflict check, the index and the position are
    // worked out from the same state the row is inserted into.
    if (!refresh(true) || !ensureOrder())
        return m_busy ? Write::Busy : Write::Failed;

    // Numbers are drawn before the key check because an autoincrement field may be part of the
    // key. A value passed in for such a field is overwritten.
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        if (m_schema.fields[i].type != FieldType::AutoIncrement)
            continue;
        const Value name(m_schema.fields[i].name);
        m_readCounter->bind(1, name);
        const auto step = m_readCounter->step();
        // Without a counter row numbering starts at 1: the first insert takes 1 and stores 2 as
        // the next number. The counter is written in the same transaction as the row.
        const int64_t next
            = step == sql::Statement::Step::Row ? m_readCounter->column(0).integer() : 1;
        m_readCounter->reset();
        if (step == sql::Statement::Step::Error)
            return failWrite("insert");
        values[i] = stored[i] = Value(next);
        m_bumpCounter->bind(1, name);
        m_bumpCounter->bind(2, Value(next + 1));
        if (!stepOk(*m_bumpCounter))
            return failWrite("insert");
    }

    std::optional<int64_t> at;
    int64_t position = 0;
    std::vector<std::pair<int64_t, int64_t>> moves;
    if (keyed()) {
        if (keyConflict(stored, 0)) {
            m_error = "the key already exists";
            return Write::KeyViolation;
        }
        // keyConflict found no equal key, so the lower bound is the one index that keeps the
        // order.
        at = lowerBound(sortKeyOf(stored, 0));
    } else {
        at = placeIndex(place);
        if (at && !makeRoom(*at, position, moves))
            return failWrite("insert");
    }
    if (!at)
        return failWrite("insert");

    std::string text = "INSERT INTO " + sql::quoteIdentifier(format::DataTable) + "("
        + m_fieldColumns + ", " + sql::quoteIdentifier(format::PositionColumn) + ") VALUES(";
    // Runs one past the number of fields, because the position column follows them in the column
    // list.
    for (size_t i = 0; i <= m_schema.fields.size(); ++i)
        text += i ? ", ?" : "?";
    text += ")";
    auto insert = statement(text);
    if (!insert)
        return failWrite("insert");
    for (size_t i = 0; i < stored.size(); ++i)
        insert->bind(static_cast<int>(i + 1), stored[i]);
    // Keyed tables leave the position column blank, since their order comes from the key.
    insert->bind(static_cast<int>(stored.size() + 1), keyed() ? Value() : Value(position));
    if (insert->step() != sql::Statement::Step::Done)
        return failWrite("insert");
    rowid = m_connection->lastInsertRowId();
    // If the commit fails, the cached order is dropped and read again later instead of being
    // patched for a row that may not be there.
    if (!transaction.commit()) {
        invalidate();
        return failWrite("commit");
    }

    index = *at;
    // `moves` holds indexes from before the insertion, so it has to be applied before the new row
    // shifts everything behind it.
    for (const auto& [movedIndex, newPosition] : moves)
        m_positions[static_cast<size_t>(movedIndex)] = newPosition;
    m_rowids.insert(m_rowids.begin() + index, rowid);
    if (!keyed())
        m_positions.insert(m_positions.begin() + index, position);
    // The order stays valid because it was patched by hand. The new generation is for the block in
    // readRowAt, whose offsets no longer match.
    ++m_generation;
    return Write::Ok;
}

// The common start of updateRow and deleteRow, to be called inside their transaction. It loads the
// order and returns the row's current key and index. A deleted row gives Gone, which is kept apart
// from database failures.
TableHandle::Write TableHandle::findForWrite(
    int64_t rowid, const char* what, SortKey& key, std::optional<int64_t>& index)
{
    if (!refresh(true) || !ensureOrder())
        return m_busy ? Write::Busy : Write::Failed;
    const Read read = readSortKey(rowid, key);
    if (read == Read::Failed)
        return failWrite(what);
    if (read == Read::Gone) {
        m_error = "the row no longer exists";
        return Write::Gone;
    }
    index = indexOf(rowid, key);
    return index ? Write::Ok : failWrite(what);
}

TableHandle::Write TableHandle::updateRow(
    int64_t rowid, const std::vector<Value>& values, int64_t& index)
{
    std::vector<Value> stored;
    if (const Write check = storedRow(values, stored); check != Write::Ok)
        return check;
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    SortKey oldKey;
    std::optional<int64_t> oldIndex;
    if (const Write found = findForWrite(rowid, "update", oldKey, oldIndex); found != Write::Ok)
        return found;
    // Unless the key changes the row stays where it is. In an unkeyed table an update never moves
    // a row, and newKey just carries the old position along.
    int64_t newIndex = *oldIndex;
    const SortKey newKey = sortKeyOf(stored, oldKey.position);
    const bool moves = keyed() && compare(oldKey, newKey) != 0;
    if (moves) {
        if (keyConflict(stored, rowid)) {
            m_error = "the key already exists";
            return Write::KeyViolation;
        }
        // Searched before the UPDATE runs, while the keys in the database still agree with
        // m_rowids. The index therefore counts the row at its old place.
        auto at = lowerBound(newKey);
        if (!at)
            return failWrite("update");
        newIndex = *at;
    }

    std::string text = "UPDATE " + sql::quoteIdentifier(format::DataTable) + " SET ";
    std::vector<Value> binds;
    for (size_t i = 0; i < m_schema.fields.size(); ++i) {
        // Autoincrement fields are left out, so an update doesn't change a number once it has been
        // given.
        if (m_schema.fields[i].type == FieldType::AutoIncrement)
            continue;
        text
            += (binds.empty() ? "" : ", ") + sql::quoteIdentifier(m_schema.fields[i].name) + " = ?";
        binds.push_back(stored[i]);
    }
    // Happens when the table has no other fields than autoincrement ones. Nothing was written, so
    // there is nothing to commit.
    if (binds.empty()) {
        index = *oldIndex;
        return Write::Ok;
    }
    text += " WHERE _rowid_ = ?";
    auto update = statement(text);
    if (!update)
        return failWrite("update");
    for (size_t i = 0; i < binds.size(); ++i)
        update->bind(static_cast<int>(i + 1), binds[i]);
    update->bind(static_cast<int>(binds.size() + 1), Value(rowid));
    if (update->step() != sql::Statement::Step::Done)
        return failWrite("update");
    if (!transaction.commit()) {
        invalidate();
        return failWrite("commit");
    }
    if (moves) {
        m_rowids.erase(m_rowids.begin() + *oldIndex);
        // Removing the row shifts later ones down by one. In A, C, E, G with C changed to F, the
        // search gives 3; after the removal that becomes 2, and the order is A, E, F, G.
        if (newIndex > *oldIndex)
            --newIndex;
        m_rowids.insert(m_rowids.begin() + newIndex, rowid);
        // The row still exists, but its old key is remembered so that a reader who stood on it can
        // still find where it used to be.
        rememberDeleted(rowid, oldKey);
    }
    index = newIndex;
    ++m_generation;
    return Write::Ok;
}

// On success `index` is where the row stood, which is now the index of the row that followed it.
// It is not set on failure.
TableHandle::Write TableHandle::deleteRow(int64_t rowid, int64_t& index)
{
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    SortKey key;
    std::optional<int64_t> at;
    if (const Write found = findForWrite(rowid, "delete", key, at); found != Write::Ok)
        return found;
    auto remove = statement(
        "DELETE FROM " + sql::quoteIdentifier(format::DataTable) + " WHERE _rowid_ = ?");
    if (!remove)
        return failWrite("delete");
    remove->bind(1, Value(rowid));
    if (remove->step() != sql::Statement::Step::Done)
        return failWrite("delete");
    if (!transaction.commit()) {
        invalidate();
        return failWrite("commit");
    }
    // The cached order is patched after the commit, so a failed delete can't remove a row from it
    // that still exists. m_positions must lose the same index to stay parallel.
    index = *at;
    m_rowids.erase(m_rowids.begin() + index);
    if (!keyed())
        m_positions.erase(m_positions.begin() + index);
    rememberDeleted(rowid, std::move(key));
    ++m_generation;
    return Write::Ok;
}

// Empties the data table and leaves the counters table alone, so autoincrement numbers go on from
// where they were. The order isn't needed first, since all of it is discarded.
TableHandle::Write TableHandle::deleteAll()
{
    sql::Transaction transaction(*m_connection);
    if (!transaction.active())
        return failWrite("begin");
    if (!refresh(true))
        return m_busy ? Write::Busy : Write::Failed;
    if (!m_connection->exec("DELETE FROM " + sql::quoteIdentifier(format::DataTable)))
        return failWrite("empty");
    if (!transaction.commit()) {
        invalidate();
        return failWrite("commit");
    }
    invalidate();
    m_rowids.clear();
    m_positions.clear();
    // The order of an empty table is known, so it is marked valid and the next ensureOrder needs
    // no query.
    m_orderValid = true;
    return Write::Ok;
}

// Keeps a series of reads on one state of the table: within the transaction no other connection's
// commit can show up between them. If the transaction can't be started, it returns before m_ok is
// set from the refresh.
ReadScope::ReadScope(TableHandle& handle)
{
    // Inside a running transaction the scope joins it and m_transaction stays empty, so the
    // destructor doesn't end a transaction that belongs to someone else.
    if (!handle.connection().inTransaction()) {
        m_transaction.emplace(handle.connection(), sql::Transaction::Kind::Deferred);
        if (!m_transaction->active())
            return;
    }
    m_ok = handle.refresh(true);
}

ReadScope::~ReadScope()
{
    // The commit ends the read and releases its lock. A destructor has no way to report the
    // result, so it is discarded.
    if (m_transaction && m_transaction->active())
        (void)m_transaction->commit();
}

} // namespace host::data
