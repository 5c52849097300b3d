// CSV import in two passes over the file: the first infers the field types, the
// second appends the rows through a TableBuilder in one transaction.
#include "csv_import.h"

#include "host/base/field_names.h"
#include "host/base/text.h"
#include "host/data/internal/csv_reader.h"
#include "host/data/internal/field_value.h"
#include "host/data/table_builder.h"

#include <fstream>

namespace host::data {

namespace {

// Whole numbers as a person writes them: no sign but '-', no leading zeros, so that a
// code such as "0171" stays text.
bool looksInteger(std::string_view text)
{
    if (!text.empty() && text[0] == '-')
        text.remove_prefix(1);
    // One leading '-' is already gone here, so "-" alone fails as empty. "0" and "-7" pass; "007"
    // fails for its leading zero and "+7" at its sign.
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Text without a point must be a whole number; with a point, both sides need digits. "12.50"
// splits into "12" and "50" and passes. ".5" fails for its empty whole part, "5." for its empty
// fraction, and "1.2.3" because the fraction "2.3" holds another point.
bool looksNumber(std::string_view text)
{
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos)
        return looksInteger(text);
    const std::string_view whole = text.substr(0, dot), fraction = text.substr(dot + 1);
    if (fraction.empty() || !(looksInteger(whole) || whole == "-0"))
        return false;
    for (char c : fraction) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool looksDate(std::string_view text)
{
    // The timestamp test comes first because substr(10) throws when the text is shorter than 10
    // characters. A timestamp with any other time of day is refused, as a date field would lose
    // the time.
    return isIsoDate(text) || (isIsoTimestamp(text) && text.substr(10) == " 00:00:00");
}

// What the values of one column still allow. The type flags start true and can only turn false, so
// the order of the rows doesn't matter. Without `any`, a column that has no values at all would
// pass as integer, its flags being untouched.
struct ColumnGuess {
    bool any = false;
    bool integer = true, number = true, date = true;
    size_t width = 0;

    void see(const std::string& text)
    {
        // An empty value has no say in the type: a column of "1", "" and "3" is still an integer
        // column.
        if (text.empty())
            return;
        any = true;
        // The value must also fit 32 bits. 2147483648 is one past INT32_MAX, so `integer` turns
        // false, but looksNumber accepts whole numbers and the column becomes Number.
        const bool isInteger = integer && looksInteger(text) && parseInteger(text)
            && *parseInteger(text) >= INT32_MIN && *parseInteger(text) <= INT32_MAX;
        integer = integer && isInteger;
        number = number && (isInteger || looksNumber(text));
        date = date && looksDate(text);
        width = std::max(width, utf8Length(text));
    }

    // The narrower type is tested first: whole numbers leave `number` true as well, so the other
    // order would turn each Long column into Number. The last branch keeps FieldDef's default type
    // and sets the width, where a column of empty values gets 1 instead of 0.
    FieldDef field(std::string name) const
    {
        FieldDef def;
        def.name = std::move(name);
        if (any && integer)
            def.type = FieldType::Long;
        else if (any && number)
            def.type = FieldType::Number;
        else if (any && date)
            def.type = FieldType::Date;
        else if (width > 255)
            def.type = FieldType::Memo;
        else
            def.width = static_cast<int>(std::max<size_t>(width, 1));
        return def;
    }
};

std::string where(const std::filesystem::path& csv, int64_t line)
{
    return csv.string() + ":" + std::to_string(line) + ": ";
}

// `column` counts from 1. The name is added when `header` has that column; an error in the header
// line itself is reported with an empty `header` and so shows the number alone.
std::string columnText(int64_t column, const std::vector<CsvHeaderCell>& header)
{
    std::string out = "column " + std::to_string(column);
    if (column >= 1 && static_cast<size_t>(column) <= header.size())
        out += " (" + header[static_cast<size_t>(column - 1)].name + ")";
    return out + ": ";
}

} // namespace

CsvHeaderCell parseCsvHeaderCell(std::string_view cell)
{
    CsvHeaderCell out;
    out.name = std::string(cell);
    // The last colon splits the cell, so a name may hold colons itself: "a:b:I*" gives the name
    // "a:b", the type "I" and a key field. If the type is refused below, the whole cell, star
    // included, stays the name.
    const size_t colon = cell.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return out;
    std::string_view type = cell.substr(colon + 1);
    bool key = false;
    if (!type.empty() && type.back() == '*') {
        key = true;
        type.remove_suffix(1);
    }
    auto field = FieldDef::make(std::string(cell.substr(0, colon)), type);
    if (!field)
        return out; // not a type: the colon is part of the name
    out.name = field->name;
    out.field = std::move(field);
    out.key = key;
    return out;
}

bool importCsv(Session& session, const std::filesystem::path& csvFile, std::string_view tablePath,
    bool replace, CsvImport& result, std::string& error)
{
    result = {};
    std::ifstream first(csvFile, std::ios::binary);
    if (!first) {
        error = csvFile.string() + ": can't read the file";
        return false;
    }
    CsvReader reader(first);
    std::vector<std::string> fields;
    auto readError = [&](const CsvReader& from, const std::vector<CsvHeaderCell>& header) {
        error = where(csvFile, from.errorLine()) + columnText(from.errorColumn(), header)
            + from.error();
        return false;
    };
    const auto headerRead = reader.next(fields);
    if (headerRead == CsvReader::Result::Error)
        return readError(reader, {});
    if (headerRead == CsvReader::Result::End) {
        error = where(csvFile, 1) + "the file has no header line";
        return false;
    }
    std::vector<CsvHeaderCell> header;
    for (size_t i = 0; i < fields.size(); ++i) {
        header.push_back(parseCsvHeaderCell(fields[i]));
        if (header.back().name.empty()) {
            error = where(csvFile, reader.recordLine()) + "column " + std::to_string(i + 1)
                + ": the column has no name";
            return false;
        }
        if (const std::string fault = queryFieldNameFault(header.back().name); !fault.empty()) {
            error = where(csvFile, reader.recordLine())
                + columnText(static_cast<int64_t>(i + 1), header) + fault
                + "; rename the column in the header line (NAME or NAME:TYPE)";
            return false;
        }
    }
    const int64_t headerLine = reader.recordLine();

    // This pass reads the whole file before the builder begins, so a malformed record or a wrong
    // field count is reported before anything is done to the table.
    std::vector<ColumnGuess> guesses(header.size());
    while (true) {
        const auto read = reader.next(fields);
        if (read == CsvReader::Result::End)
            break;
        if (read == CsvReader::Result::Error)
            return readError(reader, header);
        if (fields.size() != header.size()) {
            // The first missing or surplus field: with 3 header columns, a record of 2 fields
            // gives column 3 and a record of 5 gives column 4. For a missing field, fieldLine
            // falls back to the record's line.
            const size_t column = std::min(fields.size(), header.size()) + 1;
            error = where(csvFile, reader.fieldLine(column - 1)) + "column "
                + std::to_string(column) + ": expected " + std::to_string(header.size())
                + " fields, found " + std::to_string(fields.size());
            return false;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!header[i].field)
                guesses[i].see(fields[i]);
        }
    }

