// The handle of a table of a server's working database: its order read in windows of
// consecutive rows as cursors reach them (by keyset from a window held, far ones by
// offset), places by counts of the rows before a key, other users' commits learned from
// the server's change notices, numbers given out by the schema's counters, and record
// locks for the rows being edited.
#pragma once

#include "host/data/cursor/table_handle.h"
#include "host/data/server/table_connection.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::data {

class ServerTable final : public TableHandle {
public:
    /// Opens the table `table.fileName()` (NAME.DB) of the working database, on a lane of
    /// its own over the process's connections; Unreachable when the server can't be
    /// reached, Gone when it has no such table, Busy when another connection holds it
    /// against all.
    static StatusOr<std::shared_ptr<ServerTable>> open(
        std::shared_ptr<server::ConnectionPool> pool, const TableRef& table, int busyTimeoutMs);
    ~ServerTable() override;

    bool isSameTable() const override;
    Status refresh(bool force = false) override;
    Status ensureOrder() override;
    bool ordersCheaply() const override { return true; }
    int64_t size() const override { return m_count; }
    int64_t rowidAt(int64_t index) override;
    int64_t heldRowidAt(int64_t index) const override;
    std::optional<int64_t> positionAt(int64_t index) override;
    int64_t rowsHeld() const override;
    Read readRowAt(int64_t index, std::vector<Value>& values, bool take = false) override;
    std::optional<int64_t> lowerBound(
        const SortKey& key, size_t prefix = SIZE_MAX, bool upper = false) override;
    std::string afterCondition(const SortKey& key, std::vector<Value>& binds) const override;

    Status lockRecord(int64_t rowid) override;
    void unlockRecord(int64_t rowid) override;
    bool locksRecords() const override { return true; }

private:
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

    ServerTable(TableRef table, TableSchema schema,
        std::unique_ptr<server::TableConnection> connection, std::string name,
        std::string schemaName);
    server::TableConnection& server();

    Status prepareOrder() override;
    void invalidate() override;
    Status takeNumbers(size_t field, int64_t count, int64_t& first) override;
    Status commitWrite(sql::Transaction& transaction) override;
    Status claimRecord(int64_t rowid) override;
    Status checkRecordLocks(const std::vector<int64_t>& rowids, bool all = false) override;
    void orderInsert(int64_t, int64_t, int64_t) override { ++m_count; }
    void orderErase(int64_t) override { --m_count; }
    void orderEraseMany(const std::vector<int64_t>& indexes) override
    {
        m_count -= static_cast<int64_t>(indexes.size());
    }
    void orderClear() override;

    /// The object id of the table of this name on the server now; 0 when there is none.
    int64_t tableId() const;
    /// The table's change counter in the schema's table of tables.
    StatusOr<int64_t> readVersion();

    /// The row at `index`, reading its window when no window held has it; null when the
    /// read failed (`failed`) or found no row there.
    WindowRow* windowRow(int64_t index, bool& failed);
    const WindowRow* heldWindowRow(int64_t index) const;
    WindowRow* heldWindowRow(int64_t index);
    /// Drops the windows and anchors of an older generation.
    void startWindows();
    /// Reads the window that holds `index` by keyset from a window beside it or from an
    /// anchor, else by offset; false on failure.
    bool readWindow(int64_t index);
    /// Runs a window's SELECT and keeps its rows, the first at index `at` (with `backwards`
    /// the rows come last first, and the last lands at `at`).
    bool fetchWindow(sql::Statement& select, int64_t at, bool backwards);
    /// The condition on the sort key columns for the rows before (`before`) or after
    /// `key` in table order, comparing its first `prefix` fields, with (`inclusive`) or
    /// without the rows equal to it; its values are appended to `binds`, numbered on from
    /// those there. A condition on the rows before a key that is not blank in its first
    /// field leaves out the rows blank there (they come first), so that the server can
    /// scan its index from the key: `blanksFirst` then tells the caller to add them.
    std::string keyCondition(const SortKey& key, size_t prefix, bool before, bool inclusive,
        std::vector<Value>& binds, bool& blanksFirst) const;
    std::string windowColumns() const;
    WindowRow windowRowFrom(const sql::Statement& select) const;

    /// Asks `function` (of the server's advisory lock functions) about the record lock of
    /// `rowid`: its answer, or why it could not be asked.
    StatusOr<bool> askRecordLock(std::string_view function, int64_t rowid);
    /// The refusal of an edit or write of a row another session holds.
    Status recordLocked(int64_t rowid);

    std::string m_name; // the table's name on the server
    std::string m_schemaName;
    int64_t m_tableId = 0; // the server's object id of the table opened
    std::unique_ptr<sql::Statement> m_readVersion, m_readCounter;
    bool m_versionKnown = false;
    int64_t m_version = 0;

    int64_t m_count = 0; // rows, while m_orderValid
    uint64_t m_windowsGeneration = 0; // the windows and anchors are of this generation
    uint64_t m_windowsFetched = 0;
    std::vector<Window> m_windows;
    std::deque<Anchor> m_anchors;
    std::string m_descendingClause; // "ORDER BY ..." of the table order reversed

    struct RecordLock {
        int holds = 0; // of this process's cursors
        uint64_t generation = 0; // of the shared connection that took it
    };
    std::map<int64_t, RecordLock> m_recordLocks; // by rowid
};

} // namespace host::data
