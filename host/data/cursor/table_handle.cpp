// The storage-blind part of a table handle: its statements, reading one row, sort keys and
// their order, the memory of rows that moved or went, and read scopes.
#include "host/data/cursor/table_handle.h"

#include "host/data/values/field_value.h"

#include <algorithm>

namespace host::data {

namespace {

// Reads single rows and sort keys through statements prepared once, compares and locates keys in
// table order, and remembers a bounded number of deleted and moved rows. prepareStatements() has
// to run before the reads, as it fills the key fields that keyed() tests and prepares the two
// selects by rowid. A key read by readSortKey() can go to indexOf(), which searches with the
// storage's lowerBound() and then confirms the rowid. Failed reads leave their reason in m_status,
// and invalidate() drops what memory holds of the rows and starts a new generation.
constexpr size_t StatementsKept = 128;
// Applies to deletions and to moves separately; past it the oldest entry is forgotten.
constexpr size_t DeletedKeysKept = 1024;

std::string columnList(const TableSchema& schema, const std::vector<size_t>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? ", " : "") + sql::quoteIdentifier(schema.fields[fields[i]].name);
    return out;
}

} // namespace

TableHandle::TableHandle(TableRef table, TableSchema schema,
    std::unique_ptr<sql::Connection> connection, std::string dataTable)
    : m_table(std::move(table))
    , m_schema(std::move(schema))
    , m_connection(std::move(connection))
    , m_dataTable(std::move(dataTable))
{
}

TableHandle::~TableHandle()
{
    // Statements go before their connection.
    m_statements.clear();
    m_selectRow.reset();
    m_selectSortKey.reset();
}

Status TableHandle::prepareStatements()
{
    // The outer loop runs over the key names, so m_keyFields follows key order and not field
    // order: fields a, b with key (b, a) give {1, 0}. With no key names the list stays empty,
    // which is what makes the table unkeyed.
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
    auto selectRow = m_connection->prepare(
        "SELECT " + m_fieldColumns + " FROM " + m_dataTable + " WHERE _rowid_ = " + parameter(1));
    if (!selectRow.ok())
        return selectRow.status().within("prepare");
    m_selectRow = std::move(*selectRow);
    // A keyed table's sort columns are known here, but an unkeyed table gets them from
    // prepareOrder(), so prepareSortKey() has to come last.
    if (keyed())
        m_sortKeyColumns = columnList(m_schema, m_keyFields);
    if (Status order = prepareOrder(); !order.ok())
        return order;
    return prepareSortKey();
}

Status TableHandle::prepareSortKey()
{
    auto selectSortKey = m_connection->prepare(
        "SELECT " + m_sortKeyColumns + " FROM " + m_dataTable + " WHERE _rowid_ = " + parameter(1));
    if (!selectSortKey.ok())
        return selectSortKey.status().within("prepare");
    m_selectSortKey = std::move(*selectSortKey);
    return {};
}

bool TableHandle::fail(const Status& status, std::string_view what)
{
    m_status = status.within(what);
    return false;
}

void TableHandle::invalidate()
{
    m_orderValid = false;
    // The remembered rows go together with their age queues, which rememberDeleted() and
    // rememberMoved() rely on to find the oldest entry.
    m_deleted.clear();
    m_deletedOrder.clear();
    m_moved.clear();
    m_movedOrder.clear();
    ++m_generation;
}

void TableHandle::rolledBack()
{
    invalidate();
}

