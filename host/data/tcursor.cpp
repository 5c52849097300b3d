// TCursor: a place in a table's row order (kept through changes made by other cursors
// and processes), the searches, and the pending record that edits write through.
#include "tcursor.h"

#include "host/data/internal/field_value.h"
#include "host/data/internal/session_access.h"
#include "host/data/internal/table_format.h"
#include "host/data/internal/table_handle.h"

#include <algorithm>
#include <utility>

namespace host::data {

namespace {

// A single '.' is plain text. Values that aren't patterns are compared exactly, even in a pattern
// search.
bool isPattern(const Value& value)
{
    return value.kind() == Value::Kind::Text
        && (value.text().find("..") != std::string::npos
            || value.text().find('@') != std::string::npos);
}

/// ".." (any run) and "@" (one character) as an SQL LIKE pattern with '\' as escape.
std::string likePattern(std::string_view text)
{
    std::string out;
    // "50%..@" becomes "50\%%_": the '%' of the text is escaped, ".." turns into '%' and "@" into
    // '_'. Of three dots the first two make the '%' and the third stays a dot.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
            out += '%';
            ++i;
        } else if (c == '@') {
            out += '_';
        } else if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Lets schema() return a reference even when no table is open.
const TableSchema& noSchema()
{
    static const TableSchema empty;
    return empty;
}

} // namespace

// All that a cursor knows. `rowid` says which row it stands on and `index` where that row is in
// the order; sync() brings the two back together after a change. A pending record lives only in
// `values` until post() writes it. Setting `generation` to 0 asks the next sync() to work out
// range and place again.
struct TCursor::State {
    enum class Pending { None, Edit, New };

    std::shared_ptr<TableHandle> handle;
    std::string error;
    bool editMode = false;

    // The current row (0: none, on an empty table or range) and its place in the order.
    int64_t rowid = 0;
    // Counted from the start of the table, not of the range; recNo() subtracts the range's start.
    int64_t index = 0;
    uint64_t generation = 0; // of the handle, when the place was last known right
    // The key of the current row, when known. It is what lets relocate() find the row's old place
    // after the row has been deleted.
    std::optional<SortKey> sortKey;
    bool eot = false, bot = false;
    bool vanished = false; // the row was deleted elsewhere; the cursor moved on

    // setRange: stored values of the leading key fields, and the rows they cover.
    std::optional<std::vector<Value>> range;
    // Half open: rangeFirst is in the range, rangeEnd is the row after it.
    int64_t rangeFirst = 0, rangeEnd = 0;

    std::vector<Value> row;
    bool rowCached = false;

    Pending pending = Pending::None;
    std::vector<Value> values;
    // The row that a pending edit writes to; 0 for a new record.
    int64_t pendingRowid = 0;
    TableHandle::Place place;

    // Always returns false, so a caller can record the message and leave in one statement.
    bool fail(std::string message)
    {
        error = std::move(message);
        return false;
    }
    bool failFromHandle() { return fail(handle->lastError()); }

    // The rows the cursor may stand on, as a half-open pair of table indexes; there are none when
    // the second isn't above the first. Needs the order, and any range, brought up to date first.
    std::pair<int64_t, int64_t> bounds() const
    {
        if (range)
            return {rangeFirst, rangeEnd};
        return {0, handle->size()};
    }

    // Takes the row at `at`, which must be a valid index, and leaves eot and bot alone, so finding
    // the row again after a change doesn't undo them. An unkeyed table has its positions in
    // memory, so the key is set at once; a keyed one gets it when the row is read.
    void land(int64_t at)
    {
        index = at;
        rowid = handle->rowidAt(at);
        sortKey.reset();
        if (!handle->keyed())
            sortKey = SortKey {handle->positionAt(at), {}};
        rowCached = false;
        vanished = false;
    }

    // For moves the caller asked for, which clear eot and bot.
    void standAt(int64_t at)
    {
        land(at);
        eot = bot = false;
    }

