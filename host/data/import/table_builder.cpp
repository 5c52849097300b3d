// TableBuilder: one transaction of appends into a temporary file, renamed into place (or
// handed to a storage that takes tables built elsewhere).
#include "host/data/import/table_builder.h"

#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_files.h"
#include "host/data/file/table_format.h"
#include "host/data/storage.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace host::data {

namespace {

constexpr size_t BatchRows = 64;
constexpr size_t MaxParameters = 32766; // SQLite's limit on the parameters of a statement

Status noTable()
{
    return Status(StatusCode::Invalid, "no table is being built");
}

} // namespace

struct TableBuilder::Impl {
    TableSchema schema;
    TableRef table; // where the table goes
    std::filesystem::path target, temporary; // the file built, and its name while built
    bool replace = false;
    std::unique_ptr<sql::SqliteConnection> connection;
    std::optional<sql::Transaction> transaction;
    std::unique_ptr<sql::Statement> insert, keyLookup;
    std::vector<int64_t> nextNumber; // per field; used for autoincrement fields
    std::vector<size_t> keyFields;
    format::Layout layout = format::Layout::RowidOrder;
    std::vector<Value> stored; // the row being appended, as stored, where it was converted
    std::vector<const Value*> bound; // the value bound for each field
    // Rows of an unkeyed table go in by batches, one statement for many rows.
    std::unique_ptr<sql::Statement> batchInsert;
    std::vector<std::vector<Value>> batch;
    size_t batched = 0;
    bool conversionFailed = false; // a value redefine() could not convert

    Status flush();
    Status insertOne(const std::vector<const Value*>& row);
    /// Gives a table keyed on its rowid an index on its key instead.
    Status leaveRowidKey();
    int64_t rows = 0;
    int failedField = -1;
    // For a storage that takes tables built elsewhere: the directory it is built in.
    std::filesystem::path buildDirectory;

    ~Impl()
    {
        batchInsert.reset();
        insert.reset();
        keyLookup.reset();
        transaction.reset();
        connection.reset();
        if (!temporary.empty())
            files::removeWithJournal(temporary);
        std::error_code ec;
        if (!buildDirectory.empty())
            std::filesystem::remove_all(buildDirectory, ec);
    }
};

Status TableBuilder::Impl::insertOne(const std::vector<const Value*>& row)
{
    for (size_t i = 0; i < row.size(); ++i)
        (void)insert->bindUncopied(static_cast<int>(i + 1), *row[i]);
    const auto step = insert->step();
    Status inserted = step == sql::Statement::Step::Done ? okStatus() : insert->status();
    insert->reset();
    return inserted;
}

Status TableBuilder::Impl::flush()
{
    const size_t columns = schema.fields.size();
    if (batched == batch.size() && batchInsert) {
        for (size_t row = 0; row < batched; ++row) {
            for (size_t i = 0; i < columns; ++i)
                (void)batchInsert->bindUncopied(
                    static_cast<int>(row * columns + i + 1), batch[row][i]);
        }
        const auto step = batchInsert->step();
        Status inserted = step == sql::Statement::Step::Done ? okStatus() : batchInsert->status();
        batchInsert->reset();
        if (!inserted.ok())
            return inserted;
    } else {
        std::vector<const Value*> values(columns);
        for (size_t row = 0; row < batched; ++row) {
            for (size_t i = 0; i < columns; ++i)
                values[i] = &batch[row][i];
            if (Status inserted = insertOne(values); !inserted.ok())
                return inserted;
        }
    }
    batched = 0;
    return {};
}

Status TableBuilder::Impl::leaveRowidKey()
{
    const auto indexed = format::convertLayout(*connection, "main", schema, layout);
    if (!indexed.ok())
        return indexed.status();
    layout = *indexed;
    return {};
}

TableBuilder::TableBuilder(Session& session)
    : m_session(session)
{
}

TableBuilder::~TableBuilder() = default;

