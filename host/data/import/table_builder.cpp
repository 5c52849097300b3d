// TableBuilder: one transaction of appends into a temporary file, renamed into place.
#include "host/data/import/table_builder.h"

#include "host/data/file/table_files.h"
#include "host/data/file/table_format.h"
#include "host/data/server/server_copy.h"
#include "host/data/sql/sql.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace host::data {

namespace {

constexpr size_t BatchRows = 64;
constexpr size_t MaxParameters = 32766; // SQLite's limit on the parameters of a statement

} // namespace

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
    std::vector<Value> stored; // the row being appended, as stored, where it was converted
    std::vector<const Value*> bound; // the value bound for each field
    // Rows of an unkeyed table go in by batches, one statement for many rows.
    std::unique_ptr<sql::Statement> batchInsert;
    std::vector<std::vector<Value>> batch;
    size_t batched = 0;
    bool conversionFailed = false; // a value redefine() could not convert

    bool flush(std::string& error);
    bool insertOne(const std::vector<const Value*>& row, std::string& error);
    /// Gives a table keyed on its rowid an index on its key instead.
    bool leaveRowidKey(std::string& error);
    int64_t rows = 0;
    int failedField = -1;
    // For a table of a server: the directory it is built in first, then copied from.
    std::filesystem::path serverBuild, serverTable;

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
        if (!serverBuild.empty())
            std::filesystem::remove_all(serverBuild, ec);
    }
};

bool TableBuilder::Impl::insertOne(const std::vector<const Value*>& row, std::string& error)
{
    for (size_t i = 0; i < row.size(); ++i)
        insert->bindUncopied(static_cast<int>(i + 1), *row[i]);
    const auto step = insert->step();
    insert->reset();
    if (step == sql::Statement::Step::Done)
        return true;
    error = connection->lastError();
    return false;
}

bool TableBuilder::Impl::flush(std::string& error)
{
    const size_t columns = schema.fields.size();
    if (batched == batch.size() && batchInsert) {
        for (size_t row = 0; row < batched; ++row) {
            for (size_t i = 0; i < columns; ++i)
                batchInsert->bindUncopied(static_cast<int>(row * columns + i + 1), batch[row][i]);
        }
        const auto step = batchInsert->step();
        batchInsert->reset();
        if (step != sql::Statement::Step::Done) {
            error = connection->lastError();
            return false;
        }
    } else {
        std::vector<const Value*> values(columns);
        for (size_t row = 0; row < batched; ++row) {
            for (size_t i = 0; i < columns; ++i)
                values[i] = &batch[row][i];
            if (!insertOne(values, error))
                return false;
        }
    }
    batched = 0;
    return true;
}

bool TableBuilder::Impl::leaveRowidKey(std::string& error)
{
    const auto indexed = format::convertLayout(*connection, "main", schema, layout, error);
    if (!indexed)
        return false;
    layout = *indexed;
    return true;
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

    auto impl = std::make_unique<Impl>();
    if (resolved->onServer) {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-build-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            m_error = "can't make a temporary directory";
            return false;
        }
        impl->serverBuild = pattern;
        impl->serverTable = resolved->full();
        resolved->directory = impl->serverBuild;
    }
    m_error = files::creationRefusal(resolved->full());
    if (!m_error.empty())
        return false;
    files::removeAbandonedTemporaries(resolved->directory);

    impl->schema = schema;
    impl->target = resolved->full();
    impl->replace = replace;
    impl->temporary = files::temporaryBeside(impl->target);
    impl->connection = sql::Connection::open(impl->temporary, sql::OpenMode::Create, m_error);
    if (!impl->connection)
        return false;
    auto& db = *impl->connection;
    // The file is private until renamed and is thrown away on any failure: it needs no
    // journal while it is built. A new unkeyed table stands in rowid order, which needs
    // neither positions nor an index; a keyed one has its key's index or rowid from the
    // start, which refuses a key that repeats.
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
        columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(field.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string insert
        = "INSERT INTO " + sql::quoteIdentifier(format::DataTable) + "(" + columns + ") VALUES";
    impl->insert = db.prepare(insert + "(" + marks + ")");
    if (schema.key.empty()) {
        // A key that repeats is found row by row; other rows can go in many at a time.
        const size_t rows = std::min<size_t>(BatchRows, MaxParameters / schema.fields.size());
        std::string values;
        for (size_t row = 0; row < rows; ++row)
            values += (row ? ", (" : "(") + marks + ")";
        if (rows > 1) {
            impl->batchInsert = db.prepare(insert + values);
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

bool TableBuilder::append(const std::vector<Value>& row)
{
    return insert(row, true);
}

bool TableBuilder::appendStored(const std::vector<Value>& row)
{
    return insert(row, false);
}

bool TableBuilder::insert(const std::vector<Value>& row, bool convert)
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
                m_error = "\"" + given.display() + "\" is not a valid " + fields[i].typeSpec();
                return false;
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
            m_error = "the text is longer than " + std::to_string(fields[i].width) + " characters";
            return false;
        }
        impl.bound[i] = value;
    }
    // The key's unique index refuses a key that repeats, except one with a blank in it.
    auto keyRepeats = [&impl]() {
        int n = 1;
        for (size_t field : impl.keyFields)
            impl.keyLookup->bind(n++, *impl.bound[field]);
        const auto step = impl.keyLookup->step();
        impl.keyLookup->reset();
        return step == sql::Statement::Step::Row;
    };
    auto repeated = [&]() {
        impl.failedField = static_cast<int>(impl.keyFields.front());
        m_error = "the key repeats an earlier row";
        return false;
    };
    const bool blankKey = std::any_of(impl.keyFields.begin(), impl.keyFields.end(),
        [&impl](size_t field) { return impl.bound[field]->isBlank(); });
    // A blank key can't be a rowid: the table takes an index on its key instead.
    if (blankKey && impl.layout == format::Layout::RowidKey && !impl.leaveRowidKey(m_error))
        return false;
    if (blankKey && keyRepeats())
        return repeated();
    if (impl.batchInsert) {
        auto& pending = impl.batch[impl.batched++];
        for (size_t i = 0; i < fields.size(); ++i)
            pending[i] = *impl.bound[i];
        ++impl.rows;
        return impl.batched < impl.batch.size() || impl.flush(m_error);
    }
    if (!impl.insertOne(impl.bound, m_error)) {
        if (!impl.keyFields.empty() && keyRepeats())
            return repeated();
        return false;
    }
    ++impl.rows;
    return true;
}

