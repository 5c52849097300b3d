// The bulk copy of a database table: one SELECT read as a sample for the open types, then
// again from its start into the table builder, values converted to what their fields
// store; text whose width is open, and fields with no value in the sample, are settled
// once every row is in.
#include "host/data/import/sqlite_copy.h"

#include "host/data/import/sqlite_types.h"
#include "host/data/import/table_builder.h"
#include "host/data/values/field_value.h"

namespace host::data {

namespace {

constexpr int64_t SampleRows = 10000;

enum class Mode {
    Settled, // typed before the copy: every value must be one of its type
    Inferred, // typed from the rows before
    Text, // text: only its width is open
    Raw, // stored as read, typed once every row is in
};

bool isText(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo;
}

bool isDated(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Timestamp || type == FieldType::Time;
}

struct Column {
    Column(const SourceColumn& column, const std::optional<ColumnType>& settled,
        std::string fieldOption, const ImportReading& reading)
        : source(&column)
        , option(std::move(fieldOption))
        , scan(reading)
        , mode(settled ? Mode::Settled : Mode::Inferred)
    {
        if (settled)
            planned = *settled;
        else
            planned.field.name = column.name;
    }

    /// Sets the mode and type from the values seen; `all` when every row was seen.
    void plan(bool all, const ImportReading& reading)
    {
        if (mode != Mode::Settled) {
            planned = scan.type(*source, option);
            final = all;
            if (all)
                mode = Mode::Inferred;
            else if (!scan.anyValue() || scan.ambiguousDates())
                mode = Mode::Raw;
            else
                mode = isText(planned.field.type) ? Mode::Text : Mode::Inferred;
        }
        convert.emplace(planned.field, planned.dateOrder, reading);
    }

    /// What the table builder stores while the type is open: a memo.
    FieldDef stored() const
    {
        if (mode == Mode::Settled || mode == Mode::Inferred)
            return planned.field;
        return {planned.field.name, FieldType::Memo};
    }

    const SourceColumn* source;
    std::string option;
    ValueScan scan;
    Mode mode;
    bool final = true; // typed from every row, or settled
    ColumnType planned;
    std::optional<ValueConverter> convert;
};

/// Makes `value` what the field of `column` stores; false, leaving it as it was, when it
/// is no value of the field's type.
bool store(const Column& column, Value& value)
{
    std::optional<Value> stored;
    const FieldType type = column.planned.field.type;
    if (value.kind() == Value::Kind::Integer) {
        // Whole numbers as most fields of them store them, as they are.
        const int64_t number = value.integer();
        if ((type == FieldType::Long && number >= INT32_MIN && number <= INT32_MAX)
            || (type == FieldType::Logical && (number == 0 || number == 1)))
            return true;
        stored = toStored(column.planned.field, value);
    } else if (value.kind() == Value::Kind::Number) {
        if (type == FieldType::Number || type == FieldType::Money)
            return true;
        stored = toStored(column.planned.field, value);
    } else if (value.kind() != Value::Kind::Text) {
        stored = toStored(column.planned.field, value);
    } else {
        // Text that is stored as it is stays where it is.
        const std::string& text = value.text();
        switch (type) {
        case FieldType::Alpha:
        case FieldType::Memo:
            if (column.convert->isNull(text))
                value = Value();
            return true;
        case FieldType::Date:
            if (isIsoDate(text))
                return true;
            stored = (*column.convert)(text);
            break;
        case FieldType::Timestamp:
            if (isIsoTimestamp(text))
                return true;
            stored = (*column.convert)(text);
            break;
        case FieldType::Binary:
            stored = toStored(column.planned.field, value);
            break;
        default:
            stored = (*column.convert)(text);
            break;
        }
    }
    if (!stored)
        return false;
    value = std::move(*stored);
    return true;
}

/// `value` as the text a text field stores.
Value textOf(const Value& value, const ImportReading& reading)
{
    switch (value.kind()) {
    case Value::Kind::Blank:
        return {};
    case Value::Kind::Text:
        return reading.isNull(value.text(), true) ? Value() : value;
    case Value::Kind::Bytes:
        return Value(value.text());
    default:
        return Value(value.display());
    }
}

class TableCopy {
public:
    TableCopy(sql::SqliteConnection& db, Session& session, const ImportReading& reading,
        const CopyPlan& plan)
        : m_db(db)
        , m_session(session)
        , m_reading(reading)
        , m_plan(plan)
    {
    }

    Status run(std::string_view tablePath, bool replace, bool dryRun, ImportedTable& result);

private:
    void startColumns();
    /// Scans the open columns over the first `limit` rows; `ended` when that was all.
    Status scanRows(int64_t limit, bool& ended);
    /// False in `broken` when a value broke a type of the sample (nothing is kept then).
    Status build(
        std::string_view tablePath, bool replace, bool dryRun, ImportedTable& result, bool& broken);
    Status settleOpenTypes(TableBuilder& builder);
    Status rowFailure(int64_t row, int field, const Status& failure) const
    {
        return Status(failure.code(),
            "row " + std::to_string(row)
                + (field >= 0
                        ? ", field " + m_columns[static_cast<size_t>(field)].planned.field.name
                        : std::string())
                + ": " + failure.message());
    }

