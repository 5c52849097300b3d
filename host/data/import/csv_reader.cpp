// The CSV record reader: a scan over a buffer of decoded text, which is filled block by
// block. A record that runs past the end of the buffer is read again once more text is
// in, so the scan never has to stop inside a record.
#include "host/data/import/csv_reader.h"

#include "host/data/values/field.h"

#include <algorithm>
#include <cstring>

namespace host::data {

namespace {

// How much text the delimiter is found from, and in how many records.
constexpr size_t DetectionText = size_t {64} * 1024;
// Splits decoded text into CSV records whose fields are views, not copies, wherever the text
// allows it. next() calls parse() on the buffer from m_pos; when the text runs out inside a
// record, it calls fill() and parses that record again from its start. m_pos and m_line therefore
// move only when a record is finished or the text ends. Without a given delimiter, the first call
// tries the candidates on the text at hand. The views last until the following next() or rewind(),
// and an error sticks until rewind().
constexpr int DetectionRecords = 20;
constexpr size_t FillSize = 1 << 20;
// Earlier entries win ties, since a later one has to give more fields to replace them.
constexpr char Delimiters[] = {',', '\t', ';', '|'};

} // namespace

CsvReader::CsvReader(TextInput& input, char delimiter)
    : m_input(input)
    , m_delimiter(delimiter == 0 ? ',' : delimiter)
    , m_detect(delimiter == 0)
{
    setDelimiter(m_delimiter);
}

// Rebuilds the table of characters that stop the scan of an unquoted field. '\0' is among them so
// that the scan halts at the buffer's terminator without comparing against the end at each step.
void CsvReader::setDelimiter(char delimiter)
{
    m_delimiter = delimiter;
    m_special.fill(false);
    for (char c : {delimiter, '\r', '\n', '"', '\0'})
        m_special[static_cast<unsigned char>(c)] = true;
}

// Falls back to the record's line for a field that the record does not have.
int64_t CsvReader::fieldLine(size_t index) const
{
    return index < m_fieldLines.size() ? m_fieldLines[index] : m_recordLine;
}

CsvReader::Parse CsvReader::fail(int64_t line, int64_t column, std::string message)
{
    m_failed = true;
    m_errorLine = line;
    m_errorColumn = column;
    m_error = std::move(message);
    return Parse::Error;
}

bool CsvReader::fill()
{
    if (m_eof)
        return false;
    // Drops the records already read and moves the rest to the front, which invalidates views into
    // the buffer. parse() has to take its pointers afresh afterwards.
    m_buffer.erase(0, m_pos);
    m_pos = 0;
    // A record longer than a block doubles the text in the buffer, so that reading it
    // again after each fill stays linear.
    const size_t want = m_buffer.size() + std::max(m_buffer.size(), FillSize);
    while (m_buffer.size() < want) {
        if (!m_input.read(m_buffer)) {
            m_eof = true;
            break;
        }
    }
    return true;
}

bool CsvReader::rewind()
{
    std::string error;
    if (!m_input.rewind(error)) {
        fail(0, 0, "can't read the file again: " + error);
        return false;
    }
    // The delimiter found on the first pass is kept, so the second pass splits the records the
    // same way.
    m_buffer.clear();
    m_pos = 0;
    m_eof = false;
    m_failed = false;
    m_line = 1;
    return true;
}

void CsvReader::detectDelimiter()
{
    m_detect = false;
    while (!m_eof && m_buffer.size() - m_pos < DetectionText)
        fill();
    if (m_input.failed())
        return;
    // The delimiter that splits the first records into the same number of fields, the
    // most fields when several do; else the one that splits the header line most.
    char best = ',', widest = ',';
    size_t bestFields = 0, widestHeader = 1;
    const bool eof = m_eof;
    // With m_eof set, parse() treats the buffer's end as the end of the text and can't ask for
    // more.
    m_eof = true; // the trial sees only what is in the buffer
    for (char candidate : Delimiters) {
        setDelimiter(candidate);
        const size_t pos = m_pos;
        const int64_t line = m_line;
        std::vector<std::string_view> fields;
        size_t width = 0;
        bool same = true;
        for (int record = 0; record < DetectionRecords; ++record) {
            // A record that the buffer's end cut short proves nothing.
            if (parse(fields) != Parse::Record || (m_pos >= m_buffer.size() && !eof))
                break;
            if (record == 0)
                width = fields.size();
            // With a;b;c over 1,5;2;3 the comma gives 1 field and then 2, so it is out; the
            // semicolon gives 3 and 3 and wins.
            same = same && fields.size() == width;
        }
        // Each candidate starts from the same place, and an error in a trial must not stick: it
        // only ends that trial with the records read so far.
        m_pos = pos;
        m_line = line;
        m_failed = false;
        m_error.clear();
        if (width > widestHeader) {
            widestHeader = width;
            widest = candidate;
        }
        if (same && width > 1 && width > bestFields) {
            bestFields = width;
            best = candidate;
        }
    }
    m_eof = eof;
    setDelimiter(bestFields > 0 ? best : widest);
}

CsvReader::Result CsvReader::next(std::vector<std::string_view>& fields)
{
    fields.clear();
    if (m_failed)
        return Result::Error;
    if (m_detect)
        detectDelimiter();
    // The loop ends because parse() asks for more only while m_eof is false, and fill() sets it
    // when the input runs dry.
    while (true) {
        // Tested before parsing, so that a failed read is reported as such and not as a record cut
        // short.
        if (m_input.failed()) {
            fail(m_input.errorLine(), 0, m_input.error());
            return Result::Error;
        }
        switch (parse(fields)) {
        case Parse::Record:
            return Result::Record;
        case Parse::End:
            return Result::End;
        case Parse::Error:
            return Result::Error;
        case Parse::NeedMore:
            fill();
            break;
        }
    }
}

bool CsvReader::skipLineBreak(const char*& p, const char* end) const
{
    // A '\r' at the buffer's end may be half of "\r\n". Taking it alone would make the '\n' a
    // second line break and put the line count off by one.
    if (*p == '\r' && p + 1 == end && !m_eof)
        return false;
    if (*p == '\r' && p + 1 < end && p[1] == '\n')
        ++p;
    ++p;
    return true;
}

// Works on local positions and leaves m_pos alone until the record is complete, so NeedMore can be
// returned at any point and the record started over.
CsvReader::Parse CsvReader::parse(std::vector<std::string_view>& fields)
{
    const char* const begin = m_buffer.data();
    const char* const end = begin + m_buffer.size(); // *end is the string's '\0'
    const char* p = begin + m_pos;
    int64_t line = m_line;
    // Blank lines carry no record.
    while (p < end && (*p == '\r' || *p == '\n')) {
        if (!skipLineBreak(p, end))
            return Parse::NeedMore;
        ++line;
    }
    if (p == end) {
        if (!m_eof)
            return Parse::NeedMore;
        m_pos = m_buffer.size();
        m_line = line;
        return Parse::End;
    }
    const char* const recordStart = p;
    const int64_t recordLine = line;
    // Fields are noted as offsets, not pointers, because m_unescaped may move in memory while it
    // grows.
    m_spans.clear();
    m_unescaped.clear();
    m_fieldLines.clear();
    while (true) {
        m_fieldLines.push_back(line);
        const auto column = static_cast<int64_t>(m_spans.size()) + 1;
        if (p < end && *p == '"') {
            ++p;
            const int64_t quoteLine = line;
            const char* piece = p;
            bool escaped = false;
            const size_t unescapedStart = m_unescaped.size();
            while (true) {
                while (p < end && *p != '"' && *p != '\n' && *p != '\r')
                    ++p;
                if (p == end) {
                    if (!m_eof)
                        return Parse::NeedMore;
                    return fail(quoteLine, column, "the quoted field is never closed");
                }
                if (*p == '"') {
                    // A quote at the buffer's end may close the field or be the first of a doubled
                    // pair; only the next character tells.
                    if (p + 1 == end && !m_eof)
                        return Parse::NeedMore;
                    if (p + 1 < end && p[1] == '"') {
                        // Copies the stretch with the first quote of the pair and steps over the
                        // second. For "a""b" it appends a" here and b after the loop, which gives
                        // a"b.
                        m_unescaped.append(piece, static_cast<size_t>(p + 1 - piece));
                        escaped = true;
                        p += 2;
                        piece = p;
                        continue;
                    }
                    break;
                }
                // A line break inside quotes stays in the value as written; it is stepped over
                // here just to keep the line count right.
                if (!skipLineBreak(p, end))
                    return Parse::NeedMore;
                ++line;
            }
            if (escaped) {
                m_unescaped.append(piece, static_cast<size_t>(p - piece));
                m_spans.push_back(
                    {true, true, unescapedStart, m_unescaped.size() - unescapedStart});
            } else {
                // Without doubled quotes the text between the quotes is already the value, so the
                // span points into the buffer.
                m_spans.push_back({false, true, static_cast<size_t>(piece - begin),
                    static_cast<size_t>(p - piece)});
            }
            ++p; // the closing quote
            if (p == end && !m_eof)
                return Parse::NeedMore;
            if (p < end && *p != m_delimiter && *p != '\r' && *p != '\n')
                return fail(line, column, "a quoted field goes on after its closing quote");
        } else {
            const char* const start = p;
            while (true) {
                while (!m_special[static_cast<unsigned char>(*p)])
                    ++p;
                // The terminator stands at `end`, so a '\0' before it belongs to the field.
                if (*p == '\0' && p < end) {
                    ++p; // a NUL in the text, not the end of the buffer
                    continue;
                }
                break;
            }
            if (p < end && *p == '"')
                return fail(line, column, "a quote inside a field that is not quoted");
            if (p == end && !m_eof)
                return Parse::NeedMore;
            // The span may be empty: a delimiter right before the end of the file or a line break
            // gives one more, blank field.
            m_spans.push_back(
                {false, false, static_cast<size_t>(start - begin), static_cast<size_t>(p - start)});
        }
        // Counted as they come: a hostile line of fields is refused before it is read whole.
        if (m_spans.size() > MaxTableFields)
            return fail(line, column,
                "more than " + std::to_string(MaxTableFields) + " fields: a table has at most "
                    + std::to_string(MaxTableFields));
        // Reached only at the true end of the text, where the last record needs no line break.
        if (p == end)
            return finish(recordStart, p, recordLine, line, fields);
        if (*p == m_delimiter) {
            ++p;
            continue;
        }
        if (!skipLineBreak(p, end))
            return Parse::NeedMore;
        return finish(recordStart, p, recordLine, line + 1, fields);
    }
}

// Turns the spans into views once m_unescaped has stopped growing, then moves m_pos and m_line
// past the record.
CsvReader::Parse CsvReader::finish(const char* recordStart, const char* stop, int64_t recordLine,
    int64_t line, std::vector<std::string_view>& fields)
{
    const char* const begin = m_buffer.data();
    fields.clear();
    for (const auto& span : m_spans) {
        fields.emplace_back(
            span.unescaped ? m_unescaped.data() + span.offset : begin + span.offset, span.size);
    }
    // Tests the raw record, quotes and delimiters included, in one go; an ASCII record then skips
    // the UTF-8 check of each field.
    m_ascii = isAscii({recordStart, static_cast<size_t>(stop - recordStart)});
    m_recordLine = recordLine;
    m_pos = static_cast<size_t>(stop - begin);
    m_line = line;
    if (!m_ascii) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!isValidUtf8(fields[i])) {
                fields.clear();
                return fail(m_fieldLines[i], static_cast<int64_t>(i) + 1,
                    "the field is not valid UTF-8 text; --encoding latin1, cp1252 or utf-16 "
                    "reads text in another encoding");
            }
        }
    }
    return Parse::Record;
}

bool isAscii(std::string_view text)
{
    const char* p = text.data();
    size_t n = text.size();
    uint64_t high = 0;
    // Gathers the bits of eight bytes at a time and looks at the top bit of each byte once, at the
    // end. memcpy reads the word whatever the alignment of p.
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n)
        high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

bool isValidUtf8(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = bytes[i];
        size_t length = 0;
        uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads 0xC0 and 0xC1 could only begin overlong forms of ASCII, so two-byte forms start at
        // 0xC2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        // A sequence may not run past the text, so a field that ends inside a character is
        // invalid.
        if (i + length > n)
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the
            // euro sign.
            point = (point << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and points past U+10FFFF are not UTF-8.
        if ((length == 3 && point < 0x800) || (length == 4 && point < 0x10000)
            || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace host::data
