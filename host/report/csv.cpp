// CSV fields and lines, tab-separated lines, and a table written through a cursor or
// from an answer's rows as they come.
#include "host/report/csv.h"

#include "host/report/table_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace host::report {

namespace {

/// Text held before it goes to the stream.
constexpr std::size_t FlushAbove = 1 << 16;

/// Appends one row of values as the user reads them, with its CR LF.
void appendCsvRow(std::string& out, const std::vector<data::Value>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ',';
        const data::Value& value = values[i];
        // Text is written as it is held, without a copy.
        if (value.kind() == data::Value::Kind::Text || value.kind() == data::Value::Kind::Bytes)
            appendCsvField(out, value.text());
        else
            appendCsvField(out, value.display());
    }
    out += "\r\n";
}

} // namespace

std::string csvField(std::string_view value)
{
    std::string out;
    appendCsvField(out, value);
    return out;
}

void appendCsvField(std::string& out, std::string_view value)
{
    bool plain = true;
    // One such character anywhere forces the quotes. An empty value counts as plain and adds
    // nothing, so it stands as two commas side by side.
    for (char c : value)
        plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
        // A quote inside is written twice: a"b comes out as "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void appendCsvLine(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendCsvField(out, fields[i]);
    }
    out += "\r\n";
}

void appendTabLine(std::string& out, const std::vector<std::string>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += '\t';
        // Each tab, CR or LF turns into its own blank, so a CR LF inside a field leaves two. A
        // field can therefore never add a column or a line.
        for (char c : fields[i])
            out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    out += '\n';
}

// Gathers the lines in `text` and hands them to the stream in pieces larger than FlushAbove. On a
// false return, the pieces already handed over stay in the stream.
bool writeCsv(data::TCursor& cursor, std::ostream& out, const ExportProgress& progress)
{
    std::vector<std::string> names;
    if (!cursor.enumFieldNames(names))
        return false;
    std::string text;
    appendCsvLine(text, names);
    int64_t written = 0;
    bool stopped = false;
    const bool read = forEachRow(cursor, [&](const std::vector<data::Value>& values) {
        appendCsvRow(text, values);
        if (text.size() > FlushAbove) {
            // The assignment sets the flag and its negation gives false, so one expression both
            // ends the walk and records why.
            if (!(out << text))
                return !(stopped = true);
            text.clear();
        }
        ++written;
        // The count is of rows formatted so far; some of them may still be held in `text`. Without
        // a progress callback nothing is counted out.
        if (progress && written % ProgressStep == 0 && !progress(written))
            return !(stopped = true);
        return true;
    });
    if (!read || stopped)
        return false;
    // What is left since the last piece, at least the header line when the table has no rows.
    out << text;
    return static_cast<bool>(out);
}

data::Status CsvRows::start(const data::TableSchema& schema)
{
    std::vector<std::string> names;
    for (const data::FieldDef& field : schema.fields)
        names.push_back(field.name);
    // Text held from an earlier start is dropped, so the header comes first in what is held.
    m_text.clear();
    appendCsvLine(m_text, names);
    m_started = true;
    return flushed(FlushAbove);
}

data::Status CsvRows::row(const std::vector<data::Value>& values)
{
    appendCsvRow(m_text, values);
    return flushed(FlushAbove);
}

bool CsvRows::finish()
{
    return flushed(0).ok();
}

// Hands the held text over once it is longer than `above`: FlushAbove while rows come, 0 at the
// end so that any remainder goes out.
data::Status CsvRows::flushed(std::size_t above)
{
    if (m_text.size() <= above)
        return {};
    m_out << m_text;
    // Cleared before the stream is checked, so a piece that failed is not offered again.
    m_text.clear();
    if (m_out)
        return {};
    // errno holds the reason only until the next failing call.
    if (m_failure.empty())
        m_failure = std::error_code(errno, std::generic_category()).message();
    return data::Status(data::StatusCode::Io, "the answer can't be written: " + m_failure);
}

} // namespace host::report
