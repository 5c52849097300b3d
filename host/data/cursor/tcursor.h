// A cursor on one table: positioning, searches and edits, as the forms use them.
// Every cursor of this process on one table file shares one connection, so a change
// through one cursor is seen by all at once; a change by another process is seen at
// the next move or read.
#pragma once

#include "host/data/session.h"
#include "host/data/sql/status.h"
#include "host/data/table_ref.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::data {

/// The reason a write or the start of an edit gives when another user of a server's
/// working database is editing the row.
inline constexpr std::string_view RecordLockedByAnotherUser
    = "the record is locked by another user";

/// A field by name (exact, else without regard to case) or by 1-based position.
class FieldRef {
public:
    FieldRef(const char* name)
        : m_ref(std::string(name))
    {
    }
    FieldRef(std::string name)
        : m_ref(std::move(name))
    {
    }
    FieldRef(std::string_view name)
        : m_ref(std::string(name))
    {
    }
    FieldRef(int position)
        : m_ref(position)
    {
    }
    const std::variant<std::string, int>& ref() const { return m_ref; }

private:
    std::variant<std::string, int> m_ref;
};

/// One search condition: the field and the value it must hold.
struct Criterion {
    FieldRef field;
    Value value;
};

class TCursor {
public:
    explicit TCursor(Session& session);
    ~TCursor(); // as close()
    TCursor(const TCursor&) = delete;
    TCursor& operator=(const TCursor&) = delete;
    TCursor(TCursor&&) noexcept;
    TCursor& operator=(TCursor&&) noexcept;

    /// Opens the table and stands on its first row. False when the path is refused, the
    /// file is missing, not a table, or locked past the bounded wait.
    [[nodiscard]] bool open(std::string_view path);
    /// Posts a pending change (as endEdit) and releases the table. False when not open.
    bool close();
    bool isOpen() const;
    /// Cursors of this process that are open now.
    static int64_t openCount();
    /// Deletes every row. False on failure (nothing is deleted then).
    [[nodiscard]] bool empty();

    /// The rows of the table (of the range, when one is set); a pending new record counts.
    int64_t nRecords();
    /// 1-based number of the current row (a pending new record has the number of the
    /// place it stands in); 0 on an empty table.
    int64_t recNo();
    /// True after a move past the last row failed, and on an empty table.
    bool eot();
    /// True after a move before the first row failed, and on an empty table.
    bool bot();
    /// To the first or the last row. False only when a pending record can't be posted;
    /// on an empty table the cursor stays nowhere and eot() and bot() stay true.
    bool home();
    bool end();
    /// False (and eot() true) on the last row; the cursor stays on it.
    bool nextRecord();
    /// False (and bot() true) on the first row; the cursor stays on it.
    bool priorRecord();
    /// False when n is outside 1..nRecords().
    bool moveToRecord(int64_t n);

    bool enumFieldNames(std::vector<std::string>& names) const;
    const TableSchema& schema() const;

    /// The field's value in the current row (including a pending edit); blank when there
    /// is no current row or no such field.
    Value value(const FieldRef& field);
    /// Sets the field in the current row's pending record. Needs edit mode; false for an
    /// unknown field, an autoincrement field or a value that does not fit the field's
    /// type. A text longer than an A field's width is refused at post.
    bool setValue(const FieldRef& field, const Value& value);

    /// Searches from the first row for the first row whose fields equal the values
    /// exactly (case-sensitive); stands on it. False, cursor unmoved, when none matches.
    bool locate(std::initializer_list<Criterion> criteria);
    bool locate(const std::vector<Criterion>& criteria);
    bool locate(const FieldRef& field, const Value& value) { return locate({{field, value}}); }
    /// locate() on the leading key fields, in key order.
    bool qLocate(const std::vector<Value>& keyValues);
    /// Like locate(), but a value with ".." (any run) or "@" (one character) is a pattern
    /// matched without case; plain values are exact.
    bool locatePattern(const std::vector<Criterion>& criteria);
    /// The same search, starting below the current row.
    bool locateNextPattern(const std::vector<Criterion>& criteria);

    /// Restricts a keyed table to the rows whose leading key fields equal `values`
    /// (an empty list lifts the restriction). The cursor stands on the first such row.
    bool setRange(const std::vector<Value>& values);

    /// Writes between edit() and endEdit(). endEdit() posts a pending change first;
    /// when that post fails the change is dropped and endEdit() returns false.
    bool edit();
    bool endEdit();
    bool isEdit() const;
    /// Drops a pending change without writing it.
    void cancelEdit();

    /// A new blank record before the current row (for a keyed table its place follows
    /// from its key when it is posted); the cursor stands on it.
    bool insertRecord();
    bool insertBeforeRecord();
    /// A new blank record after the current row.
    bool insertAfterRecord();
    /// Inserts the rows (values in field order, as copyFromArray takes them) as
    /// insertRecord and postRecord would one after another, at the end of an unkeyed
    /// table or at their key's place, in one transaction and without the per-row upkeep
    /// of the cursors' order: for loading many rows. Autoincrement fields are numbered in
    /// row order. All or none: false, writing none, when a row is refused as postRecord
    /// refuses it. Needs edit mode; the cursor stays on its row (on the first, on a table
    /// that was empty).
    bool insertRecords(const std::vector<std::vector<Value>>& rows);
    /// Deletes the rows with these 1-based record numbers (of the range, when one is set),
    /// as the table stands now, in one transaction and without the per-row upkeep of the
    /// cursors' order: for deleting many rows. All or none: false, deleting none, when a
    /// number is outside 1..nRecords() or a row cannot be deleted. Needs edit mode; the
    /// cursor then stands on the first row (on none, when no row is left).
    bool deleteRecords(std::vector<int64_t> recordNumbers);
    /// Deletes the current row; the cursor then stands on the following row, or on the
    /// new last row. Deleting a pending new record drops it.
    bool deleteRecord();
    /// Writes the pending record. False, writing nothing, when a key would repeat, a text
    /// is too long for its field, or the table is locked past the bounded wait.
    bool postRecord();
    /// True while the current record has changes that are not yet written.
    bool isPending() const;
    /// True while the current record is a new one that is not yet written.
    bool isNewRecord() const;

    /// The whole current row, in field order.
    bool copyToArray(std::vector<Value>& values);
    /// The current row and up to `count` - 1 rows after it (fewer at the end of the table
    /// or range), each in field order; the cursor then stands on the last of them. A walk
    /// through a table in batches: other processes' commits are looked for once a batch.
    /// False when the cursor is not open, a pending record can't be posted or a read fails.
    bool readRows(int64_t count, std::vector<std::vector<Value>>& rows);
    /// Sets every field from `values` in field order (autoincrement fields are skipped).
    bool copyFromArray(const std::vector<Value>& values);

    /// Grows whenever the table changes (through any cursor, or another process);
    /// views compare it to know when to redraw.
    uint64_t changeCount();
    /// The table the cursor is on.
    const TableRef& table() const;
    /// Why the last call that failed failed: Busy when another process held the table
    /// locked past the bounded wait, Locked when another user edits the record,
    /// KeyViolation when a key would repeat, Gone when the row or table went, ...
    const Status& status() const;

    /// Opens the cursor on a table already open, whatever its path names now (an answer
    /// as its writer committed it, a table in memory).
    bool openHandle(std::shared_ptr<TableHandle> handle);

private:
    friend class TableTransaction;
    struct State;
    Session* m_session;
    std::unique_ptr<State> m_state;
};

} // namespace host::data
