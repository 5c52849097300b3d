// TCursor: opening a table, moves through its rows, the range, reading and setting
// fields, and the edits that go through the pending record.
#include "host/data/cursor/tcursor.h"

#include "host/data/cursor/cursor_state.h"
#include "host/data/session_access.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace host::data {

namespace {

// Counts the cursors that hold a table, over the whole process. openHandle raises it as its last
// step and close lowers it only when there is a handle, so a failed open leaves it alone. A move
// carries the handle along with the state and needs no change here.
std::atomic<int64_t> openCursors {0};

// schema returns a reference, so a closed cursor needs an empty schema that outlives the call.
const TableSchema& noSchema()
{
    static const TableSchema empty;
    return empty;
}

} // namespace

TCursor::TCursor(Session& session)
    : m_session(&session)
    , m_state(std::make_unique<State>(&session))
{
}

TCursor::~TCursor()
{
    // A destructor has no way to report that the pending record was not posted. Callers who need
    // to know call postRecord or close themselves first.
    close();
}

// The source gets a fresh State in exchange, so m_state is not left null and the methods can go on
// dereferencing it unchecked. A moved-from cursor simply behaves as a closed one.
TCursor::TCursor(TCursor&& other) noexcept
    : m_session(other.m_session)
    , m_state(std::exchange(other.m_state, std::make_unique<State>(other.m_session)))
{
}

TCursor& TCursor::operator=(TCursor&& other) noexcept
{
    // Without this test, assigning a cursor to itself would close its table.
    if (this != &other) {
        // The table held until now must go through close, or its pending record would be lost and
        // openCursors would stay one too high.
        close();
        m_session = other.m_session;
        m_state = std::exchange(other.m_state, std::make_unique<State>(other.m_session));
    }
    return *this;
}

bool TCursor::open(std::string_view path)
{
    // Closing comes before the name is looked at, so a refused or missing name also leaves the
    // cursor closed.
    close();
    auto& s = *m_state;
    auto resolved = m_session->resolve(path);
    if (!resolved)
        return s.fail("refused table name: " + std::string(path));
    // A name can resolve with no table behind it. If the resolver gave a reason, that reason is
    // passed on; otherwise the status becomes Gone.
    if (!resolved->exists)
        return s.fail(resolved->failure.ok()
                ? Status(StatusCode::Gone, "no such table: " + resolved->shown())
                : resolved->failure);

    auto handle = internal::SessionAccess::handle(*m_session, resolved->table());
    if (!handle.ok())
        return s.fail(handle.status());
    return openHandle(std::move(*handle));
}

bool TCursor::openHandle(std::shared_ptr<TableHandle> handle)
{
    // close returns early when no table is open and then resets nothing, so the state is replaced
    // again here. That keeps a status left by an earlier failure out of the new table's state.
    close();
    *m_state = State {m_session};
    auto& s = *m_state;
    s.handle = std::move(handle);
    if (!s.standOnFirstRow()) {
        // The reason is saved before the state is replaced, since the reset would wipe it. The
        // cursor ends up closed, yet status still tells why.
        Status failed = std::move(s.status);
        *m_state = State {m_session};
        s.status = std::move(failed);
        return false;
    }
    ++openCursors;
    return true;
}

// The table is closed even if the pending record cannot be posted. The state is then replaced,
// status included, so the return value is the only sign of that failure. False also comes back
// when nothing was open.
bool TCursor::close()
{
    auto& s = *m_state;
    if (!s.handle)
        return false;
    const bool posted = s.post();
    *m_state = State {m_session};
    --openCursors;
    return posted;
}

int64_t TCursor::openCount()
{
    return openCursors.load();
}

bool TCursor::isOpen() const
{
    return m_state->handle != nullptr;
}

bool TCursor::empty()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    // The rows go first and the pending record after them, so a refused deletion leaves the
    // pending record and the position as they were.
    if (Status emptied = s.handle->deleteAll(); !emptied.ok())
        return s.fail(std::move(emptied));
    s.dropPending();
    s.standNowhere(0);
    s.eot = s.bot = false;
    s.generation = 0;
    s.sync();
    return true;
}

int64_t TCursor::nRecords()
{
    auto& s = *m_state;
    if (!s.sync())
        return 0;
    // The bounds are row indexes with high excluded: 3 and 8 mean five records, rows 3 to 7. A new
    // record is not in the table until it is posted, so it is added on top.
    const auto [low, high] = s.bounds();
    return high - low + (s.pending == State::Pending::New ? 1 : 0);
}