    void standNowhere(int64_t at)
    {
        rowid = 0;
        index = at;
        sortKey.reset();
        rowCached = false;
    }

    // Two searches with the same prefix give the start and the end. For keys (1,a), (2,a), (2,b),
    // (3,a) and a range of 2 they are 1 and 3.
    bool computeRange()
    {
        SortKey prefix;
        prefix.key = *range;
        auto first = handle->lowerBound(prefix, range->size());
        auto end = handle->lowerBound(prefix, range->size(), true);
        if (!first || !end)
            return false;
        rangeFirst = *first;
        rangeEnd = *end;
        return true;
    }

    // Finds the cursor's row again after the table changed: where it is now, or when it
    // is gone the row that followed it (the last row when none did).
    bool relocate()
    {
        const auto [low, high] = bounds();
        if (high <= low) {
            standNowhere(low);
            return true;
        }
        if (rowid == 0) {
            land(low);
            return true;
        }
        // The common case: the row hasn't moved, and no key needs to be read.
        if (index >= low && index < high && handle->rowidAt(index) == rowid) {
            land(index);
            return true;
        }
        SortKey current;
        const auto read = handle->readSortKey(rowid, current);
        if (read == TableHandle::Read::Failed)
            return false;
        std::optional<int64_t> at;
        bool gone = read == TableHandle::Read::Gone;
        if (!gone) {
            // The row still exists but may have a new key, so it is looked up under the key it has
            // now.
            at = handle->indexOf(rowid, current);
        } else if (auto known = sortKey ? sortKey : handle->deletedKey(rowid)) {
            // The lower bound of a deleted row's key is the row that followed it: with positions
            // 1, 2, 3 and 2 deleted it is index 1, the row at position 3.
            at = handle->lowerBound(*known);
        } else {
            at = index; // deleted by another process before its key was read
        }
        if (!at)
            return false;
        // Brings the place back when the last row was deleted, or when the row has left the range.
        // `vanished` is set after land(), which clears it.
        land(std::clamp(*at, low, high - 1));
        vanished = gone;
        return true;
    }

    // Brings the place up to date inside an open read scope.
    bool syncIn(const ReadScope& scope)
    {
        // The order of steps matters: the range is searched in the order list, and relocate()
        // works within the range's bounds.
        if (!scope.ok() || !handle->ensureOrder())
            return failFromHandle();
        if (range && !computeRange())
            return failFromHandle();
        // Relocating clears the flag, but until the caller moves, the cursor is still on a row it
        // didn't choose. Without this a second sync would let deleteRecord() delete that
        // neighbour.
        const bool wasVanished = vanished;
        if (!relocate())
            return failFromHandle();
        vanished = vanished || wasVanished;
        generation = handle->generation();
        return true;
    }

    // Nearly every call begins here. With the same generation and the order read, nothing is to be
    // done; otherwise the place is found again within one read scope. The first call after a cheap
    // open reads the order here.
    bool sync()
    {
        if (!handle)
            return fail("the cursor is not open");
        if (!handle->refresh())
            return failFromHandle();
        if (generation == handle->generation() && handle->orderValid())
            return true;
        rowCached = false;
        ReadScope scope(*handle);
        return syncIn(scope);
    }

    /// The current record's values: the pending record, else the row as stored.
    const std::vector<Value>* currentValues()
    {
        // The pointer is to the cursor's own storage and is good until the cursor next moves,
        // edits or syncs. Null means no current row or a failed read.
        if (pending != Pending::None)
            return &values;
        if (rowid == 0)
            return nullptr;
        if (!rowCached) {
            // Reading by index is right only while the order list has this row there; if not, the
            // row is read by its rowid.
            const bool placed
                = handle->orderValid() && index < handle->size() && handle->rowidAt(index) == rowid;
            const auto read = placed ? handle->readRowAt(index, row) : handle->readRow(rowid, row);
            if (read != TableHandle::Read::Found) {
                fail(read == TableHandle::Read::Gone ? "the row no longer exists"
                                                     : handle->lastError());
                return nullptr;
            }
            rowCached = true;
            // Kept while the values are at hand, since the key can't be read once another process
            // has deleted the row.
            if (handle->keyed())
                sortKey = handle->sortKeyOf(row, 0);
        }
        return &row;
    }

