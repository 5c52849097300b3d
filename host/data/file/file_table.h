// The handle of a table in its own SQLite file: the order held in memory (a run of rowids
// where table order is rowid order, else the rowids and positions), rows read in blocks,
// other processes' commits noticed by the file header's change counter, and the layouts
// a write may have to change.
#pragma once

#include "host/data/cursor/table_handle.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace host::data {

class FileTable final : public TableHandle {
public:
    /// Opens the table file; Gone when it is missing, Invalid when it is not one of our
    /// tables or damaged, Busy when another process holds it locked past the busy timeout.
    /// Writes nothing to a foreign file.
    static StatusOr<std::shared_ptr<FileTable>> open(const TableRef& table, int busyTimeoutMs);
    /// A table that lives in memory only (an answer to enumFieldStruct).
    static StatusOr<std::shared_ptr<FileTable>> openInMemory(const TableSchema& schema);
    ~FileTable() override;

    format::Layout layout() const { return m_layout; }

    bool isSameTable() const override;
    Status refresh(bool force = false) override;
    void rolledBack() override;
    Status ensureOrder() override;
    bool ordersCheaply() const override { return false; }
    int64_t size() const override
    {
        return m_run ? m_run->count : static_cast<int64_t>(m_rowids.size());
    }
    int64_t rowidAt(int64_t index) override
    {
        return m_run ? m_run->first + index : m_rowids[static_cast<size_t>(index)];
    }
    int64_t heldRowidAt(int64_t index) const override;
    std::optional<int64_t> positionAt(int64_t index) override
    {
        if (m_layout == format::Layout::RowidOrder)
            return rowidAt(index) * PositionStep;
        return m_positions[static_cast<size_t>(index)];
    }
    int64_t rowsHeld() const override { return static_cast<int64_t>(m_rowids.size()); }
    Read readRowAt(int64_t index, std::vector<Value>& values, bool take = false) override;
    std::optional<int64_t> lowerBound(
        const SortKey& key, size_t prefix = SIZE_MAX, bool upper = false) override;
    std::optional<int64_t> indexOf(int64_t rowid, const SortKey& key) override;
    std::string afterCondition(const SortKey& key, std::vector<Value>& binds) const override;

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

    FileTable(TableRef table, TableSchema schema, std::unique_ptr<sql::SqliteConnection> connection,
        format::Layout layout);

    Status prepareOrder() override;
    void invalidate() override;
    Status takeNumbers(size_t field, int64_t count, int64_t& first) override;
    Status prepareInsert(bool between, bool blankKey) override;
    int layoutMark() const override { return static_cast<int>(m_layout); }
    void restoreLayout(int mark) override;
    std::optional<int64_t> rowidForKey(const std::vector<Value>& stored) const override;
    void orderInsert(int64_t index, int64_t rowid, int64_t position) override;
    void orderErase(int64_t index) override;
    void orderEraseMany(const std::vector<int64_t>& indexes) override;
    void orderClear() override;
    void positionsMoved(const std::vector<std::pair<int64_t, int64_t>>& moves) override;

    Status prepareFileStatements();
    /// Reads the layout again when another connection changed the file's schema.
    Status checkLayout();
    StatusOr<int64_t> schemaCookie();
    /// Takes `layout` as the table's, and the order's SQL with it.
    Status setLayout(format::Layout layout);
    /// Inside a write's transaction: turns a rowid layout into its indexed one.
    Status leaveRowidLayout();
    /// Gives up the run for a list of rowids, for a write that breaks it.
    void expandRun();
    /// Reads the order as a run, when it is one.
    StatusOr<bool> readRun();
    bool readBlock(int64_t start, int64_t end);
    std::optional<uint32_t> changeCounter() const;

    int m_fd = -1; // read-only descriptor for the change counter in the file header
    uint64_t m_device = 0, m_inode = 0;
    format::Layout m_layout = format::Layout::RowidOrder;
    std::unique_ptr<sql::Statement> m_dataVersion, m_schemaVersion, m_readCounter, m_bumpCounter;

    bool m_versionKnown = false;
    int64_t m_version = 0;
    int64_t m_schemaCookie = 0;
    uint32_t m_counter = 0;
    std::optional<RowidRun> m_run; // the order, when it is a run; else m_rowids
    std::vector<int64_t> m_rowids;
    std::vector<int64_t> m_positions; // PositionIndex tables: each row's position, ascending

    // The block of rows readRowAt read last, valid for one generation.
    uint64_t m_blockGeneration = 0;
    int64_t m_blockStart = 0;
    std::vector<int64_t> m_blockRowids;
    std::vector<std::vector<Value>> m_blockValues;
    std::unique_ptr<sql::Statement> m_selectBlock, m_selectRange;
};

} // namespace host::data