// Numbers start at 1 and count from the start of the range; 0 means there is no current record.
// With low 3, the row at index 5 is record 3.
int64_t TCursor::recNo()
{
    auto& s = *m_state;
    if (!s.sync())
        return 0;
    const auto [low, high] = s.bounds();
    // A new record gets the number it would take at its place. With low 3 and index 5, it is 3
    // when it goes before that row and 4 when it goes after it.
    if (s.pending == State::Pending::New)
        return s.index - low + (s.place.after && s.onRow() ? 1 : 0) + 1;
    if (!s.onRow() || high <= low)
        return 0;
    return s.index - low + 1;
}

bool TCursor::eot()
{
    auto& s = *m_state;
    if (!s.sync())
        return true;
    const auto [low, high] = s.bounds();
    // An empty range counts as both its end and its beginning, unless a new record is pending,
    // which is something to stand on.
    return s.eot || (high <= low && s.pending != State::Pending::New);
}

bool TCursor::bot()
{
    auto& s = *m_state;
    if (!s.sync())
        return true;
    const auto [low, high] = s.bounds();
    return s.bot || (high <= low && s.pending != State::Pending::New);
}

bool TCursor::home()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    // An empty range is no failure: the cursor stands on no row and the move succeeds.
    if (high <= low) {
        s.standNowhere(low);
        return true;
    }
    return s.standAt(low);
}

bool TCursor::end()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    if (high <= low) {
        s.standNowhere(low);
        return true;
    }
    return s.standAt(high - 1);
}

bool TCursor::nextRecord()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    // At the last row the cursor stays where it is and only the flag is set. Running out of rows
    // sets no failure status here, unlike a bad number in moveToRecord.
    if (!s.onRow() || s.index + 1 >= high) {
        s.eot = true;
        return false;
    }
    return s.standAt(s.index + 1);
}

bool TCursor::priorRecord()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    if (!s.onRow() || s.index <= low) {
        s.bot = true;
        return false;
    }
    return s.standAt(s.index - 1);
}

bool TCursor::moveToRecord(int64_t n)
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    // With low 3 and high 8, valid numbers are 1 to 5, and record 5 lands on index 7.
    if (n < 1 || n > high - low)
        return s.fail("no record " + std::to_string(n));
    return s.standAt(low + n - 1);
}

bool TCursor::enumFieldNames(std::vector<std::string>& names) const
{
    names.clear();
    if (!m_state->handle)
        return false;
    for (const auto& field : m_state->handle->schema().fields)
        names.push_back(field.name);
    return true;
}

const TableSchema& TCursor::schema() const
{
    return m_state->handle ? m_state->handle->schema() : noSchema();
}

Value TCursor::value(const FieldRef& field)
{
    auto& s = *m_state;
    if (!s.sync())
        return {};
    // An unknown field gives an empty Value here, while setValue reports it as a failure.
    const auto index = s.fieldIndex(field);
    if (!index)
        return {};
    const auto* current = s.currentValues();
    return current ? (*current)[*index] : Value();
}

// The first value set on an existing row locks it and copies the whole row into the pending
// record; later calls only change that copy. Field and value are checked before the lock, so a
// refused value starts no edit.
bool TCursor::setValue(const FieldRef& field, const Value& value)
{
    auto& s = *m_state;
    if (!s.requireEdit() || !s.sync())
        return false;
    const auto index = s.fieldIndex(field);
    if (!index)
        return s.fail("no such field");
    const FieldDef& def = s.handle->schema().fields[*index];
    if (def.type == FieldType::AutoIncrement)
        return s.fail("field \"" + def.name + "\" is set by the table");
    const auto stored = toStored(def, value);
    if (!stored)
        return s.fail("the value does not fit field \"" + def.name + "\"");
    if (s.pending == State::Pending::None) {
        if (!s.lockRecord())
            return false;
        // The row is read after the lock is taken, so the copy is made while the lock is held. If
        // there is no row, the lock is given back, because no pending edit exists to release it
        // later.
        const auto* current = s.currentValues();
        if (!current) {
            s.recordLock.release();
            return s.fail("there is no current record");
        }
        s.values = *current;
        s.pending = State::Pending::Edit;
        s.pendingRowid = s.rowid;
    }
    // Converting to the stored form and back makes the pending record show the value as the field
    // holds it, not as the caller passed it.
    s.values[*index] = fromStored(def, *stored);
    return true;
}
// Limits the cursor to rows matching the given leading key fields: with a three-field key, two
// values bind the first two. An empty list lifts the range. On success the cursor stands on the
// first row of the range, or on none if it is empty.
bool TCursor::setRange(const std::vector<Value>& values)
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto& keyFields = s.handle->keyFields();
    if (values.empty()) {
        s.range.reset();
    } else {
        if (values.size() > keyFields.size())
            return s.fail("setRange needs values for the leading key fields");
        // The values are gathered apart from the state, so one that does not fit leaves the
        // earlier range in force.
        std::vector<Value> stored;
        for (size_t i = 0; i < values.size(); ++i) {
            auto value = toStored(s.handle->schema().fields[keyFields[i]], values[i]);
            if (!value)
                return s.fail("the range value does not fit its key field");
            stored.push_back(std::move(*value));
        }
        s.range = std::move(stored);
    }
    s.generation = 0;
    if (!s.sync())
        return false;
    const auto [low, high] = s.bounds();
    if (high <= low) {
        s.standNowhere(low);
        return true;
    }
    return s.standAt(low);
}

