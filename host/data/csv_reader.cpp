// The CSV record reader: a small state machine over the characters of the input.
#include "host/data/internal/csv_reader.h"

namespace host::data {

// Reads the stream's buffer directly, so the stream must outlive the reader, and its own state
// flags say nothing about how far the reader got.
CsvReader::CsvReader(std::istream& in)
    : m_in(*in.rdbuf())
{
}

// Takes the next character, while peek leaves it in place. Both return an int so that end of file
// stays distinct from every byte value.
int CsvReader::get()
{
    return m_in.sbumpc();
}

int CsvReader::peek()
{
    return m_in.sgetc();
}

int64_t CsvReader::fieldLine(size_t index) const
{
    // An index past the fields read, as for a field that a short record lacks, gives the line
    // where the record starts.
    return index < m_fieldLines.size() ? m_fieldLines[index] : m_recordLine;
}

CsvReader::Result CsvReader::fail(int64_t line, int64_t column, std::string message)
{
    m_errorLine = line;
    m_errorColumn = column;
    m_error = std::move(message);
    return Result::Error;
}

CsvReader::Result CsvReader::next(std::vector<std::string>& fields)
{
    fields.clear();
    m_fieldLines.clear();
    if (!m_started) {
        m_started = true;
        if (peek() == 0xEF) {
            const std::string bom = {'\xEF', '\xBB', '\xBF'};
            std::string start(3, '\0');
            const auto got = m_in.sgetn(start.data(), 3);
            if (start != bom || got != 3)
                return fail(1, 1, "the text does not start with a valid UTF-8 character");
        }
    }
    // Blank lines carry no record.
    while (peek() == '\r' || peek() == '\n') {
        // "\r\n", "\n" and a lone "\r" each count as one line, so "\r\n" has to be taken as a
        // pair.
        if (get() == '\r' && peek() == '\n')
            get();
        ++m_line;
    }
    if (peek() == std::char_traits<char>::eof())
        return Result::End;

    m_recordLine = m_line;
    std::string field;
    auto endField = [&]() {
        fields.push_back(std::move(field));
        field.clear();
    };
    while (true) {
        m_fieldLines.push_back(m_line);
        const int64_t column = static_cast<int64_t>(fields.size()) + 1;
        if (peek() == '"') {
            get();
            // An unclosed quote swallows the rest of the input, so the error points at the opening
            // quote and not at the last line.
            const int64_t quoteLine = m_line;
            while (true) {
                const int c = get();
                if (c == std::char_traits<char>::eof())
                    return fail(quoteLine, column, "the quoted field is never closed");
                if (c == '"') {
                    // A doubled quote stands for one quote character and the field goes on: "say
                    // ""hi""" inside quotes is read as say "hi".
                    if (peek() == '"') {
                        get();
                        field += '"';
                        continue;
                    }
                    break;
                }
                // Line breaks inside quotes are kept in the field but still counted. For "\r\n"
                // the count waits for the '\n', so the pair adds one line.
                if (c == '\n' || (c == '\r' && peek() != '\n'))
                    ++m_line;
                field += static_cast<char>(c);
            }
            const int after = peek();
            if (after != ',' && after != '\r' && after != '\n'
                && after != std::char_traits<char>::eof())
                return fail(m_line, column, "a quoted field goes on after its closing quote");
        } else {
            while (true) {
                const int c = peek();
                if (c == ',' || c == '\r' || c == '\n' || c == std::char_traits<char>::eof())
                    break;
                if (c == '"')
                    return fail(m_line, column, "a quote inside a field that is not quoted");
                field += static_cast<char>(get());
            }
        }
        // Checked once the field is complete, because a character's bytes arrive one at a time.
        // The error gives the line where the field starts.
        if (!isValidUtf8(field))
            return fail(m_fieldLines.back(), column, "the field is not valid UTF-8 text");
        endField();
        // Takes the character that ended the field. After a comma another field follows even at
        // end of file, so "a," gives two fields. At end of file the record is still returned, and
        // the next call returns End.
        const int c = get();
        if (c == ',')
            continue;
        if (c == '\r' && peek() == '\n')
            get();
        if (c == '\r' || c == '\n')
            ++m_line;
        return Result::Record;
    }
}

bool isValidUtf8(const std::string& text)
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
        // C0 and C1 are left out because they could only start overlong forms, which is why the
        // check after the loop covers just lengths 3 and 4.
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
        if (i + length > n)
            return false;
        // Each following byte must have the form 10xxxxxx and adds six bits. For E2 82 AC the
        // point goes from 0x2 to 0x82 to 0x20AC.
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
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