TableHandle::Read TableHandle::selectByRowid(sql::Statement& select, int64_t rowid)
{
    (void)select.bind(1, Value(rowid));
    const auto step = select.step();
    if (step == sql::Statement::Step::Error) {
        fail(select.status(), "read row");
        return Read::Failed;
    }
    // A missing row is an answer and not a failure, so m_status is left as it was.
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

TableHandle::StatementUse TableHandle::statement(const std::string& text)
{
    auto it = m_statements.find(text);
    if (it == m_statements.end()) {
        auto prepared = m_connection->prepare(text);
        if (!prepared.ok()) {
            fail(prepared.status(), "prepare");
            return StatementUse();
        }
        // Trimming comes before the new entry goes in, as that entry has no use yet and would be
        // dropped too. Entries in use stay, so the cache can pass its limit while many are alive.
        // Map nodes don't move, so the pointers those uses hold stay valid.
        if (m_statements.size() >= StatementsKept)
            std::erase_if(m_statements, [](const auto& entry) { return entry.second.uses == 0; });
        it = m_statements.emplace(text, CachedStatement {std::move(*prepared)}).first;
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

// A field missing from `values` counts as a default Value, and a value that toStored() refuses is
// taken as it is, so the key gets one entry for each key field.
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

// Compares only the fields that both keys have, up to `prefix`, so a key cut short equals one that
// starts with it: (1) against (1, 5) gives 0. An unkeyed table compares positions and ignores
// `prefix`.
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

// lowerBound() may land on another row when `rowid` has gone or `key` is out of date, hence the
// check of the rowid found. nullopt also covers a search that could not read the order.
std::optional<int64_t> TableHandle::indexOf(int64_t rowid, const SortKey& key)
{
    const auto index = lowerBound(key);
    if (!index || *index >= size() || rowidAt(*index) != rowid)
        return std::nullopt;
    return index;
}

std::optional<SortKey> TableHandle::deletedKey(int64_t rowid) const
{
    auto it = m_deleted.find(rowid);
    if (it == m_deleted.end())
        return std::nullopt;
    return it->second;
}

// Follows the chain of moves newer than `since`: with 5 to 7 at generation 10 and 7 to 9 at 12,
// asking for 5 since 8 gives 9, while asking since 10 gives nullopt. Raising `since` at each hop
// also ends the loop when a row returns to an old rowid, as in 5 to 7 and back to 5.
std::optional<int64_t> TableHandle::movedTo(int64_t rowid, uint64_t since) const
{
    std::optional<int64_t> found;
    // A row may have moved more than once; a rowid given up may be taken again later.
    for (auto it = m_moved.find(rowid); it != m_moved.end() && it->second.generation > since;
         it = m_moved.find(rowid)) {
        found = rowid = it->second.to;
        since = it->second.generation;
    }
    return found;
}

void TableHandle::rememberMoved(int64_t from, int64_t to)
{
    // Has to run before the write raises the generation, as the move is filed under the coming
    // one: recorded at 9 it says 10, so a caller that last saw 9 follows it and one that saw 10
    // does not.
    m_moved[from] = Move {to, m_generation + 1};
    m_movedOrder.push_back(from);
    if (m_movedOrder.size() > DeletedKeysKept) {
        m_moved.erase(m_movedOrder.front());
        m_movedOrder.pop_front();
    }
}

// Serves deleteRow() and also updateRow(), which files the old key of a row whose key changed. A
// rowid remembered again gets the newer key.
void TableHandle::rememberDeleted(int64_t rowid, SortKey key)
{
    m_deleted[rowid] = std::move(key);
    m_deletedOrder.push_back(rowid);
    if (m_deletedOrder.size() > DeletedKeysKept) {
        m_deleted.erase(m_deletedOrder.front());
        m_deletedOrder.pop_front();
    }
}

Status TableHandle::lockRecord(int64_t)
{
    return {};
}

void TableHandle::unlockRecord(int64_t)
{
}

Status TableHandle::claimRecord(int64_t)
{
    return {};
}

Status TableHandle::checkRecordLocks(const std::vector<int64_t>&, bool)
{
    return {};
}

Status TableHandle::commitWrite(sql::Transaction& transaction)
{
    return transaction.commit();
}

Status TableHandle::prepareInsert(bool, bool)
{
    return {};
}

std::optional<int64_t> TableHandle::rowidForKey(const std::vector<Value>&) const
{
    return std::nullopt;
}

ReadScope::ReadScope(TableHandle& handle)
{
    // With a transaction already open m_transaction stays empty, so the destructor leaves the
    // outer one alone and ends only what was begun here.
    if (!handle.connection().inTransaction()) {
        m_transaction.emplace(handle.connection(), sql::Transaction::Kind::Deferred);
        if (!m_transaction->active()) {
            m_status = m_transaction->status();
            return;
        }
    }
    m_status = handle.refresh(true);
}

ReadScope::~ReadScope()
{
    if (m_transaction && m_transaction->active())
        (void)m_transaction->commit();
}

} // namespace host::data