bool TCursor::edit()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    // No record is locked yet; setValue does that when the first value is set.
    s.editMode = true;
    return true;
}

bool TCursor::endEdit()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    const bool posted = s.post();
    // A record that cannot be posted is dropped, so edit mode ends either way with nothing
    // pending. False tells the caller that the changes were lost.
    if (!posted)
        s.dropPending();
    s.editMode = false;
    return posted;
}

bool TCursor::isEdit() const
{
    return m_state->editMode;
}

void TCursor::cancelEdit()
{
    m_state->dropPending();
}

bool TCursor::insertRecord()
{
    return m_state->beginInsert(false);
}

bool TCursor::insertBeforeRecord()
{
    return m_state->beginInsert(false);
}

bool TCursor::insertAfterRecord()
{
    return m_state->beginInsert(true);
}

bool TCursor::insertRecords(const std::vector<std::vector<Value>>& rows)
{
    auto& s = *m_state;
    // The pending record is posted before the batch goes in, and if that fails no row is inserted.
    if (!s.requireEdit() || !s.post())
        return false;
    if (Status inserted = s.handle->insertRows(rows); !inserted.ok())
        return s.fail(std::move(inserted));
    s.generation = 0;
    s.sync();
    return true;
}

bool TCursor::deleteRecords(std::vector<int64_t> recordNumbers)
{
    auto& s = *m_state;
    // Posting can change which rows there are, so it comes before sync and before the record
    // numbers are turned into indexes.
    if (!s.requireEdit() || !s.post() || !s.sync())
        return false;
    const auto [low, high] = s.bounds();
    // Duplicates are removed so that no row is named twice. With low 10, the numbers 4, 2, 4
    // become the indexes 11 and 13. A number out of range ends the call before anything is
    // deleted.
    std::sort(recordNumbers.begin(), recordNumbers.end());
    recordNumbers.erase(
        std::unique(recordNumbers.begin(), recordNumbers.end()), recordNumbers.end());
    std::vector<int64_t> indexes;
    for (const int64_t n : recordNumbers) {
        if (n < 1 || n > high - low)
            return s.fail("no record " + std::to_string(n));
        indexes.push_back(low + n - 1);
    }
    if (Status deleted = s.handle->deleteRows(indexes); !deleted.ok())
        return s.fail(std::move(deleted));
    // The current row may be among those deleted, so the old position is given up before sync.
    s.standNowhere(0);
    s.eot = s.bot = false;
    s.generation = 0;
    if (!s.sync())
        return false;
    const auto [first, end] = s.bounds();
    return first >= end || s.standAt(first);
}