    std::optional<SortKey> currentSortKey()
    {
        // A pending record's values aren't those of the stored row, so no key is made from them.
        if (!sortKey && currentValues() && pending == Pending::None)
            sortKey = handle->sortKeyOf(row, 0);
        return sortKey;
    }

    // Positions count from 1: with three fields 1 to 3 give 0 to 2, and 0 or 4 give nothing.
    std::optional<size_t> fieldIndex(const FieldRef& field) const
    {
        const auto& fields = handle->schema().fields;
        if (const int* position = std::get_if<int>(&field.ref())) {
            if (*position >= 1 && static_cast<size_t>(*position) <= fields.size())
                return static_cast<size_t>(*position - 1);
            return std::nullopt;
        }
        return handle->schema().indexOf(std::get<std::string>(field.ref()));
    }

    void dropPending()
    {
        pending = Pending::None;
        values.clear();
        pendingRowid = 0;
    }

    // After a write of our own: stand on `at` (absolute) with `newRowid` there, and let
    // sync settle the range and any change it met.
    bool settleAfterWrite(int64_t newRowid, int64_t at)
    {
        // The flags are cleared as for a move of the caller's, and generation 0 makes sync() check
        // the row even if the handle reports no further change.
        rowid = newRowid;
        index = at;
        sortKey.reset();
        rowCached = false;
        vanished = false;
        eot = bot = false;
        generation = 0;
        return sync();
    }

    // Writes the pending record, if there is one, and stands on the written row. Having nothing to
    // write counts as success. A refused record stays pending, so the caller can correct it and
    // post again.
    bool post()
    {
        if (pending == Pending::None)
            return true;
        // The handle is given a copy, so a refused write leaves the pending values as the caller
        // set them.
        std::vector<Value> written = values;
        int64_t writtenRowid = pendingRowid, at = 0;
        const auto result = pending == Pending::New
            ? handle->insertRow(written, place, writtenRowid, at)
            : handle->updateRow(pendingRowid, written, at);
        if (result == TableHandle::Write::Ok) {
            dropPending();
            // The result is not used: the record is written by now, and post() reports the write.
            settleAfterWrite(writtenRowid, at);
            return true;
        }
        error = handle->lastError();
        // The row to be edited no longer exists, so the edit can't be posted again and is dropped.
        // The message is put back after sync(), which may set one of its own.
        if (result == TableHandle::Write::Gone) {
            dropPending();
            const std::string reason = error;
            sync();
            error = reason;
        }
        return false;
    }

    bool requireEdit()
    {
        if (!handle)
            return fail("the cursor is not open");
        if (!editMode)
            return fail("the cursor is not in edit mode");
        return true;
    }

    // Posts a pending record and brings the place up to date: what every move does first.
    bool prepareMove()
    {
        if (!handle)
            return fail("the cursor is not open");
        return post() && sync();
    }

    // Nothing reaches the table yet: this notes the row the new record goes before or after, and
    // starts it with a blank for each field. With no current row the place has no anchor.
    bool beginInsert(bool after)
    {
        if (!requireEdit() || !post() || !sync())
            return false;
        place = {};
        if (rowid != 0) {
            place.anchorRowid = rowid;
            place.anchorKey = sortKey.value_or(SortKey {});
            place.after = after;
        }
        pending = Pending::New;
        values.assign(handle->schema().fields.size(), Value());
        eot = bot = false;
        return true;
    }

