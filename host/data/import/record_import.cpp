// The import of a file's records into a new table, in one pass when it can: the types
// are inferred from a first sample of records, the sample and the records after it go
// into the table as they are read, and only a value that breaks an inferred type makes
// the file be read again, with the types of all its values. A column that the sample
// can't type (no values yet, or dates that read in two orders) is stored as its text
// and converted when the file has been read.
#include "host/base/text.h"
#include "host/data/import/column_guess.h"
#include "host/data/import/record_source.h"
#include "host/data/import/table_builder.h"
#include "host/data/values/field_value.h"

#include <fstream>

namespace host::data {

namespace {

constexpr size_t SampleRecords = 10000;
constexpr size_t SampleText = 16 << 20;

enum class Mode {
    Given, // the header or the options name the type
    Inferred, // typed from the values read before
    Text, // text: only its width is open
    Raw, // stored as read, typed when the file is read
};

struct Column {
    Column(const CsvHeaderCell& cell, const ImportReading& reading)
        : guess(reading)
        , mode(cell.field ? Mode::Given : Mode::Inferred)
    {
        planned.field = cell.field ? *cell.field : FieldDef {cell.name};
    }
    ColumnGuess guess;
    Mode mode;
    bool final = false; // the type is that of all the file's values
    ColumnType planned;
    std::optional<ValueConverter> convert;
};

bool isText(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo;
}

bool isDated(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Timestamp;
}

/// The value of a text in a column typed from the values before it, or nullopt when the
/// text gives the column another type. The common forms are read here at once.
std::optional<Value> readInferred(Column& column, std::string_view text, bool ascii)
{
    if (column.convert->isNull(text))
        return Value();
    switch (column.planned.field.type) {
    case FieldType::Long:
        if (auto whole = readWholeNumber(text))
            return Value(static_cast<int64_t>(*whole));
        return std::nullopt;
    case FieldType::Number:
        if (!isPlainNumber(text, column.convert->decimalPoint()))
            return std::nullopt;
        return (*column.convert)(text);
    case FieldType::Date:
        if (isIsoDate(text))
            return Value(text);
        break;
    case FieldType::Timestamp:
        if (isIsoTimestamp(text))
            return Value(text);
        break;
    case FieldType::Logical:
        if (auto logical = readLogical(text))
            return Value(*logical ? 1 : 0);
        return std::nullopt;
    default:
        break;
    }
    if (!column.guess.keeps(column.planned, text, ascii))
        return std::nullopt;
    return (*column.convert)(text);
}

/// True when the first character that is not a blank opens a JSON array or object.
bool startsLikeJson(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && (text[first] == '[' || text[first] == '{');
}

/// What the builder stores while the width of a text is open: a memo.
FieldDef stored(const Column& column)
{
    if (column.mode == Mode::Given || column.mode == Mode::Inferred)
        return column.planned.field;
    return FieldDef {column.planned.field.name, FieldType::Memo};
}

} // namespace

struct FileImport::Impl {
    Impl(Session& s, ImportOptions o)
        : session(s)
        , options(std::move(o))
        , reading(options)
    {
    }

    bool applyTypes(std::string& error);
    bool run(std::string_view tablePath, ImportedTable& result, std::string& error);
    /// Reads every record into the guesses of the columns.
    bool readAll(std::string& error);
    /// Sets each column's mode and type from its guess; `final` when all records are in it.
    void plan(bool final);
    /// False on an error; `broken` when a value broke an inferred type.
    bool build(std::string_view tablePath, std::vector<std::vector<std::string>>& sample,
        std::vector<char>& sampleAscii, ImportedTable& result, bool& broken, std::string& error);
    bool valueError(size_t column, std::string_view text, std::string& error) const;
    /// The fields, types and key of the table as planned.
    void describe(ImportedTable& result) const;

