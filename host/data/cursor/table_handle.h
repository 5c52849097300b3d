// The shared state of one table in this process, which every cursor on the table reads and
// which this process's own writes keep up to date: its connection and schema, where its
// rows stand in table order, and the memory of rows that moved or went. What depends on
// the storage (how the order is held and read, how other connections' changes are
// noticed, how numbers are given out, record locks) is left to the storage's own handle;
// everything here is written once for every storage, in the connection's dialect.
#pragma once

#include "host/data/sql/sql.h"
#include "host/data/table_ref.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// The rowid of no row: rows are numbered from 1, and a key that is the rowid is an
/// integer field of at most 32 bits (which may be 0 or negative).
inline constexpr int64_t NoRowid = INT64_MIN;
/// The column that holds an unkeyed row's place in the order, in every storage.
inline constexpr std::string_view PositionColumn = "_velta_pos";
/// Gap between the positions of rows appended to an unkeyed table.
inline constexpr int64_t PositionStep = 1024;

/// Where a row sorts: its position (unkeyed table) or its key values (keyed table).
struct SortKey {
    int64_t position = 0;
    std::vector<Value> key;
};

class TableHandle {
public:
    virtual ~TableHandle();
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;

    const TableRef& table() const { return m_table; }
    /// The table now has this name (a file renamed into place while open).
    void renamed(TableRef table) { m_table = std::move(table); }
    const TableSchema& schema() const { return m_schema; }
    bool keyed() const { return !m_keyFields.empty(); }
    /// Field indexes of the key fields, in key order.
    const std::vector<size_t>& keyFields() const { return m_keyFields; }
    sql::Connection& connection() { return *m_connection; }
    const sql::Dialect& dialect() const { return m_connection->dialect(); }
    /// The rows' table, quoted for SQL.
    const std::string& dataTable() const { return m_dataTable; }
    /// Why the last read of the order or of a row failed (the writes and the checks below
    /// return theirs).
    const Status& lastStatus() const { return m_status; }

    /// True while the name still names the table that was opened, not one that replaced it.
    virtual bool isSameTable() const = 0;
    /// Notices a change committed by another connection. Without `force` a cheap check
    /// that nobody has committed may stand in for asking the storage; with it the storage
    /// is asked (and, inside a transaction, the state is pinned from then on).
    virtual Status refresh(bool force = false) = 0;
    /// Grows with every change of the rows, ours or another connection's.
    uint64_t generation() const { return m_generation; }
    /// A transaction of ours was rolled back: what memory holds of the rows may be wrong.
    virtual void rolledBack();

    /// Makes the order readable; where it is held whole it is read whole.
    virtual Status ensureOrder() = 0;
    bool orderValid() const { return m_orderValid; }
    /// True when ensureOrder() costs little whatever the table's size, so that opening a
    /// cursor may make it.
    virtual bool ordersCheaply() const = 0;
    virtual int64_t size() const = 0;
    /// The rowid at `index` of the order (which ensureOrder() holds): NoRowid when it
    /// could not be read or there is no row there (lastStatus() says which).
    virtual int64_t rowidAt(int64_t index) = 0;
    /// The rowid at `index` when memory holds it, without reading; NoRowid when not.
    virtual int64_t heldRowidAt(int64_t index) const = 0;
    /// The sort key of an unkeyed row; nullopt when it can't be read.
    virtual std::optional<int64_t> positionAt(int64_t index) = 0;
    /// Rows of the order that memory holds now.
    virtual int64_t rowsHeld() const = 0;
    /// Where the row that had `rowid` when the generation was `since` is now, when a key
    /// change of ours gave it another rowid since then.
    std::optional<int64_t> movedTo(int64_t rowid, uint64_t since) const;

    enum class Read { Found, Gone, Failed };
    /// The row's values in field order, as the fields read them.
    Read readRow(int64_t rowid, std::vector<Value>& values);
    /// The values of the row at `index` of the order, read in blocks so that a walk costs
    /// one statement per block. Needs ensureOrder(). With `take`, the values are moved out
    /// of the block (for a walk that reads each row once).
    virtual Read readRowAt(int64_t index, std::vector<Value>& values, bool take = false) = 0;

    /// A statement kept prepared for reuse; reset when the use goes out of scope, so that
    /// it never holds a read lock. The cache keeps a statement while a use of it lives.
    class StatementUse {
    public:
        StatementUse() = default;
        StatementUse(sql::Statement* statement, int* uses)
            : m_statement(statement)
            , m_uses(uses)
        {
            ++*m_uses;
        }
        ~StatementUse()
        {
            if (m_statement) {
                m_statement->reset();
                --*m_uses;
            }
        }
        StatementUse(const StatementUse&) = delete;
        StatementUse& operator=(const StatementUse&) = delete;
        explicit operator bool() const { return m_statement != nullptr; }
        sql::Statement* operator->() const { return m_statement; }
        sql::Statement& operator*() const { return *m_statement; }