bool TCursor::deleteRecord()
{
    auto& s = *m_state;
    if (!s.requireEdit() || !s.sync())
        return false;
    const auto [low, high] = s.bounds();
    if (s.pending == State::Pending::New) {
        // Dropping the new record leaves the cursor on the row that now holds its place.
        const bool after = s.place.after && s.onRow();
        s.dropPending();
        if (high <= low) {
            s.standNowhere(low);
            return true;
        }
        // A record placed after index 4 leaves the cursor on 5, one placed before it on 4. The cap
        // matters at the end: with high 8, dropping a record placed after index 7 stays on 7.
        return s.standAt(std::min(s.index + (after ? 1 : 0), high - 1));
    }
    // Unposted changes to the row are pointless once it is to be deleted.
    s.dropPending();
    if (!s.onRow())
        return s.fail("there is no record to delete");
    if (s.vanished)
        return s.fail("the record was deleted elsewhere");
    int64_t at = 0;
    // The row is named by its rowid, not its index, and the call gives back the index where it
    // stood.
    if (Status deleted = s.handle->deleteRow(s.rowid, at); !deleted.ok()) {
        if (deleted.is(StatusCode::Gone))
            s.sync();
        return s.fail(std::move(deleted));
    }
    const int64_t size = s.handle->size();
    if (size == 0) {
        s.standNowhere(0);
        s.generation = 0;
        s.sync();
        return true;
    }
    // The following row moves up into the freed index, so the cursor stays there. Deleting index 9
    // of ten rows leaves nine, and the cap puts the cursor on 8.
    const int64_t next = std::min(at, size - 1);
    const int64_t nextRowid = s.handle->rowidAt(next);
    if (nextRowid == NoRowid)
        return s.failFromHandle();
    s.settleAfterWrite(nextRowid, next);
    return true;
}

bool TCursor::postRecord()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    return s.post();
}

bool TCursor::isPending() const
{
    return m_state->pending != State::Pending::None;
}

bool TCursor::isNewRecord() const
{
    return m_state->pending == State::Pending::New;
}

// The caller's array is left untouched when there is no current record.
bool TCursor::copyToArray(std::vector<Value>& values)
{
    auto& s = *m_state;
    if (!s.sync())
        return false;
    const auto* current = s.currentValues();
    if (!current)
        return false;
    values = *current;
    return true;
}

// Reads up to count rows from the current one on and leaves the cursor on the last row read, so a
// caller must call nextRecord before the next batch or that row comes twice. From index 5 with
// high 8, a count of 10 gives rows 5 to 7.
bool TCursor::readRows(int64_t count, std::vector<std::vector<Value>>& rows)
{
    auto& s = *m_state;
    if (!s.prepareMove()) {
        rows.clear();
        return false;
    }
    const auto [low, high] = s.bounds();
    if (!s.onRow() || count <= 0) {
        rows.clear();
        return true;
    }
    // The rows of an earlier batch lend their room to this one.
    const int64_t end = std::min(high, s.index + count);
    rows.resize(static_cast<size_t>(end - s.index));
    int64_t at = s.index;
    for (; at < end; ++at) {
        const auto read = s.handle->readRowAt(at, rows[static_cast<size_t>(at - s.index)], true);
        if (read == TableHandle::Read::Failed) {
            rows.clear();
            return s.failFromHandle();
        }
        // A row deleted elsewhere since the batch began ends it; the next move finds out.
        if (read == TableHandle::Read::Gone)
            break;
    }
    rows.resize(static_cast<size_t>(at - s.index));
    // Nothing read means the current row itself is gone. That is reported as a failure, so it
    // cannot be mistaken for the empty batch returned when there is no current row.
    if (at == s.index)
        return s.fail("the row no longer exists");
    return s.standAt(at - 1);
}

// A shorter array sets only the leading fields. Values standing at auto-increment fields are
// skipped, so an array from copyToArray can be passed back.
bool TCursor::copyFromArray(const std::vector<Value>& values)
{
    auto& s = *m_state;
    if (!s.requireEdit() || !s.sync())
        return false;
    const auto& fields = s.handle->schema().fields;
    if (values.size() > fields.size())
        return s.fail("more values than fields");
    // Every value is checked before any is set, so a refused array changes nothing.
    for (size_t i = 0; i < values.size(); ++i) {
        if (fields[i].type != FieldType::AutoIncrement && !toStored(fields[i], values[i]))
            return s.fail("the value does not fit field \"" + fields[i].name + "\"");
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // Field numbers start at 1, hence i + 1. This can still fail after the checks above, as
        // the first call may have to lock the record.
        if (fields[i].type != FieldType::AutoIncrement
            && !setValue(static_cast<int>(i + 1), values[i]))
            return false;
    }
    return true;
}

uint64_t TCursor::changeCount()
{
    auto& s = *m_state;
    if (!s.handle)
        return 0;
    (void)s.handle->refresh();
    // A failed refresh is ignored, and the number the handle already has is returned.
    return s.handle->generation();
}

const TableRef& TCursor::table() const
{
    static const TableRef none;
    return m_state->handle ? m_state->handle->table() : none;
}

const Status& TCursor::status() const
{
    return m_state->status;
}

} // namespace host::data