    Session& session;
    ImportOptions options;
    ImportReading reading;
    std::unique_ptr<RecordSource> source;
    std::vector<CsvHeaderCell> header;
    std::vector<Column> columns;
};

FileImport::FileImport(Session& session, ImportOptions options)
    : m_impl(std::make_unique<Impl>(session, std::move(options)))
{
}

FileImport::~FileImport() = default;

ImportFormat importFormatOf(const std::filesystem::path& file)
{
    const std::string extension = toLower(file.extension().string());
    if (extension == ".json" || extension == ".jsonl" || extension == ".ndjson")
        return ImportFormat::Json;
    // A pipe can be read once only: FileImport::open looks at its start.
    std::error_code ec;
    if (file == "-" || !std::filesystem::is_regular_file(file, ec))
        return ImportFormat::Csv;
    std::ifstream in(file, std::ios::binary);
    char start[16] = {};
    in.read(start, sizeof start);
    if (in.gcount() == sizeof start
        && std::string_view(start, 16) == std::string_view("SQLite format 3\0", 16))
        return ImportFormat::Sqlite;
    std::string_view head(start, static_cast<size_t>(in.gcount()));
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        head.remove_prefix(3);
    return startsLikeJson(head) ? ImportFormat::Json : ImportFormat::Csv;
}

bool FileImport::open(const std::filesystem::path& file, std::string& error)
{
    auto& impl = *m_impl;
    TextEncoding encoding = TextEncoding::Detect;
    if (!impl.options.encoding.empty()) {
        auto named = encodingNamed(impl.options.encoding);
        if (!named) {
            error = "unknown encoding \"" + impl.options.encoding
                + "\" (utf-8, latin1, cp1252 or utf-16)";
            return false;
        }
        encoding = *named;
    }
    auto input = std::make_unique<TextInput>();
    if (!input->open(file, encoding, error)) {
        error = file.string() + ": can't read the file: " + error;
        return false;
    }
    // Standard input or a pipe shows what it holds by its first characters.
    bool json = importFormatOf(file) == ImportFormat::Json;
    std::error_code ec;
    if (!json && (file == "-" || !std::filesystem::is_regular_file(file, ec)))
        json = startsLikeJson(input->peek());
    impl.source = json
        ? openJsonSource(file, std::move(input), error)
        : openCsvSource(file, std::move(input), impl.options.delimiter, impl.reading, error);
    if (!impl.source)
        return false;
    impl.header = impl.source->header();
    return impl.applyTypes(error);
}

bool FileImport::Impl::applyTypes(std::string& error)
{
    for (const auto& [name, spec] : options.types) {
        std::optional<size_t> index;
        for (size_t i = 0; i < header.size() && !index; ++i) {
            if (header[i].name == name)
                index = i;
        }
        for (size_t i = 0; i < header.size() && !index; ++i) {
            if (equalsIgnoreCase(header[i].name, name))
                index = i;
        }
        const auto cell = givenType(name, spec, error);
        if (!cell)
            return false;
        if (!index)
            continue;
        header[*index].field = cell->field;
        header[*index].field->name = header[*index].name;
        header[*index].key = cell->key;
    }
    return true;
}

std::vector<std::string> FileImport::fieldNames() const
{
    std::vector<std::string> names;
    for (const auto& cell : m_impl->header)
        names.push_back(cell.name);
    return names;
}

bool FileImport::run(std::string_view tablePath, ImportedTable& result, std::string& error)
{
    result = {};
    if (!m_impl->source) {
        error = "no file is open";
        return false;
    }
    return m_impl->run(tablePath, result, error);
}

bool FileImport::Impl::valueError(size_t column, std::string_view text, std::string& error) const
{
    error = source->where(static_cast<int>(column)) + "\"" + std::string(text)
        + "\" is not a valid " + columns[column].planned.field.typeSpec();
    return false;
}

void FileImport::Impl::describe(ImportedTable& result) const
{
    for (size_t i = 0; i < columns.size(); ++i) {
        result.schema.fields.push_back(columns[i].planned.field);
        std::string note = columns[i].planned.note;
        if (const std::string blanked = source->markerBlanked(i); !blanked.empty()) {
            const std::string said = blanked + " as blank";
            if (note.rfind(said, 0) != 0)
                note = said + (note.empty() ? "" : "; " + note);
        }
        result.fields.push_back({columns[i].planned.field, note});
        if (header[i].key)
            result.schema.key.push_back(header[i].name);
    }
}

bool FileImport::Impl::readAll(std::string& error)
{
    std::vector<std::string_view> fields;
    while (true) {
        const auto read = source->next(fields);
        if (read == RecordSource::Result::End)
            return true;
        if (read == RecordSource::Result::Error) {
            error = source->error();
            return false;
        }
        const bool ascii = source->recordIsAscii();
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].guess.see(fields[i], ascii);
    }
}