    // Finds the first match in table order, from the top or, with `below`, after the current row,
    // and within the range if one is set. False may mean an error or just no match; the cursor
    // then isn't moved to another match. Each condition's value is bound in the order its text is
    // added.
    bool search(const std::vector<Criterion>& criteria, bool patterns, bool below)
    {
        if (!handle)
            return fail("the cursor is not open");
        if (criteria.empty())
            return fail("nothing to search for");
        // The pending record is written first, so that the query sees it.
        if (!post())
            return false;
        const auto& fields = handle->schema().fields;
        std::string where;
        std::vector<Value> binds;
        for (const auto& criterion : criteria) {
            const auto field = fieldIndex(criterion.field);
            if (!field)
                return fail("no such field");
            const std::string column = sql::quoteIdentifier(fields[*field].name);
            where += where.empty() ? "" : " AND ";
            if (patterns && isPattern(criterion.value)) {
                where += column + " LIKE ? ESCAPE '\\'";
                binds.push_back(Value(likePattern(criterion.value.text())));
                continue;
            }
            auto stored = toStored(fields[*field], criterion.value);
            if (!stored)
                return false; // a value the field can't hold matches no row
            where += column + " IS ?";
            binds.push_back(*stored);
        }
        // One read scope covers the sync, the query and the lookup of the row's index, so that all
        // of them work on the same state of the table.
        ReadScope scope(*handle);
        if (!syncIn(scope))
            return false;
        if (range) {
            const auto& key = handle->keyFields();
            // The range holds values for the leading key fields, so its n-th value belongs to the
            // n-th key field.
            for (size_t i = 0; i < range->size(); ++i) {
                where += " AND " + sql::quoteIdentifier(fields[key[i]].name) + " IS ?";
                binds.push_back((*range)[i]);
            }
        }
        if (below) {
            if (rowid == 0)
                return false;
            // The condition needs the full key of the current row, which in a keyed table may have
            // to be read first.
            auto key = currentSortKey();
            if (!key)
                return false;
            where += " AND " + handle->afterCondition(*key, binds);
        }
        auto select = handle->statement("SELECT _rowid_, " + handle->sortKeyColumns() + " FROM "
            + sql::quoteIdentifier(format::DataTable) + " WHERE " + where + " "
            + handle->orderClause() + " LIMIT 1");
        if (!select)
            return failFromHandle();
        for (size_t i = 0; i < binds.size(); ++i)
            select->bind(static_cast<int>(i + 1), binds[i]);
        const auto step = select->step();
        if (step == sql::Statement::Step::Error)
            return fail(handle->connection().lastError());
        if (step == sql::Statement::Step::Done)
            return false;
        const int64_t found = select->column(0).integer();
        // The query gives a rowid and a key; the cursor needs the index, which the order list
        // gives for that key.
        const auto at = handle->indexOf(found, handle->sortKeyFromColumns(*select, 1));
        if (!at)
            return fail("the table changed during the search");
        standAt(*at);
        return true;
    }
};

TCursor::TCursor(Session& session)
    : m_session(&session)
    , m_state(std::make_unique<State>())
{
}

// A pending record is posted here too, but nobody learns whether that worked; close() returns it.
TCursor::~TCursor()
{
    close();
}

// The other cursor gets a fresh state and not null, since the methods use m_state without a check;
// it then behaves as a closed cursor.
TCursor::TCursor(TCursor&& other) noexcept
    : m_session(other.m_session)
    , m_state(std::exchange(other.m_state, std::make_unique<State>()))
{
}

TCursor& TCursor::operator=(TCursor&& other) noexcept
{
    if (this != &other) {
        // This cursor's own pending record is posted before its state is replaced.
        close();
        m_session = other.m_session;
        m_state = std::exchange(other.m_state, std::make_unique<State>());
    }
    return *this;
}

// The table open before is closed first, so after a failed open the cursor is closed, with the
// reason in lastError().
bool TCursor::open(std::string_view path)
{
    close();
    auto& s = *m_state;
    auto resolved = m_session->resolve(path);
    if (!resolved)
        return s.fail("refused table name: " + std::string(path));
    if (!resolved->exists)
        return s.fail("no such table: " + resolved->full().string());
    auto handle = internal::SessionAccess::handle(*m_session, resolved->full(), s.error);
    if (!handle)
        return false;
    return openHandle(std::move(handle));
}

bool TCursor::openHandle(std::shared_ptr<TableHandle> handle)
{
    close();
    *m_state = State {};
    auto& s = *m_state;
    s.handle = std::move(handle);
    // fail() returns false, so in `fail(...) || release()` both run: the message is set, then the
    // handle is let go.
    auto release = [&]() {
        s.handle.reset();
        return false;
    };
    ReadScope scope(*s.handle);
    if (!scope.ok())
        return s.failFromHandle() || release();
    // The handle may be shared and have its order read already; then the first row costs no query.
    if (s.handle->orderValid()) {
        if (s.handle->size() > 0)
            s.land(0);
    } else {
        // The first row without reading the whole order: opening stays cheap.
        auto first = s.handle->connection().prepare("SELECT _rowid_, " + s.handle->sortKeyColumns()
            + " FROM " + sql::quoteIdentifier(format::DataTable) + " " + s.handle->orderClause()
            + " LIMIT 1");
        if (!first)
            return s.fail(s.handle->connection().lastError()) || release();
        const auto step = first->step();
        if (step == sql::Statement::Step::Error)
            return s.fail(s.handle->connection().lastError()) || release();
        if (step == sql::Statement::Step::Row) {
            // `index` stays 0, which is right for the first row in table order.
            s.rowid = first->column(0).integer();
            s.sortKey = s.handle->sortKeyFromColumns(*first, 1);
        }
    }
    s.generation = s.handle->generation();
    return true;
}

// False when nothing was open or the pending record couldn't be written. The state is reset in
// both of the latter's outcomes, so a caller who wants to keep a refused record calls postRecord()
// first.
bool TCursor::close()
{
    auto& s = *m_state;
    if (!s.handle)
        return false;
    const bool posted = s.post();
    *m_state = State {};
    return posted;
}

bool TCursor::isOpen() const
{
    return m_state->handle != nullptr;
}

// Deletes all rows of the table, not just those in the range. The pending record is dropped only
// once the delete has succeeded.
bool TCursor::empty()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    if (s.handle->deleteAll() != TableHandle::Write::Ok)
        return s.failFromHandle();
    s.dropPending();
    s.standNowhere(0);
    s.eot = s.bot = false;
    s.generation = 0;
    s.sync();
    return true;
}

