// The shared state of one table file in this process: its connection, schema and the
// rows in table order (rowids; a server's table: windows of its rows), which every cursor
// on the file reads and which this process's own writes keep up to date.
#pragma once

#include "host/data/file/table_format.h"
#include "host/data/server/server_location.h"
#include "host/data/sql/sql.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// The rowid of no row: SQLite numbers rows from 1, and a key that is the rowid is an
/// integer field of at most 32 bits (which may be 0 or negative).
inline constexpr int64_t NoRowid = INT64_MIN;

/// Where a row sorts: its position (unkeyed table) or its key values (keyed table).
struct SortKey {
    int64_t position = 0;
    std::vector<Value> key;
};

class TableHandle {
public:
    /// Opens the table file; null (with the reason) when it is missing, not one of our
    /// tables, damaged, or locked past the busy timeout (then `locked` is set, when given).
    /// Writes nothing to a foreign file.
    static std::shared_ptr<TableHandle> open(const std::filesystem::path& file, int busyTimeoutMs,
        std::string& error, bool* locked = nullptr);
    /// Opens the table `name` (NAME.DB) of a server's working database on a connection of
    /// its own; null (with the reason) when it can't be reached or has no such table.
    /// `file` is the path the session knows the table by.
    static std::shared_ptr<TableHandle> openOnServer(const ServerLocation& location,
        const std::filesystem::path& file, int busyTimeoutMs, std::string& error,
        bool* locked = nullptr);
    /// A table that lives in memory only (an answer to enumFieldStruct).
    static std::shared_ptr<TableHandle> openInMemory(const TableSchema& schema, std::string& error);
    ~TableHandle();
    TableHandle(const TableHandle&) = delete;
    TableHandle& operator=(const TableHandle&) = delete;

    const std::filesystem::path& file() const { return m_file; }
    /// The file now has this name (it was renamed into place while open).
    void renamed(const std::filesystem::path& file) { m_file = file; }
    const TableSchema& schema() const { return m_schema; }
    bool keyed() const { return !m_keyFields.empty(); }
    format::Layout layout() const { return m_layout; }
    /// Field indexes of the key fields, in key order.
    const std::vector<size_t>& keyFields() const { return m_keyFields; }
    /// True while the path still names the file (the server's table) that was opened, not
    /// one that replaced it.
    bool isSameFile() const;
    sql::Connection& connection() { return *m_connection; }
    /// The rows' table, quoted for SQL.
    const std::string& dataTable() const { return m_dataTable; }
    /// True for a table of a server's working database.
    bool onServer() const { return !m_serverName.empty(); }
    /// The schema of a server's table.
    const std::string& serverSchema() const { return m_serverSchema; }
    const std::string& lastError() const { return m_error; }
    bool lastFailureWasBusy() const { return m_busy; }

    /// Notices a change committed by another connection; false when the file can't be read.
    /// Without `force` a header check that costs one read of the file stands in for
    /// asking SQLite when nobody has committed; with it SQLite is asked (and, inside a
    /// transaction, the state is pinned from then on).
    [[nodiscard]] bool refresh(bool force = false);
    /// Grows with every change of the rows, ours or another connection's.
    uint64_t generation() const { return m_generation; }
    /// A transaction of ours was rolled back: what memory holds of the rows may be wrong,
    /// and a change of layout that a write made in it is undone.
    void rolledBack();

    /// Builds the rows in table order when needed; false on failure. Where table order is
    /// rowid order and the rowids run without a gap (an answer), the order is the run
    /// alone and takes no memory. A server's table counts its rows only: its order is
    /// read in windows of consecutive rows as the cursors reach them.
    [[nodiscard]] bool ensureOrder();
    bool orderValid() const { return m_orderValid; }
    int64_t size() const
    {
        if (onServer())
            return m_serverCount;
        return m_run ? m_run->count : static_cast<int64_t>(m_rowids.size());
    }
    /// The rowid at `index` of the order (which ensureOrder() holds). On a server's table
    /// the window of rows around it is read when memory does not hold it: NoRowid when
    /// that read fails or finds no row there (lastError() says which).
    int64_t rowidAt(int64_t index)
    {
        if (onServer())
            return windowRowid(index);
        return m_run ? m_run->first + index : m_rowids[static_cast<size_t>(index)];
    }
    /// The rowid at `index` when memory holds it, without reading; NoRowid when not.
    int64_t heldRowidAt(int64_t index) const;
    /// The sort key of an unkeyed row; nullopt when its window can't be read.
    std::optional<int64_t> positionAt(int64_t index)
    {
        if (onServer())
            return windowPosition(index);
        if (m_layout == format::Layout::RowidOrder)
            return rowidAt(index) * format::PositionStep;
        return m_positions[static_cast<size_t>(index)];
    }
    /// Rows of the order that memory holds now (rowids in memory, or a server's windows).
    int64_t rowsHeld() const;
    /// Where the row that had `rowid` when the generation was `since` is now, when a key
    /// change of ours gave it another rowid since then.
    std::optional<int64_t> movedTo(int64_t rowid, uint64_t since) const;