void FileImport::Impl::plan(bool final)
{
    for (auto& column : columns) {
        column.final = final;
        if (column.mode == Mode::Given) {
            // A given date type still reads its dates in the order the values show.
            const ColumnType seen = column.guess.type(column.planned.field.name);
            column.planned.dateOrder = reading.dateOrder ? *reading.dateOrder
                : isDated(seen.field.type)               ? seen.dateOrder
                                                         : DateOrder::MonthDayYear;
        } else {
            column.planned = column.guess.type(column.planned.field.name);
            if (final)
                column.mode = Mode::Inferred;
            else if (!column.guess.anyValue() || column.guess.ambiguousDates())
                column.mode = Mode::Raw;
            else
                column.mode = isText(column.planned.field.type) ? Mode::Text : Mode::Inferred;
        }
        column.convert.emplace(column.planned.field, column.planned.dateOrder, reading);
    }
}

bool FileImport::Impl::run(std::string_view tablePath, ImportedTable& result, std::string& error)
{
    columns.clear();
    for (const auto& cell : header)
        columns.emplace_back(cell, reading);
    result.delimiter = source->delimiter();

    // The sample.
    std::vector<std::vector<std::string>> sample;
    std::vector<char> sampleAscii;
    std::vector<std::string_view> fields;
    size_t sampleText = 0;
    bool ended = false;
    while (sample.size() < SampleRecords && sampleText < SampleText) {
        const auto read = source->next(fields);
        if (read == RecordSource::Result::Error) {
            error = source->error();
            return false;
        }
        if (read == RecordSource::Result::End) {
            ended = true;
            break;
        }
        const bool ascii = source->recordIsAscii();
        auto& record = sample.emplace_back(fields.begin(), fields.end());
        sampleAscii.push_back(ascii ? 1 : 0);
        for (size_t i = 0; i < columns.size(); ++i) {
            sampleText += record[i].size();
            columns[i].guess.see(record[i], ascii);
        }
    }
    plan(ended);

    bool broken = false;
    if (!build(tablePath, sample, sampleAscii, result, broken, error))
        return false;
    if (!broken)
        return true;

    // A value broke an inferred type: read every value for the types, then again for the
    // table.
    result = {};
    result.readAgain = true;
    result.delimiter = source->delimiter();
    sample.clear();
    sampleAscii.clear();
    columns.clear();
    for (const auto& cell : header)
        columns.emplace_back(cell, reading);
    if (!source->rewind() || !readAll(error) || !source->rewind()) {
        if (error.empty())
            error = source->error();
        return false;
    }
    plan(true);
    return build(tablePath, sample, sampleAscii, result, broken, error) && !broken;
}