    sql::SqliteConnection& m_db;
    Session& m_session;
    const ImportReading& m_reading;
    const CopyPlan& m_plan;
    std::unique_ptr<sql::Statement> m_rows;
    std::vector<Column> m_columns;
};

void TableCopy::startColumns()
{
    m_columns.clear();
    const auto& columns = m_plan.table->columns;
    for (size_t i = 0; i < columns.size(); ++i)
        m_columns.emplace_back(columns[i], m_plan.settled[i], m_plan.options[i], m_reading);
}

Status TableCopy::scanRows(int64_t limit, bool& ended)
{
    m_rows->reset();
    ended = false;
    for (int64_t row = 0; limit < 0 || row < limit; ++row) {
        const auto step = m_rows->step();
        if (step == sql::Statement::Step::Error)
            return m_rows->status();
        if (step == sql::Statement::Step::Done) {
            ended = true;
            break;
        }
        for (size_t i = 0; i < m_columns.size(); ++i) {
            if (m_columns[i].mode != Mode::Settled)
                m_columns[i].scan.see(m_rows->column(static_cast<int>(i)));
        }
    }
    for (auto& column : m_columns)
        column.plan(ended, m_reading);
    return {};
}

Status TableCopy::run(std::string_view tablePath, bool replace, bool dryRun, ImportedTable& result)
{
    std::string select;
    for (const auto& column : m_plan.table->columns)
        select += (select.empty() ? "" : ", ") + sql::quoteIdentifier(column.name);
    auto prepared
        = m_db.prepare("SELECT " + select + " FROM " + sql::quoteIdentifier(m_plan.table->name));
    if (!prepared.ok())
        return prepared.status();
    m_rows = std::move(*prepared);

    startColumns();
    bool ended = false, broken = false;
    if (Status sampled = scanRows(SampleRows, ended); !sampled.ok())
        return sampled;
    if (Status built = build(tablePath, replace, dryRun, result, broken); !built.ok() || !broken)
        return built;
    // A value broke a type of the sample: every row typed, then copied again.
    startColumns();
    if (Status scanned = scanRows(-1, ended); !scanned.ok())
        return scanned;
    return build(tablePath, replace, dryRun, result, broken);
}

Status TableCopy::build(
    std::string_view tablePath, bool replace, bool dryRun, ImportedTable& result, bool& broken)
{
    broken = false;
    TableSchema schema;
    for (const auto& column : m_columns)
        schema.fields.push_back(column.stored());
    schema.key = m_plan.key;
    TableBuilder builder(m_session);
    // A dry run's table is thrown away: it replaces nothing.
    if (Status begun = builder.begin(tablePath, schema, replace || dryRun); !begun.ok())
        return begun;
    m_rows->reset();
    std::vector<Value> values(m_columns.size());
    for (int64_t row = 1;; ++row) {
        const auto step = m_rows->step();
        if (step == sql::Statement::Step::Error)
            return m_rows->status();
        if (step == sql::Statement::Step::Done)
            break;
        for (size_t i = 0; i < m_columns.size(); ++i) {
            Column& column = m_columns[i];
            Value value = m_rows->column(static_cast<int>(i));
            if (column.mode == Mode::Text) {
                column.scan.see(value);
                values[i] = textOf(value, m_reading);
                continue;
            }
            if (column.mode == Mode::Raw) {
                column.scan.see(value);
                values[i] = std::move(value);
                continue;
            }
            // Dates written in numbers may read in another order than the sample showed.
            const bool open = !column.final;
            if (open && value.kind() == Value::Kind::Text && isDated(column.planned.field.type)
                && !column.scan.keeps(column.planned, value.text())) {
                broken = true;
                return {};
            }
            if (!store(column, value)) {
                if (open) {
                    broken = true;
                    return {};
                }
                return rowFailure(row, static_cast<int>(i),
                    Status(StatusCode::Invalid,
                        "\"" + value.display() + "\" is not a valid "
                            + column.planned.field.typeSpec()));
            }
            values[i] = std::move(value);
        }
        if (Status appended = builder.appendStored(values); !appended.ok())
            return rowFailure(row, builder.failedField(), appended);
    }
    if (Status settled = settleOpenTypes(builder); !settled.ok())
        return settled;

    result.schema = schema;
    result.fields.clear();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        result.schema.fields[i] = m_columns[i].planned.field;
        result.fields.push_back({m_columns[i].planned.field, m_columns[i].planned.note});
    }
    result.rows = builder.rowCount();
    if (dryRun) {
        builder.abandon();
        result.file.clear();
        return {};
    }
    if (Status finished = builder.finish(); !finished.ok())
        return finished;
    result.file = m_session.resolve(tablePath)->full();
    return {};
}

Status TableCopy::settleOpenTypes(TableBuilder& builder)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column& column = m_columns[i];
        if (column.mode != Mode::Text && column.mode != Mode::Raw)
            continue;
        column.planned = column.scan.type(*column.source, column.option);
        column.convert.emplace(column.planned.field, column.planned.dateOrder, m_reading);
        // Text stored as text keeps its values; everything else becomes what its field
        // stores.
        Status redefined = column.mode == Mode::Text && isText(column.planned.field.type)
            ? builder.redefine(i, column.planned.field)
            : builder.redefine(i, column.planned.field, [&column](const Value& raw) {
                  Value value = raw;
                  return store(column, value) ? std::optional<Value>(std::move(value))
                                              : std::nullopt;
              });
        if (!redefined.ok())
            return Status(redefined.code(),
                "field " + column.planned.field.name + ": " + redefined.message());
    }
    return {};
}

} // namespace

Status copyTable(sql::SqliteConnection& db, Session& session, const ImportReading& reading,
    const CopyPlan& plan, std::string_view tablePath, bool replace, bool dryRun,
    ImportedTable& result)
{
    TableCopy copy(db, session, reading, plan);
    return copy.run(tablePath, replace, dryRun, result);
}

} // namespace host::data
