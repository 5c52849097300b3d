// TableBuilder: one transaction of appends into a temporary file, renamed into place.
#include "table_builder.h"

#include "host/data/internal/field_value.h"
#include "host/data/internal/table_files.h"
#include "host/data/internal/table_format.h"
#include "host/data/sql.h"

#include <optional>

namespace host::data {

// Builds a table aside and gives it its name only when it is complete, so that the target path
// shows no half-filled table. begin() checks path and schema and prepares the statements, append()
// converts and inserts one row at a time, and finish() writes counters and statistics, commits,
// closes and renames. The state between these calls sits in one Impl; dropping it, by abandon(), a
// new begin() or destruction, closes the connection and deletes the temporary file.
struct TableBuilder::Impl {
    TableSchema schema;
    std::filesystem::path target, temporary;
    bool replace = false;
    std::unique_ptr<sql::Connection> connection;
    std::optional<sql::Transaction> transaction;
    std::unique_ptr<sql::Statement> insert, keyLookup;
    std::vector<int64_t> nextNumber; // per field; used for autoincrement fields
    std::vector<size_t> keyFields;
    format::Layout layout = format::Layout::RowidOrder;
    int64_t rows = 0;
    int failedField = -1;

    // Statements and transaction go before the connection they work on, and the file goes last,
    // when this build no longer has it open. finish() clears `temporary` after the rename, so
    // nothing is deleted then.
    ~Impl()
    {
        insert.reset();
        keyLookup.reset();
        transaction.reset();
        connection.reset();
        if (!temporary.empty())
            files::removeWithJournal(temporary);
    }
};

TableBuilder::TableBuilder(Session& session)
    : m_session(session)
{
}

TableBuilder::~TableBuilder() = default;

void TableBuilder::abandon()
{
    m_impl.reset();
}

// Falls back to 0 once finish() has succeeded, because the build state is gone by then; read it
// before.
int64_t TableBuilder::rowCount() const
{
    return m_impl ? m_impl->rows : 0;
}

int TableBuilder::failedField() const
{
    return m_impl ? m_impl->failedField : -1;
}

// m_impl is set only at the end. Until then the build lives in a local, so an early return
// destroys it and takes the temporary file along.
bool TableBuilder::begin(std::string_view path, const TableSchema& schema, bool replace)
{
    abandon();
    m_error.clear();
    auto resolved = m_session.resolve(path);
    if (!resolved) {
        m_error = "refused table name: " + std::string(path);
        return false;
    }
    if (resolved->exists && !replace) {
        m_error = "a file is already there: " + resolved->full().string();
        return false;
    }
    if (!format::validateSchema(schema, m_error))
        return false;

    m_error = files::creationRefusal(resolved->full());
    if (!m_error.empty())
        return false;
    files::removeAbandonedTemporaries(resolved->directory);

    auto impl = std::make_unique<Impl>();
    impl->schema = schema;
    impl->target = resolved->full();
    impl->replace = replace;
    // Set before the file is opened, so that the destructor also removes what a failed open left
    // behind.
    impl->temporary = files::temporaryBeside(impl->target);
    impl->connection = sql::Connection::open(impl->temporary, sql::OpenMode::Create, m_error);
    if (!impl->connection)
        return false;
    auto& db = *impl->connection;
    // The file is private until renamed and is thrown away on any failure: it needs no
    // journal while it is built.
    if (!db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536")
        || !format::writeSchema(db, "main", schema, m_error)) {
        if (m_error.empty())
            m_error = db.lastError();
        return false;
    }
    impl->transaction.emplace(db);
    if (!impl->transaction->active()) {
        m_error = db.lastError();
        return false;
    }
    std::string columns, marks;
    for (const auto& field : schema.fields) {
        columns += sql::quoteIdentifier(field.name) + ", ";
        marks += "?, ";
    }
    impl->insert = db.prepare("INSERT INTO " + sql::quoteIdentifier(format::DataTable) + "("
        + columns + sql::quoteIdentifier(format::PositionColumn) + ") VALUES(" + marks + "?)");
    for (const auto& name : schema.key)
        impl->keyFields.push_back(*schema.indexOf(name));
    // IS finds NULL equal to NULL, which neither = nor a unique index in SQLite does; the lookup
    // therefore also catches repeated keys with NULL in them.
    if (!impl->keyFields.empty()) {
        std::string where;
        for (size_t field : impl->keyFields)
            where += (where.empty() ? "" : " AND ")
                + sql::quoteIdentifier(schema.fields[field].name) + " IS ?";
        impl->keyLookup = db.prepare(
            "SELECT 1 FROM " + sql::quoteIdentifier(format::DataTable) + " WHERE " + where);
    }
    if (!impl->insert || (!impl->keyFields.empty() && !impl->keyLookup)) {
        m_error = db.lastError();
        return false;
    }
    impl->nextNumber.assign(schema.fields.size(), 1);
    impl->layout = format::newLayout(schema);
    m_impl = std::move(impl);
    return true;
}

// Takes values in field order; missing ones at the end count as blank, and a row with too many is
// refused. The whole row is converted and checked before anything is bound for the insert. After a
// refused value failedField() gives its index, after a repeated key the index of the first key
// field.
bool TableBuilder::append(const std::vector<Value>& row)
{
    if (!m_impl) {
        m_error = "no table is being built";
        return false;
    }
    auto& impl = *m_impl;
    impl.failedField = -1;
    const auto& fields = impl.schema.fields;
    if (row.size() > fields.size()) {
        m_error = "more values than fields";
        return false;
    }
    std::vector<Value> stored(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const Value& given = i < row.size() ? row[i] : Value();
        auto value = toStored(fields[i], given);
        if (!value || !fitsWidth(fields[i], *value)) {
            impl.failedField = static_cast<int>(i);
            m_error = !value
                ? "\"" + given.display() + "\" is not a valid " + fields[i].typeSpec()
                : "the text is longer than " + std::to_string(fields[i].width) + " characters";
            return false;
        }
        // A blank takes the next number, and a given number moves the counter past itself if it is
        // higher. From 1, a blank gets 1, a given 10 stays 10 and the next blank gets 11; a given
        // 4 then leaves the counter at 12.
        if (fields[i].type == FieldType::AutoIncrement) {
            if (value->isBlank())
                value = Value(impl.nextNumber[i]);
            impl.nextNumber[i] = std::max(impl.nextNumber[i], value->integer() + 1);
        }
        stored[i] = std::move(*value);
    }
    if (impl.keyLookup) {
        int n = 1;
        for (size_t field : impl.keyFields)
            impl.keyLookup->bind(n++, stored[field]);
        const auto step = impl.keyLookup->step();
        // Reset before the result is judged, so that the statement is ready for the next row on
        // either path.
        impl.keyLookup->reset();
        if (step == sql::Statement::Step::Row) {
            impl.failedField = static_cast<int>(impl.keyFields.front());
            m_error = "the key repeats an earlier row";
            return false;
        }
    }
    // A blank key can't be a rowid: the table takes an index on its key instead.
    if (impl.layout == format::Layout::RowidKey && stored[impl.keyFields.front()].isBlank()) {
        const auto layout
            = format::convertLayout(*impl.connection, "main", impl.schema, impl.layout, m_error);
        if (!layout)
            return false;
        // Kept for the rows that follow and for the statistics that finish() writes.
        impl.layout = *layout;
    }
    // Rows of a new table stand in rowid order, which needs no position.
    for (size_t i = 0; i < stored.size(); ++i)
        impl.insert->bind(static_cast<int>(i + 1), stored[i]);
    impl.insert->bind(static_cast<int>(stored.size() + 1), Value());
    const auto step = impl.insert->step();
    impl.insert->reset();
    if (step != sql::Statement::Step::Done) {
        m_error = impl.connection->lastError();
        return false;
    }
    ++impl.rows;
    return true;
}

bool TableBuilder::finish()
{
    if (!m_impl) {
        m_error = "no table is being built";
        return false;
    }
    auto& impl = *m_impl;
    auto& db = *impl.connection;
    auto counter = db.prepare(
        "UPDATE " + sql::quoteIdentifier(format::CountersTable) + " SET next = ? WHERE field = ?");
    if (!counter) {
        m_error = db.lastError();
        return false;
    }
    // Hands the numbers on to the table's own counters: after rows numbered 1, 10 and 11 the
    // stored value is 12.
    for (size_t i = 0; i < impl.schema.fields.size(); ++i) {
        if (impl.schema.fields[i].type != FieldType::AutoIncrement)
            continue;
        counter->bind(1, Value(impl.nextNumber[i]));
        counter->bind(2, Value(impl.schema.fields[i].name));
        if (counter->step() != sql::Statement::Step::Done) {
            m_error = db.lastError();
            return false;
        }
        counter->reset();
    }
    // The statements must be gone before the connection closes below, as SQLite does not fully
    // close a connection that still has some.
    counter.reset();
    impl.insert.reset();
    impl.keyLookup.reset();
    if (!format::writeStatistics(db, "main", impl.layout, impl.schema, impl.rows, m_error))
        return false;
    // Synced in full before the file takes the table's name.
    if (!impl.transaction->commit()) {
        m_error = db.lastError();
        return false;
    }
    impl.transaction.reset();
    impl.connection.reset();
    // begin() looked for an existing file before the rows were added; without `replace`, a name
    // taken since then is refused here instead of overwritten.
    const bool renamed = impl.replace ? files::renameOver(impl.temporary, impl.target)
                                      : files::renameNoReplace(impl.temporary, impl.target);
    if (!renamed) {
        m_error = "can't name the table " + impl.target.string();
        return false;
    }
    impl.temporary.clear();
    // The commit covers the file's contents; its new name is a change to the directory, which
    // needs a sync of its own.
    files::syncDirectory(impl.target.parent_path());
    m_session.forget(impl.target);
    m_impl.reset();
    return true;
}

} // namespace host::data