bool TableBuilder::redefine(size_t index, const FieldDef& field, const Conversion& convert)
{
    if (!m_impl) {
        m_error = "no table is being built";
        return false;
    }
    auto& impl = *m_impl;
    if (index >= impl.schema.fields.size()) {
        m_error = "no such field";
        return false;
    }
    if (!impl.flush(m_error))
        return false;
    TableSchema changed = impl.schema;
    changed.fields[index] = field;
    changed.fields[index].name = impl.schema.fields[index].name;
    if (!format::validateSchema(changed, m_error))
        return false;
    // A key that is the rowid can only be an integer: one that becomes something else
    // takes an index on the key first.
    if (impl.layout == format::Layout::RowidKey
        && format::newLayout(changed) != format::Layout::RowidKey && !impl.leaveRowidKey(m_error))
        return false;
    auto& db = *impl.connection;
    const std::string column = sql::quoteIdentifier(changed.fields[index].name);
    if (convert) {
        // One statement over the column; a value that does not convert stops it.
        // The function lives as long as the connection: it holds its own copy of the
        // conversion and reports through the builder's state, which outlives both.
        impl.conversionFailed = false;
        const bool registered = db.createFunction(
            "velta_redefine", 1, [convert, &impl](const std::vector<Value>& args) {
                auto value = convert(args[0]);
                if (!value) {
                    impl.conversionFailed = true;
                    return Value();
                }
                return std::move(*value);
            });
        if (!registered
            || !db.exec("UPDATE " + sql::quoteIdentifier(format::DataTable) + " SET " + column
                + " = velta_redefine(" + column + ") WHERE " + column + " IS NOT NULL")) {
            m_error = db.lastError();
            return false;
        }
        if (impl.conversionFailed) {
            m_error = "a value of field \"" + changed.fields[index].name + "\" is not a valid "
                + changed.fields[index].typeSpec();
            return false;
        }
    }
    if (!db.run(
            "UPDATE " + sql::quoteIdentifier(format::FieldsTable) + " SET type = ?1 WHERE no = ?2",
            {Value(changed.fields[index].typeSpec()), Value(static_cast<int64_t>(index + 1))})) {
        m_error = db.lastError();
        return false;
    }
    impl.schema = std::move(changed);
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
    if (!impl.flush(m_error))
        return false;
    impl.batchInsert.reset();
    auto counter = db.prepare(
        "UPDATE " + sql::quoteIdentifier(format::CountersTable) + " SET next = ? WHERE field = ?");
    if (!counter) {
        m_error = db.lastError();
        return false;
    }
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
    const bool renamed = impl.replace ? files::renameOver(impl.temporary, impl.target)
                                      : files::renameNoReplace(impl.temporary, impl.target);
    if (!renamed) {
        m_error = "can't name the table " + impl.target.string();
        return false;
    }
    impl.temporary.clear();
    if (!impl.serverBuild.empty()) {
        if (!copyTablesToServer(impl.serverBuild, {impl.target.filename().string()},
                *m_session.aliases().workServer, m_error))
            return false;
        m_session.forget(impl.serverTable);
        m_impl.reset();
        return true;
    }
    files::syncDirectory(impl.target.parent_path());
    m_session.forget(impl.target);
    m_impl.reset();
    return true;
}

} // namespace host::data
