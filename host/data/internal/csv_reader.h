// Reads CSV text record by record as RFC 4180 has it: fields separated by commas,
// quoted fields that may hold commas, doubled quotes and line breaks; UTF-8 text.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace host::data {

class CsvReader {
public:
    /// Reads from `in`, which must outlive the reader.
    explicit CsvReader(std::istream& in);

    enum class Result { Record, End, Error };
    /// The next record's fields. Blank lines are skipped; a UTF-8 byte order mark at the
    /// start is dropped. On Error, errorLine(), errorColumn() and error() tell why.
    Result next(std::vector<std::string>& fields);

    /// The line (1-based) on which the record last read starts.
    int64_t recordLine() const { return m_recordLine; }
    /// The line on which field `index` (0-based) of the last record starts.
    int64_t fieldLine(size_t index) const;

    int64_t errorLine() const { return m_errorLine; }
    /// The field (1-based) where the error is.
    int64_t errorColumn() const { return m_errorColumn; }
    const std::string& error() const { return m_error; }

private:
    int get();
    int peek();
    Result fail(int64_t line, int64_t column, std::string message);

    std::streambuf& m_in;
    int64_t m_line = 1;
    bool m_started = false;
    int64_t m_recordLine = 0;
    std::vector<int64_t> m_fieldLines;
    int64_t m_errorLine = 0, m_errorColumn = 0;
    std::string m_error;
};

/// True when `text` is well-formed UTF-8.
bool isValidUtf8(const std::string& text);

} // namespace host::data