// Counts the rows in the range, and a new record not yet posted: a range from index 3 up to 7 has
// 4 records, or 5 with a new one.
int64_t TCursor::nRecords()
{
    auto& s = *m_state;
    if (!s.sync())
        return 0;
    const auto [low, high] = s.bounds();
    return high - low + (s.pending == State::Pending::New ? 1 : 0);
}

int64_t TCursor::recNo()
{
    auto& s = *m_state;
    if (!s.sync())
        return 0;
    const auto [low, high] = s.bounds();
    // A new record is numbered as if it were in place already. With the range starting at 3 and
    // the cursor at index 5, it is record 3 when inserted before that row and 4 when after.
    if (s.pending == State::Pending::New)
        return s.index - low + (s.place.after && s.rowid != 0 ? 1 : 0) + 1;
    if (s.rowid == 0 || high <= low)
        return 0;
    return s.index - low + 1;
}

// True once nextRecord() has tried to pass the last row, or when there is no record at all; a new
// record counts as one. A failed sync also gives true, so a loop that runs until eot() ends.
bool TCursor::eot()
{
    auto& s = *m_state;
    if (!s.sync())
        return true;
    const auto [low, high] = s.bounds();
    return s.eot || (high <= low && s.pending != State::Pending::New);
}

// The counterpart for priorRecord(), with the same answers for an empty range and a failed sync.
bool TCursor::bot()
{
    auto& s = *m_state;
    if (!s.sync())
        return true;
    const auto [low, high] = s.bounds();
    return s.bot || (high <= low && s.pending != State::Pending::New);
}