    enum class Read { Found, Gone, Failed };
    /// The row's values in field order, as the fields read them.
    Read readRow(int64_t rowid, std::vector<Value>& values);
    /// The values of the row at `index` of the order; rows are read in blocks (a server's
    /// in its windows), so that a walk costs one statement per block. Needs ensureOrder().
    /// With `take`, the values are moved out of the block (for a walk that reads each row
    /// once).
    Read readRowAt(int64_t index, std::vector<Value>& values, bool take = false);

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
    StatementUse statement(const std::string& text);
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
    /// On a server, one count of the rows before the key; the window read next at that
    /// index then starts from the key.
    std::optional<int64_t> lowerBound(
        const SortKey& key, size_t prefix = SIZE_MAX, bool upper = false);
    /// Index of `rowid`, whose sort key is `key`; nullopt when it is not in the order.
    std::optional<int64_t> indexOf(int64_t rowid, const SortKey& key);

    enum class Write { Ok, KeyViolation, TooLong, Busy, Gone, Failed };
    /// Where a new row of an unkeyed table goes: before or after the anchor row (NoRowid:
    /// at the end). A vanished anchor is replaced by the row that followed it.
    struct Place {
        int64_t anchorRowid = NoRowid;
        SortKey anchorKey;
        bool after = false;
    };
    /// Inserts a row (values in field order, as the fields read them); fills the
    /// autoincrement fields of `values`. On Ok, `rowid` and `index` tell where the row now is.
    Write insertRow(std::vector<Value>& values, const Place& place, int64_t& rowid, int64_t& index);
    /// Inserts many rows in one transaction, in order: each as insertRow would at the end
    /// of an unkeyed table or at its key's place, all or none. The order is read again
    /// when it is next needed, instead of being kept up to date row by row.
    Write insertRows(const std::vector<std::vector<Value>>& rows);
    /// Replaces the values of a row (autoincrement fields keep theirs); `index` is its place.
    /// A new key of a RowidKey table is the row's new rowid, which `rowid` then holds.
    Write updateRow(int64_t& rowid, const std::vector<Value>& values, int64_t& index);
    /// Deletes a row; `index` is the place it had.
    Write deleteRow(int64_t rowid, int64_t& index);
    /// Deletes the rows at these places of the order (ascending, no repeats) in one
    /// transaction, all or none, and drops them from the order in one pass.
    Write deleteRows(const std::vector<int64_t>& indexes);
    Write deleteAll();

    /// The record lock of a row of a server's table (record_locks.cpp): held by the session
    /// that edits the row, it refuses other sessions' edits and writes of the row. Counted
    /// here, as the cursors of this process share the connection. False when another
    /// session holds it (busy, "the record is locked by another user") or it could not be
    /// asked for; elsewhere than on a server there are none, and it is always true.
    [[nodiscard]] bool lockRecord(int64_t rowid);
    void unlockRecord(int64_t rowid);

    /// "ORDER BY ..." of the table order.
    const std::string& orderClause() const { return m_orderClause; }
    /// The sort key columns, for a SELECT.
    const std::string& sortKeyColumns() const { return m_sortKeyColumns; }
    /// Reads a sort key from the columns of a statement row starting at `first` (as
    /// sortKeyColumns() lists them).
    SortKey sortKeyFromColumns(const sql::Statement& statement, int first) const;
    /// An SQL condition true for the rows after `key` in table order; its values are
    /// appended to `binds`.
    std::string afterCondition(const SortKey& key, std::vector<Value>& binds) const;

private:
    /// Rows readRowAt reads with one statement: by their rowids, or as a range of rowids
    /// where table order is rowid order.
    static constexpr int64_t BlockRows = 64;
    static constexpr int64_t RangeBlockRows = 256;