void TableBuilder::abandon()
{
    m_impl.reset();
}

int64_t TableBuilder::rowCount() const
{
    return m_impl ? m_impl->rows : 0;
}

int TableBuilder::failedField() const
{
    return m_impl ? m_impl->failedField : -1;
}

Status TableBuilder::begin(std::string_view path, const TableSchema& schema, bool replace)
{
    abandon();
    auto resolved = m_session.resolve(path);
    if (!resolved)
        return Status(StatusCode::Invalid, "refused table name: " + std::string(path));
    if (resolved->exists && !replace)
        return Status(StatusCode::KeyViolation, "a file is already there: " + resolved->shown());
    if (Status valid = format::validateSchema(schema); !valid.ok())
        return valid;

    auto impl = std::make_unique<Impl>();
    impl->table = resolved->table();
    std::filesystem::path directory = resolved->directory;
    if (!m_session.storage(impl->table).buildsInPlace()) {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-build-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return Status(StatusCode::Io, "can't make a temporary directory");
        impl->buildDirectory = directory = pattern;
    }
    impl->target = directory / resolved->fileName;
    if (std::string refusal = files::creationRefusal(impl->target); !refusal.empty())
        return Status(StatusCode::Invalid, std::move(refusal));
    files::removeAbandonedTemporaries(directory);

    impl->schema = schema;
    impl->replace = replace;
    impl->temporary = files::temporaryBeside(impl->target);
    auto connection = sql::SqliteConnection::open(impl->temporary, sql::OpenMode::Create);
    if (!connection.ok())
        return connection.status();
    impl->connection = std::move(*connection);
    auto& db = *impl->connection;
    // The file is private until renamed and is thrown away on any failure: it needs no
    // journal while it is built. A new unkeyed table stands in rowid order, which needs
    // neither positions nor an index; a keyed one has its key's index or rowid from the
    // start, which refuses a key that repeats.
    if (Status set
        = db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536");
        !set.ok())
        return set;
    if (Status written = format::writeSchema(db, "main", schema); !written.ok())
        return written;
    impl->transaction.emplace(db);
    if (!impl->transaction->active())
        return impl->transaction->status();
    std::string columns, marks;
    for (const auto& field : schema.fields) {
        columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(field.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string insert
        = "INSERT INTO " + sql::quoteIdentifier(format::DataTable) + "(" + columns + ") VALUES";
    const auto prepare = [&db](std::unique_ptr<sql::Statement>& into, const std::string& text) {
        auto prepared = db.prepare(text);
        if (!prepared.ok())
            return prepared.status();
        into = std::move(*prepared);
        return okStatus();
    };
    if (Status prepared = prepare(impl->insert, insert + "(" + marks + ")"); !prepared.ok())
        return prepared;
    if (schema.key.empty()) {
        // A key that repeats is found row by row; other rows can go in many at a time.
        const size_t rows = std::min<size_t>(BatchRows, MaxParameters / schema.fields.size());
        std::string values;
        for (size_t row = 0; row < rows; ++row)
            values += (row ? ", (" : "(") + marks + ")";
        if (rows > 1) {
            if (Status prepared = prepare(impl->batchInsert, insert + values); !prepared.ok())
                return prepared;
            impl->batch.assign(rows, std::vector<Value>(schema.fields.size()));
        }
    }
    for (const auto& name : schema.key)
        impl->keyFields.push_back(*schema.indexOf(name));
    if (!impl->keyFields.empty()) {
        std::string where;
        for (size_t field : impl->keyFields)
            where += (where.empty() ? "" : " AND ")
                + sql::quoteIdentifier(schema.fields[field].name) + " IS ?";
        if (Status prepared = prepare(impl->keyLookup,
                "SELECT 1 FROM " + sql::quoteIdentifier(format::DataTable) + " WHERE " + where);
            !prepared.ok())
            return prepared;
    }
    impl->nextNumber.assign(schema.fields.size(), 1);
    impl->layout = format::newLayout(schema);
    m_impl = std::move(impl);
    return {};
}

Status TableBuilder::append(const std::vector<Value>& row)
{
    return insert(row, true);
}

Status TableBuilder::appendStored(const std::vector<Value>& row)
{
    return insert(row, false);
}

Status TableBuilder::insert(const std::vector<Value>& row, bool convert)
{
    if (!m_impl)
        return noTable();
    auto& impl = *m_impl;
    impl.failedField = -1;
    const auto& fields = impl.schema.fields;
    if (row.size() > fields.size())
        return Status(StatusCode::Invalid, "more values than fields");
    static const Value blank;
    impl.stored.resize(fields.size());
    impl.bound.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        const Value& given = i < row.size() ? row[i] : blank;
        // Text for a text field is bound as it is; other values as the field stores them.
        const Value* value = &given;
        const bool autoIncrement = fields[i].type == FieldType::AutoIncrement;
        if ((convert || autoIncrement)
            && (given.kind() != Value::Kind::Text
                || (fields[i].type != FieldType::Alpha && fields[i].type != FieldType::Memo))) {
            auto converted = toStored(fields[i], given);
            if (!converted) {
                impl.failedField = static_cast<int>(i);
                return Status(StatusCode::Invalid,
                    "\"" + given.display() + "\" is not a valid " + fields[i].typeSpec());
            }
            if (autoIncrement) {
                if (converted->isBlank())
                    converted = Value(impl.nextNumber[i]);
                impl.nextNumber[i] = std::max(impl.nextNumber[i], converted->integer() + 1);
            }
            impl.stored[i] = std::move(*converted);
            value = &impl.stored[i];
        }
        if (!fitsWidth(fields[i], *value)) {
            impl.failedField = static_cast<int>(i);
            return Status(StatusCode::Invalid,
                "the text is longer than " + std::to_string(fields[i].width) + " characters");
        }
        impl.bound[i] = value;
    }
    // The key's unique index refuses a key that repeats, except one with a blank in it.
    auto keyRepeats = [&impl]() {
        int n = 1;
        for (size_t field : impl.keyFields)
            (void)impl.keyLookup->bind(n++, *impl.bound[field]);
        const auto step = impl.keyLookup->step();
        impl.keyLookup->reset();
        return step == sql::Statement::Step::Row;
    };
    auto repeated = [&]() {
        impl.failedField = static_cast<int>(impl.keyFields.front());
        return Status(StatusCode::KeyViolation, "the key repeats an earlier row");
    };
    const bool blankKey = std::any_of(impl.keyFields.begin(), impl.keyFields.end(),
        [&impl](size_t field) { return impl.bound[field]->isBlank(); });
    // A blank key can't be a rowid: the table takes an index on its key instead.
    if (blankKey && impl.layout == format::Layout::RowidKey) {
        if (Status indexed = impl.leaveRowidKey(); !indexed.ok())
            return indexed;
    }
    if (blankKey && keyRepeats())
        return repeated();
    if (impl.batchInsert) {
        auto& pending = impl.batch[impl.batched++];
        for (size_t i = 0; i < fields.size(); ++i)
            pending[i] = *impl.bound[i];
        ++impl.rows;
        return impl.batched < impl.batch.size() ? okStatus() : impl.flush();
    }
    if (Status inserted = impl.insertOne(impl.bound); !inserted.ok()) {
        if (!impl.keyFields.empty() && keyRepeats())
            return repeated();
        return inserted;
    }
    ++impl.rows;
    return {};
}

Status TableBuilder::redefine(size_t index, const FieldDef& field, const Conversion& convert)
{
    if (!m_impl)
        return noTable();
    auto& impl = *m_impl;
    if (index >= impl.schema.fields.size())
        return Status(StatusCode::Invalid, "no such field");
    if (Status flushed = impl.flush(); !flushed.ok())
        return flushed;
    TableSchema changed = impl.schema;
    changed.fields[index] = field;
    changed.fields[index].name = impl.schema.fields[index].name;
    if (Status valid = format::validateSchema(changed); !valid.ok())
        return valid;
    // A key that is the rowid can only be an integer: one that becomes something else
    // takes an index on the key first.
    if (impl.layout == format::Layout::RowidKey
        && format::newLayout(changed) != format::Layout::RowidKey) {
        if (Status indexed = impl.leaveRowidKey(); !indexed.ok())
            return indexed;
    }
    auto& db = *impl.connection;
    const std::string column = sql::quoteIdentifier(changed.fields[index].name);
    if (convert) {
        // One statement over the column; a value that does not convert stops it.
        // The function lives as long as the connection: it holds its own copy of the
        // conversion and reports through the builder's state, which outlives both.
        impl.conversionFailed = false;
        if (Status registered = db.createFunction("velta_redefine", 1,
                [convert, &impl](const std::vector<Value>& args) {
                    auto value = convert(args[0]);
                    if (!value) {
                        impl.conversionFailed = true;
                        return Value();
                    }
                    return std::move(*value);
                });
            !registered.ok())
            return registered;
        if (Status converted = db.exec("UPDATE " + sql::quoteIdentifier(format::DataTable) + " SET "
                + column + " = velta_redefine(" + column + ") WHERE " + column + " IS NOT NULL");
            !converted.ok())
            return converted;
        if (impl.conversionFailed)
            return Status(StatusCode::Invalid,
                "a value of field \"" + changed.fields[index].name + "\" is not a valid "
                    + changed.fields[index].typeSpec());
    }
    if (Status retyped = db.run(
            "UPDATE " + sql::quoteIdentifier(format::FieldsTable) + " SET type = ?1 WHERE no = ?2",
            {Value(changed.fields[index].typeSpec()), Value(static_cast<int64_t>(index + 1))});
        !retyped.ok())
        return retyped;
    impl.schema = std::move(changed);
    return {};
}

Status TableBuilder::finish()
{
    if (!m_impl)
        return noTable();
    auto& impl = *m_impl;
    auto& db = *impl.connection;
    if (Status flushed = impl.flush(); !flushed.ok())
        return flushed;
    impl.batchInsert.reset();
    {
        auto counter = db.prepare("UPDATE " + sql::quoteIdentifier(format::CountersTable)
            + " SET next = ? WHERE field = ?");
        if (!counter.ok())
            return counter.status();
        for (size_t i = 0; i < impl.schema.fields.size(); ++i) {
            if (impl.schema.fields[i].type != FieldType::AutoIncrement)
                continue;
            (void)(*counter)->bind(1, Value(impl.nextNumber[i]));
            (void)(*counter)->bind(2, Value(impl.schema.fields[i].name));
            if ((*counter)->step() != sql::Statement::Step::Done)
                return (*counter)->status();
            (*counter)->reset();
        }
    }
    impl.insert.reset();
    impl.keyLookup.reset();
    if (Status counted = format::writeStatistics(db, "main", impl.layout, impl.schema, impl.rows);
        !counted.ok())
        return counted;
    // Synced in full before the file takes the table's name.
    if (Status committed = impl.transaction->commit(); !committed.ok())
        return committed;
    impl.transaction.reset();
    impl.connection.reset();
    const bool renamed = impl.replace ? files::renameOver(impl.temporary, impl.target)
                                      : files::renameNoReplace(impl.temporary, impl.target);
    if (!renamed)
        return Status(StatusCode::Io, "can't name the table " + impl.target.string());
    impl.temporary.clear();
    if (!impl.buildDirectory.empty()) {
        if (Status taken = m_session.storage(impl.table)
                               .adopt(impl.buildDirectory, {impl.target.filename().string()});
            !taken.ok())
            return taken;
    } else {
        files::syncDirectory(impl.target.parent_path());
    }
    m_session.forget(impl.table);
    m_impl.reset();
    return {};
}

} // namespace host::data