// An empty table or range isn't an error: the cursor stands on no row and the result is true.
bool TCursor::home()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    if (high <= low) {
        s.standNowhere(low);
        return true;
    }
    s.standAt(low);
    return true;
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
    s.standAt(high - 1);
    return true;
}

// At the last row the cursor stays where it is and only eot is set; false with no new message is
// the normal end of a loop.
bool TCursor::nextRecord()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    if (s.rowid == 0 || s.index + 1 >= high) {
        s.eot = true;
        return false;
    }
    s.standAt(s.index + 1);
    return true;
}

bool TCursor::priorRecord()
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    // Compared with the start of the range, so the cursor doesn't leave it backwards.
    if (s.rowid == 0 || s.index <= low) {
        s.bot = true;
        return false;
    }
    s.standAt(s.index - 1);
    return true;
}

bool TCursor::moveToRecord(int64_t n)
{
    auto& s = *m_state;
    if (!s.prepareMove())
        return false;
    const auto [low, high] = s.bounds();
    // `n` counts from 1 within the range: in a range that starts at index 3, record 1 is index 3.
    if (n < 1 || n > high - low)
        return s.fail("no record " + std::to_string(n));
    s.standAt(low + n - 1);
    return true;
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

// Blank is also the answer for a closed cursor, an unknown field or no current row, so it doesn't
// prove that the field is blank.
Value TCursor::value(const FieldRef& field)
{
    auto& s = *m_state;
    if (!s.sync())
        return {};
    const auto index = s.fieldIndex(field);
    if (!index)
        return {};
    const auto* current = s.currentValues();
    return current ? (*current)[*index] : Value();
}

// The first change to a stored row copies it whole into the pending record; later ones only alter
// that copy. The checks come first, so a refused value doesn't start an edit.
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
        const auto* current = s.currentValues();
        if (!current)
            return s.fail("there is no current record");
        s.values = *current;
        s.pending = State::Pending::Edit;
        s.pendingRowid = s.rowid;
    }
    // Converted to the stored form and back, so the pending record shows the value as the table
    // will give it.
    s.values[*index] = fromStored(def, *stored);
    return true;
}

bool TCursor::locate(std::initializer_list<Criterion> criteria)
{
    return m_state->search(std::vector<Criterion>(criteria), false, false);
}

bool TCursor::locate(const std::vector<Criterion>& criteria)
{
    return m_state->search(criteria, false, false);
}

// Fewer values than key fields are enough: the first row with that prefix is found. Patterns are
// off, so ".." and "@" are compared as plain text.
bool TCursor::qLocate(const std::vector<Value>& keyValues)
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    const auto& key = s.handle->schema().key;
    if (key.empty() || keyValues.empty() || keyValues.size() > key.size())
        return s.fail("qLocate needs values for the leading key fields");
    std::vector<Criterion> criteria;
    for (size_t i = 0; i < keyValues.size(); ++i)
        criteria.push_back({FieldRef(key[i]), keyValues[i]});
    return s.search(criteria, false, false);
}

bool TCursor::locatePattern(const std::vector<Criterion>& criteria)
{
    return m_state->search(criteria, true, false);
}

// Starts strictly after the current row, so repeated calls go through the matches one by one.
bool TCursor::locateNextPattern(const std::vector<Criterion>& criteria)
{
    return m_state->search(criteria, true, true);
}