    /// Rowids first, first + 1, ... in table order.
    struct RowidRun {
        int64_t first = 1;
        int64_t count = 0;
    };

    TableHandle() = default;
    bool prepareStatements();
    /// The statements and SQL that depend on the layout.
    bool prepareLayout();
    /// Reads the layout again when another connection changed the file's schema.
    bool checkLayout();
    std::optional<int64_t> schemaCookie();
    /// Inside a write's transaction: turns a rowid layout into its indexed one.
    bool leaveRowidLayout();
    /// Gives up the run for a list of rowids, for a write that breaks it.
    void expandRun();
    /// The order in memory after a write of ours: a row in at `index`, or out.
    void orderInsert(int64_t index, int64_t rowid, int64_t position);
    void orderErase(int64_t index);
    /// Puts back the layout in memory after a write that changed it was not committed.
    void restoreLayout(format::Layout layout);
    /// Reads the order as a run, when it is one; nullopt when it could not be read.
    std::optional<bool> readRun();
    bool readBlock(int64_t start, int64_t end);
    void invalidate();
    void fail(const std::string& what);

    // A server's table (table_windows.cpp): its rows in windows of consecutive rows of
    // the order, each row with its sort key and values, held for one generation.
    struct WindowRow {
        int64_t rowid = NoRowid;
        SortKey key;
        std::vector<Value> values;
        bool taken = false; // the values went to a reader that takes them
    };
    struct Window {
        int64_t first = 0; // index of the first row
        std::vector<WindowRow> rows;
        uint64_t fetched = 0; // when, of the windows: the one fetched first goes first
    };
    /// A place that lowerBound counted: the rows from `index` on are those from the key on.
    struct Anchor {
        int64_t index = 0;
        SortKey key;
        size_t prefix = SIZE_MAX;
        bool upper = false;
    };
    static constexpr int64_t WindowRows = 256;
    static constexpr size_t WindowsKept = 4;
    static constexpr size_t AnchorsKept = 4;
    bool countServerRows();
    /// The row at `index`, reading its window when no window held has it; null when the
    /// read failed (`failed`) or found no row there.
    WindowRow* windowRow(int64_t index, bool& failed);
    const WindowRow* heldWindowRow(int64_t index) const;
    WindowRow* heldWindowRow(int64_t index);
    /// Drops the windows and anchors of an older generation.
    void startWindows();
    int64_t windowRowid(int64_t index);
    std::optional<int64_t> windowPosition(int64_t index);
    Read readWindowRow(int64_t index, std::vector<Value>& values, bool take);
    /// Reads the window that holds `index` by keyset from a window beside it or from an
    /// anchor, else by offset; false on failure.
    bool readWindow(int64_t index);
    /// Runs a window's SELECT and keeps its rows, the first at index `at` (with `backwards`
    /// the rows come last first, and the last lands at `at`).
    bool fetchWindow(sql::Statement& select, int64_t at, bool backwards);
    std::optional<int64_t> serverLowerBound(const SortKey& key, size_t prefix, bool upper);
    /// The condition on the sort key columns for the rows before (`before`) or after
    /// `key` in table order, comparing its first `prefix` fields, with (`inclusive`) or
    /// without the rows equal to it. A condition on the rows before a key that is not
    /// blank in its first field leaves out the rows blank there (they come first), so that
    /// the server can scan its index from the key: `blanksFirst` then tells the caller to
    /// add them.
    std::string keyCondition(const SortKey& key, size_t prefix, bool before, bool inclusive,
        std::vector<Value>& binds, bool& blanksFirst) const;
    std::string windowColumns() const;
    WindowRow windowRowFrom(const sql::Statement& select) const;
    /// Commits a write's transaction.
    bool commitWrite(sql::Transaction& transaction);
    Write failWrite(const std::string& what);
    /// Inside a write's transaction: the row's sort key and place in the order, or why
    /// the row cannot be written (gone, busy, failed).
    Write findForWrite(
        int64_t rowid, const char* what, SortKey& key, std::optional<int64_t>& index);
    Write storedRow(const std::vector<Value>& values, std::vector<Value>& stored);
    /// Gives out `count` numbers of an autoincrement field, the first in `first`.
    bool takeNumbers(size_t field, int64_t count, int64_t& first);
    std::string insertText() const;
    /// Runs `insert` (of insertText()) for a stored row; `position` for an unkeyed table.
    bool insertStored(sql::Statement& insert, const std::vector<Value>& stored, int64_t position);
    std::optional<int64_t> keyConflict(const std::vector<Value>& values, int64_t ignoreRowid);
    std::optional<int64_t> placeIndex(const Place& place);
    bool makeRoom(
        int64_t index, int64_t& position, std::vector<std::pair<int64_t, int64_t>>& moves);
    void rememberDeleted(int64_t rowid, SortKey key);
    void rememberMoved(int64_t from, int64_t to);
    std::optional<uint32_t> changeCounter() const;
    /// Inside a write's transaction on a server: Ok when no other session holds the record
    /// lock of `rowid`, which is then held until the transaction ends; Busy when one does.
    Write claimRecord(int64_t rowid);
    /// The same for the rows `rowids` (with `all`, for every row), in one statement and
    /// without holding them.
    Write checkRecordLocks(const std::vector<int64_t>& rowids, bool all = false);
    /// Asks `function` (of the server's advisory lock functions) about the record lock of
    /// `rowid`: its answer, nullopt when it could not be asked.
    std::optional<bool> askRecordLock(std::string_view function, int64_t rowid);
    /// Fails a write or an edit on another session's record lock.
    Write recordLocked();