    private:
        sql::Statement* m_statement = nullptr;
        int* m_uses = nullptr;
    };
    /// Empty when the text could not be prepared (lastStatus() says why).
    StatementUse statement(const std::string& text);
    /// Parameter `n` as the connection's dialect writes it.
    std::string parameter(int n) const { return dialect().parameter(n); }
    Read readSortKey(int64_t rowid, SortKey& key);
    /// Steps a one-row SELECT by rowid onto its row (left for the caller to read and reset).
    Read selectByRowid(sql::Statement& select, int64_t rowid);
    /// The sort key of a row given its values in field order.
    SortKey sortKeyOf(const std::vector<Value>& values, int64_t position) const;
    /// The key of a row this process deleted, when it is still remembered.
    std::optional<SortKey> deletedKey(int64_t rowid) const;
    /// Table order of two sort keys; with `prefix`, only the first `prefix` key fields.
    int compare(const SortKey& a, const SortKey& b, size_t prefix = SIZE_MAX) const;
    /// First index whose row sorts at or after `key` (after it, with `upper`), comparing
    /// the first `prefix` key fields. Needs ensureOrder(); nullopt when a row can't be read.
    virtual std::optional<int64_t> lowerBound(
        const SortKey& key, size_t prefix = SIZE_MAX, bool upper = false)
        = 0;
    /// Index of `rowid`, whose sort key is `key`; nullopt when it is not in the order.
    virtual std::optional<int64_t> indexOf(int64_t rowid, const SortKey& key);

    /// Where a new row of an unkeyed table goes: before or after the anchor row (NoRowid:
    /// at the end). A vanished anchor is replaced by the row that followed it.
    struct Place {
        int64_t anchorRowid = NoRowid;
        SortKey anchorKey;
        bool after = false;
    };
    /// Inserts a row (values in field order, as the fields read them); fills the
    /// autoincrement fields of `values`. When written, `rowid` and `index` tell where the
    /// row now is. Refused with KeyViolation (the key is there), Invalid (a value does not
    /// fit), Busy (the table stayed locked), Locked (another user edits the row).
    Status insertRow(
        std::vector<Value>& values, const Place& place, int64_t& rowid, int64_t& index);
    /// Inserts many rows in one transaction, in order: each as insertRow would at the end
    /// of an unkeyed table or at its key's place, all or none. The order is read again
    /// when it is next needed, instead of being kept up to date row by row.
    Status insertRows(const std::vector<std::vector<Value>>& rows);
    /// Replaces the values of a row (autoincrement fields keep theirs); `index` is its place.
    /// A new key of a table keyed on its rowid is the row's new rowid, which `rowid` holds then.
    Status updateRow(int64_t& rowid, const std::vector<Value>& values, int64_t& index);
    /// Deletes a row; `index` is the place it had.
    Status deleteRow(int64_t rowid, int64_t& index);
    /// Deletes the rows at these places of the order (ascending, no repeats) in one
    /// transaction, all or none, and drops them from the order in one pass.
    Status deleteRows(const std::vector<int64_t>& indexes);
    Status deleteAll();

    /// The record lock of a row, where the storage has them: held by the session that
    /// edits the row, it refuses other sessions' edits and writes of the row. Counted here,
    /// as the cursors of this process share the connection. Locked when another session
    /// holds it. Without record locks it is always had.
    virtual Status lockRecord(int64_t rowid);
    virtual void unlockRecord(int64_t rowid);
    /// True when lockRecord() may refuse.
    virtual bool locksRecords() const { return false; }

    /// "ORDER BY ..." of the table order.
    const std::string& orderClause() const { return m_orderClause; }
    /// The sort key columns, for a SELECT.
    const std::string& sortKeyColumns() const { return m_sortKeyColumns; }
    /// Reads a sort key from the columns of a statement row starting at `first` (as
    /// sortKeyColumns() lists them).
    SortKey sortKeyFromColumns(const sql::Statement& statement, int first) const;
    /// An SQL condition true for the rows after `key` in table order; its values are
    /// appended to `binds`, numbered on from those there.
    virtual std::string afterCondition(const SortKey& key, std::vector<Value>& binds) const = 0;

protected:
    TableHandle(TableRef table, TableSchema schema, std::unique_ptr<sql::Connection> connection,
        std::string dataTable);