    TableSchema schema;
    for (size_t i = 0; i < header.size(); ++i) {
        schema.fields.push_back(
            header[i].field ? *header[i].field : guesses[i].field(header[i].name));
        if (header[i].key)
            schema.key.push_back(header[i].name);
    }
    TableBuilder builder(session);
    if (!builder.begin(tablePath, schema, replace)) {
        error = where(csvFile, headerLine) + builder.lastError();
        return false;
    }

    std::ifstream second(csvFile, std::ios::binary);
    CsvReader rows(second);
    // Skips the header record. A file that can't be opened again fails here too, since its buffer
    // yields end of file and next returns End.
    if (rows.next(fields) != CsvReader::Result::Record) {
        error = csvFile.string() + ": the file changed while it was read";
        return false;
    }
    std::vector<Value> values(header.size());
    while (true) {
        const auto read = rows.next(fields);
        if (read == CsvReader::Result::End)
            break;
        if (read == CsvReader::Result::Error || fields.size() != header.size()) {
            error = csvFile.string() + ": the file changed while it was read";
            return false;
        }
        // The reader doesn't tell a quoted empty field from an unquoted one, so both become a
        // default Value. The strings can be moved out because next() clears `fields` before
        // filling it again.
        for (size_t i = 0; i < fields.size(); ++i)
            values[i] = fields[i].empty() ? Value() : Value(std::move(fields[i]));
        if (!builder.append(values)) {
            // A negative index means that the failure belongs to no single field. Otherwise the
            // line is the one where the field starts, which can lie below the record's first line
            // when an earlier field holds line breaks.
            const int field = builder.failedField();
            const int64_t line
                = field >= 0 ? rows.fieldLine(static_cast<size_t>(field)) : rows.recordLine();
            error = where(csvFile, line) + (field >= 0 ? columnText(field + 1, header) : "")
                + builder.lastError();
            return false;
        }
    }
    result.rows = builder.rowCount();
    if (!builder.finish()) {
        error = csvFile.string() + ": " + builder.lastError();
        return false;
    }
    // Schema and file are filled in after finish() has succeeded, so callers should use `result`
    // only when the import returns true.
    result.schema = std::move(schema);
    result.file = session.resolve(tablePath)->full();
    return true;
}

} // namespace host::data