// All values are converted before the old range is replaced, so a refused one leaves it in force.
// No values remove the range; in a table without key fields any value is refused.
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
        std::vector<Value> stored;
        for (size_t i = 0; i < values.size(); ++i) {
            auto value = toStored(s.handle->schema().fields[keyFields[i]], values[i]);
            if (!value)
                return s.fail("the range value does not fit its key field");
            stored.push_back(std::move(*value));
        }
        s.range = std::move(stored);
    }
    // The table itself hasn't changed, so sync() has to be made to work out the new range.
    s.generation = 0;
    if (!s.sync())
        return false;
    const auto [low, high] = s.bounds();
    if (high <= low)
        s.standNowhere(low);
    else
        s.standAt(low);
    return true;
}

// Only allows changes; a record becomes pending with the first setValue() or insert.
bool TCursor::edit()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    s.editMode = true;
    return true;
}

// Leaves edit mode even when the pending record is refused; that record is then dropped and the
// result is false.
bool TCursor::endEdit()
{
    auto& s = *m_state;
    if (!s.handle)
        return s.fail("the cursor is not open");
    const bool posted = s.post();
    if (!posted)
        s.dropPending();
    s.editMode = false;
    return posted;
}

bool TCursor::isEdit() const
{
    return m_state->editMode;
}

// Drops the pending record but stays in edit mode and on the same row.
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

bool TCursor::deleteRecord()
{
    auto& s = *m_state;
    if (!s.requireEdit() || !s.sync())
        return false;
    const auto [low, high] = s.bounds();
    // A new record isn't in the table yet, so dropping it deletes no row.
    if (s.pending == State::Pending::New) {
        // Dropping the new record leaves the cursor on the row that now holds its place.
        const bool after = s.place.after && s.rowid != 0;
        s.dropPending();
        if (high <= low) {
            s.standNowhere(low);
            return true;
        }
        // After the last of three rows (index 2) the new record's place would be 3, so the cursor
        // stays on 2.
        s.standAt(std::min(s.index + (after ? 1 : 0), high - 1));
        return true;
    }
    s.dropPending();
    if (s.rowid == 0)
        return s.fail("there is no record to delete");
    // The cursor now stands on a neighbour of the deleted row; going on would delete a record the
    // caller never chose.
    if (s.vanished)
        return s.fail("the record was deleted elsewhere");
    int64_t at = 0;
    const auto result = s.handle->deleteRow(s.rowid, at);
    if (result != TableHandle::Write::Ok) {
        s.failFromHandle();
        if (result == TableHandle::Write::Gone)
            s.sync();
        return false;
    }
    const int64_t size = s.handle->size();
    if (size == 0) {
        s.standNowhere(0);
        s.generation = 0;
        s.sync();
        return true;
    }
    // The following row has moved into the deleted one's index. If the last of 5 rows went, `at`
    // is 4 and the cursor takes index 3.
    const int64_t next = std::min(at, size - 1);
    s.settleAfterWrite(s.handle->rowidAt(next), next);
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

// Gives the pending record if there is one, and leaves `values` unchanged on failure.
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

// Fills the leading fields only; a shorter array leaves the rest as they are. Values for fields
// that the table sets itself are passed over.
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
        // setValue() takes positions from 1, hence i + 1.
        if (fields[i].type != FieldType::AutoIncrement
            && !setValue(static_cast<int>(i + 1), values[i]))
            return false;
    }
    return true;
}

// Compare two results to learn of a change. If the refresh fails, the last known number is
// returned.
uint64_t TCursor::changeCount()
{
    auto& s = *m_state;
    if (!s.handle)
        return 0;
    (void)s.handle->refresh();
    return s.handle->generation();
}

std::filesystem::path TCursor::file() const
{
    return m_state->handle ? m_state->handle->file() : std::filesystem::path();
}

// A later success doesn't always clear the message, so read it only after a call that failed.
const std::string& TCursor::lastError() const
{
    return m_state->error;
}

} // namespace host::data
