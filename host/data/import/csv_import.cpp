// The records of a CSV file: a header line of field names (each may name its type),
// then one record per line with as many fields as the header has.
#include "host/base/field_names.h"
#include "host/data/import/csv_reader.h"
#include "host/data/import/record_source.h"

namespace host::data {

namespace {

// Reads a CSV file as a header line and the records under it. CsvSource puts a CsvReader over the
// text input and adds what the reader does not know: the header's names and types, the expected
// field count, the null markers and the file name in messages. open() has to succeed before
// next(), which measures each record against the header; openCsvSource() sees to that order. The
// views that next() hands out point into the reader's storage and last until the next read.
// parseCsvHeaderCell() takes a header cell apart and also serves givenType(), so a type is spelled
// alike in both places.
class CsvSource : public RecordSource {
public:
    CsvSource(std::filesystem::path file, std::unique_ptr<TextInput> input, char delimiter,
        const ImportReading& reading)
        : m_file(std::move(file))
        , m_input(std::move(input))
        , m_reader(*m_input, delimiter)
        , m_reading(reading)
    {
    }

    bool open(std::string& error)
    {
        std::vector<std::string_view> fields;
        const auto read = m_reader.next(fields);
        if (read == CsvReader::Result::Error) {
            error = readError();
            return false;
        }
        if (read == CsvReader::Result::End) {
            error = at(1) + "the file has no header line";
            return false;
        }
        m_headerLine = m_reader.recordLine();
        // The markers given with --null are blank wherever they stand.
        m_blankUnquoted = !m_reading.markersGiven;
        // One unquoted header cell turns this off: where texts may stand unquoted, missing quotes
        // don't mark a missing value. A header of "id","name" leaves it on.
        for (size_t i = 0; i < fields.size(); ++i)
            m_blankUnquoted = m_blankUnquoted && m_reader.fieldQuoted(i);
        // Sized to the header once; next() turns down a record of another width before
        // blankUnquotedMarkers() uses its indexes here.
        m_blanked.assign(fields.size(), {});
        for (size_t i = 0; i < fields.size(); ++i) {
            m_header.push_back(parseCsvHeaderCell(fields[i]));
            if (m_header.back().name.empty()) {
                error = at(m_headerLine) + "column " + std::to_string(i + 1)
                    + ": the column has no name";
                return false;
            }
            // The cell is already in m_header, so column() can name it in the message.
            if (const std::string fault = queryFieldNameFault(m_header.back().name);
                !fault.empty()) {
                error = at(m_headerLine) + column(static_cast<int64_t>(i + 1)) + fault
                    + "; rename the column in the header line (NAME or NAME:TYPE)";
                return false;
            }
        }
        return true;
    }

    const std::vector<CsvHeaderCell>& header() const override { return m_header; }

    Result next(std::vector<std::string_view>& fields) override
    {
        const auto read = m_reader.next(fields);
        if (read == CsvReader::Result::End)
            return Result::End;
        if (read == CsvReader::Result::Error) {
            m_error = readError();
            return Result::Error;
        }
        if (fields.size() != m_header.size()) {
            // Points at the first field that is missing or too many: with 5 in the header, 3 found
            // gives column 4 and 7 found gives column 6. For a missing field, fieldLine() falls
            // back to the record's line.
            const size_t column = std::min(fields.size(), m_header.size()) + 1;
            m_error = at(m_reader.fieldLine(column - 1)) + "column " + std::to_string(column)
                + ": expected " + std::to_string(m_header.size()) + " fields, found "
                + std::to_string(fields.size());
            return Result::Error;
        }
        if (m_blankUnquoted)
            blankUnquotedMarkers(fields);
        return Result::Record;
    }

    bool recordIsAscii() const override { return m_reader.recordIsAscii(); }

    bool rewind() override
    {
        std::vector<std::string_view> fields;
        // The header is read again just to step over it; m_header and m_blanked stay as the first
        // pass left them.
        if (!m_reader.rewind() || m_reader.next(fields) != CsvReader::Result::Record) {
            m_error = m_file.string() + ": the file changed while it was read";
            return false;
        }
        return true;
    }