bool FileImport::Impl::build(std::string_view tablePath,
    std::vector<std::vector<std::string>>& sample, std::vector<char>& sampleAscii,
    ImportedTable& result, bool& broken, std::string& error)
{
    broken = false;
    TableSchema schema;
    for (size_t i = 0; i < columns.size(); ++i) {
        schema.fields.push_back(stored(columns[i]));
        if (header[i].key)
            schema.key.push_back(header[i].name);
    }
    TableBuilder builder(session);
    // A dry run's table is thrown away: it replaces nothing.
    if (Status begun = builder.begin(tablePath, schema, options.replace || options.dryRun);
        !begun.ok()) {
        error = source->where(-2) + begun.message();
        return false;
    }
    std::vector<Value> values(columns.size());
    size_t next = 0;
    std::vector<std::string_view> fields;
    while (true) {
        bool ascii = true;
        const bool fromSample = next < sample.size();
        if (fromSample) {
            fields.assign(sample[next].begin(), sample[next].end());
            ascii = sampleAscii[next] != 0;
            ++next;
        } else {
            const auto read = source->next(fields);
            if (read == RecordSource::Result::End)
                break;
            if (read == RecordSource::Result::Error) {
                error = source->error();
                return false;
            }
            ascii = source->recordIsAscii();
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            auto& column = columns[i];
            const std::string_view text = fields[i];
            switch (column.mode) {
            case Mode::Inferred:
                if (!fromSample && !column.final) {
                    auto value = readInferred(column, text, ascii);
                    if (!value) {
                        broken = true;
                        return true;
                    }
                    values[i] = std::move(*value);
                    break;
                }
                [[fallthrough]];
            case Mode::Given:
                if (auto value = (*column.convert)(text)) {
                    values[i] = std::move(*value);
                    break;
                }
                // A given date type read in the order of the first records may read in
                // another once every value is seen.
                if (column.mode == Mode::Inferred
                    || (!column.final && !reading.dateOrder
                        && isDated(column.planned.field.type))) {
                    broken = true;
                    return true;
                }
                return valueError(i, text, error);
            case Mode::Text:
            case Mode::Raw:
                column.guess.see(text, ascii);
                values[i] = reading.isNull(text, true) ? Value() : Value(text);
                break;
            }
        }
        if (Status appended = builder.appendStored(values); !appended.ok()) {
            error = source->where(builder.failedField()) + appended.message();
            return false;
        }
    }
    // The types left open are settled now that every value is in.
    for (size_t i = 0; i < columns.size(); ++i) {
        auto& column = columns[i];
        if (column.mode != Mode::Text && column.mode != Mode::Raw)
            continue;
        column.planned = column.guess.type(column.planned.field.name);
        if (isText(column.planned.field.type)) {
            if (Status retyped = builder.redefine(i, column.planned.field); !retyped.ok()) {
                error = source->where(-1) + retyped.message();
                return false;
            }
            continue;
        }
        const ValueConverter convert(column.planned.field, column.planned.dateOrder, reading);
        const Status converted = builder.redefine(
            i, column.planned.field, [&convert](const Value& raw) { return convert(raw.text()); });
        if (!converted.ok()) {
            error = source->where(-1) + converted.message();
            return false;
        }
    }
    result.rows = builder.rowCount();
    describe(result);
    if (options.dryRun) {
        builder.abandon();
        return true;
    }
    if (Status finished = builder.finish(); !finished.ok()) {
        error = source->where(-1) + finished.message();
        return false;
    }
    result.file = session.resolve(tablePath)->full();
    return true;
}

bool importFile(Session& session, const std::filesystem::path& file, std::string_view tablePath,
    const ImportOptions& options, ImportedTable& result, std::string& error)
{
    FileImport import(session, options);
    return import.open(file, error) && import.run(tablePath, result, error);
}

bool importCsv(Session& session, const std::filesystem::path& csvFile, std::string_view tablePath,
    bool replace, ImportedTable& result, std::string& error)
{
    ImportOptions options;
    options.delimiter = ',';
    options.replace = replace;
    return importFile(session, csvFile, tablePath, options, result, error);
}

} // namespace host::data