    /// Fills the key fields, the statements every storage has and the order's SQL.
    Status prepareStatements();
    /// The storage's own statements and order SQL (m_orderClause, and m_sortKeyColumns of
    /// an unkeyed table).
    virtual Status prepareOrder() = 0;
    /// The sort key's statement, again after the sort key columns changed.
    Status prepareSortKey();
    /// Sets lastStatus() to `status` with what was done in front; false.
    bool fail(const Status& status, std::string_view what = {});
    /// Forgets what memory holds of the order, for a new generation.
    virtual void invalidate();

    // The hooks of the writes, inside their transaction.
    /// Gives out `count` numbers of an autoincrement field, the first in `first`.
    virtual Status takeNumbers(size_t field, int64_t count, int64_t& first) = 0;
    /// Commits a write's transaction.
    virtual Status commitWrite(sql::Transaction& transaction);
    /// Before a row goes in between others (`between`), or with a blank key
    /// (`blankKey`): the storage may have to change how it keeps the order.
    virtual Status prepareInsert(bool between, bool blankKey);
    /// What the storage keeps of how it holds the order, before a write that may change it;
    /// the write gives it back to restoreLayout() when its transaction was not committed.
    virtual int layoutMark() const { return 0; }
    virtual void restoreLayout(int) { }
    /// The rowid a key change gives a row (a table keyed on its rowid); nullopt: it keeps it.
    virtual std::optional<int64_t> rowidForKey(const std::vector<Value>& stored) const;
    /// Ok when no other session holds the record lock of `rowid`, which is then held until
    /// the transaction ends.
    virtual Status claimRecord(int64_t rowid);
    /// The same for the rows `rowids` (with `all`, for every row), without holding them.
    virtual Status checkRecordLocks(const std::vector<int64_t>& rowids, bool all = false);
    /// The order in memory after a write of ours: a row in at `index`, or out.
    virtual void orderInsert(int64_t index, int64_t rowid, int64_t position) = 0;
    virtual void orderErase(int64_t index) = 0;
    /// The rows at `indexes` (ascending) are gone.
    virtual void orderEraseMany(const std::vector<int64_t>& indexes) = 0;
    /// Every row is gone.
    virtual void orderClear() = 0;
    /// A write changed the positions of rows: (index, new position).
    virtual void positionsMoved(const std::vector<std::pair<int64_t, int64_t>>&) { }

    // Written by the storage's handle.
    std::string m_orderClause, m_sortKeyColumns, m_fieldColumns;
    bool m_orderValid = false;
    uint64_t m_generation = 1;
    Status m_status;
    bool m_positioned = false; // an unkeyed table whose rows have positions

private:
    Status storedRow(const std::vector<Value>& values, std::vector<Value>& stored);
    std::optional<int64_t> keyConflict(const std::vector<Value>& values, int64_t ignoreRowid);
    std::optional<int64_t> placeIndex(const Place& place);
    Status makeRoom(
        int64_t index, int64_t& position, std::vector<std::pair<int64_t, int64_t>>& moves);
    Status findForWrite(
        int64_t rowid, const char* what, SortKey& key, std::optional<int64_t>& index);
    std::string insertText() const;
    bool insertStored(sql::Statement& insert, const std::vector<Value>& stored, int64_t position);
    /// A failed write's status: lastStatus() with what was done in front.
    Status failedWrite(std::string_view what);
    /// After a failed commit: the order is read again.
    Status failedCommit(const Status& status);
    void rememberDeleted(int64_t rowid, SortKey key);
    void rememberMoved(int64_t from, int64_t to);

    TableRef m_table;
    TableSchema m_schema;
    std::vector<size_t> m_keyFields;
    std::unique_ptr<sql::Connection> m_connection;
    std::string m_dataTable;
    std::unique_ptr<sql::Statement> m_selectRow, m_selectSortKey;

    struct CachedStatement {
        std::unique_ptr<sql::Statement> statement;
        int uses = 0; // StatementUses alive
    };
    std::map<std::string, CachedStatement> m_statements;

    std::map<int64_t, SortKey> m_deleted; // keys of rows deleted here, so cursors follow
    std::deque<int64_t> m_deletedOrder;
    struct Move {
        int64_t to = 0;
        uint64_t generation = 0; // the generation the move made
    };
    std::map<int64_t, Move> m_moved; // rowids our key changes gave up, so cursors follow
    std::deque<int64_t> m_movedOrder;
};

/// A read transaction on a handle, so that several reads see one state of the table
/// (nothing when a transaction is already open); it starts with a forced refresh.
class ReadScope {
public:
    explicit ReadScope(TableHandle& handle);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
    /// Why the table could not be read; ok when it can.
    const Status& status() const { return m_status; }
    bool ok() const { return m_status.ok(); }

private:
    std::optional<sql::Transaction> m_transaction;
    Status m_status;
};

} // namespace host::data
