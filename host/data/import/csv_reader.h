// Reads CSV text record by record as RFC 4180 has it: fields separated by a delimiter
// (a comma, or a semicolon, tab or '|' found in the first records), quoted fields that
// may hold delimiters, doubled quotes and line breaks; UTF-8 text.
#pragma once

#include "host/data/import/text_input.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

class CsvReader {
public:
    /// Reads from `input`, which must outlive the reader. A `delimiter` of 0 is found
    /// from the first records.
    explicit CsvReader(TextInput& input, char delimiter = ',');

    enum class Result { Record, End, Error };
    /// The next record's fields, valid until the next call. Blank lines are skipped. On
    /// Error, errorLine(), errorColumn() and error() tell why, and every later call fails.
    Result next(std::vector<std::string_view>& fields);
    /// Back to the first record; false (see error()) when the input can't be read again.
    bool rewind();

    /// The delimiter in use (once the first record is read, when it was to be found).
    char delimiter() const { return m_delimiter; }
    /// True when the record last read is ASCII text only.
    bool recordIsAscii() const { return m_ascii; }
    /// The line (1-based) on which the record last read starts.
    int64_t recordLine() const { return m_recordLine; }
    /// The line on which field `index` (0-based) of the last record starts.
    int64_t fieldLine(size_t index) const;
    /// True when field `index` of the last record was in double quotes.
    bool fieldQuoted(size_t index) const { return index < m_spans.size() && m_spans[index].quoted; }

    int64_t errorLine() const { return m_errorLine; }
    /// The field (1-based) where the error is; 0 when the error is the input's.
    int64_t errorColumn() const { return m_errorColumn; }
    const std::string& error() const { return m_error; }

private:
    enum class Parse { Record, End, NeedMore, Error };
    struct Span {
        bool unescaped; // in m_unescaped rather than in m_buffer
        bool quoted;
        size_t offset, size;
    };
    Parse parse(std::vector<std::string_view>& fields);
    Parse finish(const char* recordStart, const char* stop, int64_t recordLine, int64_t line,
        std::vector<std::string_view>& fields);
    Parse fail(int64_t line, int64_t column, std::string message);
    /// Steps `p` over the line break it stands on (CR LF, LF or a CR alone); false when
    /// the text read so far ends after a CR, so that what follows it is not known yet.
    bool skipLineBreak(const char*& p, const char* end) const;
    bool fill();
    void detectDelimiter();
    void setDelimiter(char delimiter);

    TextInput& m_input;
    char m_delimiter;
    bool m_detect;
    std::array<bool, 256> m_special {};
    std::string m_buffer; // text read and not yet consumed, from m_pos
    size_t m_pos = 0;
    bool m_eof = false;
    bool m_failed = false;
    std::string m_unescaped; // quoted fields that held doubled quotes
    std::vector<Span> m_spans;
    int64_t m_line = 1;
    int64_t m_recordLine = 0;
    bool m_ascii = true;
    std::vector<int64_t> m_fieldLines;
    int64_t m_errorLine = 0, m_errorColumn = 0;
    std::string m_error;
};

/// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);
/// True when every byte of `text` is ASCII.
bool isAscii(std::string_view text);

} // namespace host::data