    std::string where(int index) const override
    {
        // -2 stands for the header line and other negative indexes for the current record. Fields
        // count from 0 here and from 1 in messages.
        if (index == -2)
            return at(m_headerLine);
        if (index < 0)
            return at(m_reader.recordLine());
        return at(m_reader.fieldLine(static_cast<size_t>(index))) + column(index + 1);
    }

    const std::string& error() const override { return m_error; }
    char delimiter() const override { return m_reader.delimiter(); }
    std::string markerBlanked(size_t index) const override
    {
        return index < m_blanked.size() ? m_blanked[index] : std::string();
    }

private:
    /// R writes a missing value as an unquoted NA and a text as a quoted one, "NA" too.
    void blankUnquotedMarkers(std::vector<std::string_view>& fields)
    {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].empty() || m_reader.fieldQuoted(i) || !m_reading.isNull(fields[i], false))
                continue;
            // Copied, because the view dies with the next read while markerBlanked() may be asked
            // much later.
            if (m_blanked[i].empty())
                m_blanked[i] = std::string(fields[i]);
            // From here on the marker looks like any other blank to whoever takes the record; a
            // quoted one is passed on unchanged.
            fields[i] = {};
        }
    }

    std::string at(int64_t line) const
    {
        return m_file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": ";
    }

    std::string column(int64_t column) const
    {
        std::string out = "column " + std::to_string(column);
        // Reading the header line can itself fail while m_header is still empty; the message then
        // has the number without a name.
        if (column >= 1 && static_cast<size_t>(column) <= m_header.size())
            out += " (" + m_header[static_cast<size_t>(column - 1)].name + ")";
        return out + ": ";
    }

    std::string readError() const
    {
        return at(m_reader.errorLine())
            + (m_reader.errorColumn() > 0 ? column(m_reader.errorColumn()) : "") + m_reader.error();
    }

    std::filesystem::path m_file;
    // Declared before m_reader, which is built on *m_input and has to be destroyed first.
    std::unique_ptr<TextInput> m_input;
    CsvReader m_reader;
    // Held by reference, so the caller's reading has to outlive the source.
    const ImportReading& m_reading;
    bool m_blankUnquoted = false; // the file quotes its texts
    std::vector<std::string> m_blanked; // per field, the first marker given as a blank
    std::vector<CsvHeaderCell> m_header;
    int64_t m_headerLine = 1;
    std::string m_error;
};

} // namespace

CsvHeaderCell parseCsvHeaderCell(std::string_view cell)
{
    CsvHeaderCell out;
    out.name = std::string(cell);
    // The last colon splits the cell, so a:b:N is the field a:b of type N. A cell whose only colon
    // comes first would have no name and stays whole.
    const size_t colon = cell.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return out;
    std::string_view type = cell.substr(colon + 1);
    bool key = false;
    // The star is taken off before the type is looked up: ID:N* is tried as N and marked as a key.
    // When no type fits, `out` still holds the whole cell, star included.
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

std::optional<CsvHeaderCell> givenType(
    std::string_view name, std::string_view spec, std::string& error)
{
    // The "-" gives the cell a name, since one that starts with its only colon is not split; the
    // real name replaces it below.
    CsvHeaderCell cell = parseCsvHeaderCell("-:" + std::string(spec));
    if (!cell.field) {
        error = "--type " + std::string(name) + "=" + std::string(spec) + ": \"" + std::string(spec)
            + "\" is not a field type (A1 to A255, N, $, S, I, +, D, T, @, L, M, F, B; * after "
              "it for a key field)";
        return std::nullopt;
    }
    cell.name = name;
    cell.field->name = name;
    return cell;
}

std::unique_ptr<RecordSource> openCsvSource(const std::filesystem::path& file,
    std::unique_ptr<TextInput> input, char delimiter, const ImportReading& reading,
    std::string& error)
{
    auto source = std::make_unique<CsvSource>(file, std::move(input), delimiter, reading);
    if (!source->open(error))
        return nullptr;
    return source;
}

} // namespace host::data