    std::filesystem::path m_file;
    TableSchema m_schema;
    std::vector<size_t> m_keyFields;
    std::unique_ptr<sql::Connection> m_connection;
    int m_fd = -1; // read-only descriptor for the change counter in the file header
    uint64_t m_device = 0, m_inode = 0;

    format::Layout m_layout = format::Layout::RowidOrder;
    std::unique_ptr<sql::Statement> m_dataVersion, m_schemaVersion, m_selectRow, m_selectSortKey;
    std::unique_ptr<sql::Statement> m_readCounter, m_bumpCounter;
    std::string m_dataTable = "\"data\"";
    std::string m_serverName; // the table's name on the server; empty for a file
    std::string m_serverSchema;
    int64_t m_serverTableId = 0; // the server's object id of the table opened
    /// The object id of the table of this name on the server now; 0 when there is none.
    int64_t serverTableId() const;
    std::string m_orderClause, m_sortKeyColumns, m_fieldColumns;

    bool m_versionKnown = false;
    int64_t m_version = 0;
    int64_t m_schemaCookie = 0;
    uint32_t m_counter = 0;
    uint64_t m_generation = 1;
    bool m_orderValid = false;
    std::optional<RowidRun> m_run; // the order, when it is a run; else m_rowids
    std::vector<int64_t> m_rowids;
    std::vector<int64_t> m_positions; // PositionIndex tables: each row's position, ascending

    struct CachedStatement {
        std::unique_ptr<sql::Statement> statement;
        int uses = 0; // StatementUses alive
    };
    std::map<std::string, CachedStatement> m_statements;

    // The block of rows readRowAt read last, valid for one generation.
    uint64_t m_blockGeneration = 0;
    int64_t m_blockStart = 0;
    std::vector<int64_t> m_blockRowids;
    std::vector<std::vector<Value>> m_blockValues;
    std::unique_ptr<sql::Statement> m_selectBlock, m_selectRange;

    std::map<int64_t, SortKey> m_deleted; // keys of rows deleted here, so cursors follow
    std::deque<int64_t> m_deletedOrder;
    struct Move {
        int64_t to = 0;
        uint64_t generation = 0; // the generation the move made
    };
    std::map<int64_t, Move> m_moved; // rowids our key changes gave up, so cursors follow
    std::deque<int64_t> m_movedOrder;

    int64_t m_serverCount = 0; // a server's rows, while m_orderValid
    uint64_t m_windowsGeneration = 0; // the windows and anchors are of this generation
    uint64_t m_windowsFetched = 0;
    std::vector<Window> m_windows;
    std::deque<Anchor> m_anchors;
    std::string m_descendingClause; // "ORDER BY ..." of the table order reversed

    std::map<int64_t, int> m_recordLocks; // rowid: the holds of this process's cursors

    std::string m_error;
    bool m_busy = false;
};

/// A read transaction on a handle, so that several reads see one state of the file
/// (nothing when a transaction is already open); it starts with a forced refresh.
class ReadScope {
public:
    explicit ReadScope(TableHandle& handle);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
    /// False when the file could not be read.
    bool ok() const { return m_ok; }

private:
    std::optional<sql::Transaction> m_transaction;
    bool m_ok = false;
};

} // namespace host::data
