// CSV fields and lines, tab-separated lines, and a table written through a cursor.
#include "host/report/csv.h"

#include "host/report/table_rows.h"

#include <algorithm>
#include <cstdint>

namespace host::report {

std::string csvField(std::string_view value)
{
    std::string out;
    appendCsvField(out, value);
    return out;
}

void appendCsvField(std::string& out, std::string_view value)
{
    bool plain = true;
    for (char c : value)
        plain = plain && c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out += value;
        return;
    }
    out += '"';
    for (char c : value) {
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
        for (char c : fields[i])
            out += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    out += '\n';
}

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
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                text += ',';
            const data::Value& value = values[i];
            // Text is written as it is held, without a copy.
            if (value.kind() == data::Value::Kind::Text || value.kind() == data::Value::Kind::Bytes)
                appendCsvField(text, value.text());
            else
                appendCsvField(text, value.display());
        }
        text += "\r\n";
        if (text.size() > 1 << 16) {
            if (!(out << text))
                return !(stopped = true);
            text.clear();
        }
        ++written;
        if (progress && written % ProgressStep == 0 && !progress(written))
            return !(stopped = true);
        return true;
    });
    if (!read || stopped)
        return false;
    out << text;
    return static_cast<bool>(out);
}

} // namespace host::report
