// Typing the columns of another program's SQLite database: SQLite's rules for the
// affinity of a declared type, the types a declared type names beyond them, and the
// kinds of value each column holds.
#include "host/data/import/sqlite_types.h"

#include "host/base/text.h"
#include "host/data/import/csv_reader.h"

#include <algorithm>
#include <charconv>

namespace host::data {

namespace {

constexpr size_t MaxAlphaWidth = 255;
/// Whole numbers up to this size are numbers a double holds exactly.
constexpr int64_t ExactWhole = int64_t(1) << 53;

enum class Affinity { Integer, Text, Blob, Real, Numeric };

// SQLite's rules for the affinity of a declared type.
Affinity affinityOf(const std::string& declared)
{
    if (declared.find("INT") != std::string::npos)
        return Affinity::Integer;
    if (declared.find("CHAR") != std::string::npos || declared.find("CLOB") != std::string::npos
        || declared.find("TEXT") != std::string::npos)
        return Affinity::Text;
    if (declared.empty() || declared.find("BLOB") != std::string::npos)
        return Affinity::Blob;
    if (declared.find("REAL") != std::string::npos || declared.find("FLOA") != std::string::npos
        || declared.find("DOUB") != std::string::npos)
        return Affinity::Real;
    return Affinity::Numeric;
}

/// The type a declared type names beyond its affinity: BOOLEAN, DATE, DATETIME, TIME.
std::optional<FieldType> namedType(const std::string& declared)
{
    if (declared.find("BOOL") != std::string::npos)
        return FieldType::Logical;
    if (declared.find("DATETIME") != std::string::npos
        || declared.find("TIMESTAMP") != std::string::npos)
        return FieldType::Timestamp;
    if (declared.find("DATE") != std::string::npos)
        return FieldType::Date;
    if (declared.find("TIME") != std::string::npos)
        return FieldType::Time;
    return std::nullopt;
}

/// The n of "VARCHAR(n)", or 0.
int declaredLength(const std::string& declared)
{
    const size_t open = declared.find('(');
    if (open == std::string::npos)
        return 0;
    int length = 0;
    for (size_t i = open + 1; i < declared.size() && declared[i] >= '0' && declared[i] <= '9'; ++i)
        length = std::min(length * 10 + (declared[i] - '0'), 100000);
    return length;
}

bool isTextType(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::FormattedMemo;
}

bool isWholeType(FieldType type)
{
    return type == FieldType::Long || type == FieldType::Short || type == FieldType::AutoIncrement;
}

bool isNumberType(FieldType type)
{
    return isWholeType(type) || type == FieldType::Number || type == FieldType::Money;
}

/// Text as wide as `width` characters: A, or M past 255.
FieldDef textField(std::string name, size_t width)
{
    if (width > MaxAlphaWidth)
        return {std::move(name), FieldType::Memo};
    return {std::move(name), FieldType::Alpha, static_cast<int>(std::max<size_t>(width, 1))};
}

} // namespace

ValueScan::ValueScan(const ImportReading& reading)
    : m_text(reading, false)
    , m_reading(&reading)
{
}

void ValueScan::seeWholeNumbers(int64_t low, int64_t high, int64_t count)
{
    if (count <= 0)
        return;
    m_integers += count;
    m_low = std::min(m_low, low);
    m_high = std::max(m_high, high);
    for (int64_t end : {low, high}) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, end);
        m_width = std::max(m_width, static_cast<size_t>(written.ptr - digits));
    }
}

void ValueScan::see(const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Blank:
        return;
    case Value::Kind::Integer:
    case Value::Kind::Logical:
        seeWholeNumbers(value.integer(), value.integer(), 1);
        return;
    case Value::Kind::Number:
        ++m_reals;
        m_width = std::max(m_width, formatNumber(value.number()).size());
        return;
    case Value::Kind::Bytes:
        ++m_blobs;
        return;
    case Value::Kind::Text:
        break;
    }
    const std::string& text = value.text();
    const bool ascii = isAscii(text);
    // A null marker is text in a text column: it counts for the width.
    m_width = std::max(m_width, ascii ? text.size() : utf8Length(text));
    if (m_reading->isNull(text, false))
        ++m_markers;
    else
        ++m_texts;
    m_text.see(text, ascii);
}

bool ValueScan::keeps(const ColumnType& planned, const std::string& text)
{
    return m_text.keeps(planned, text, isAscii(text));
}

ColumnType ValueScan::type(const SourceColumn& column, std::string_view option) const
{
    ColumnType out;
    out.field.name = column.name;
    const Affinity affinity = affinityOf(column.declared);
    const auto named = namedType(column.declared);
    const auto asText = [&](std::string note) {
        const int length = declaredLength(column.declared);
        out.field = textField(column.name,
            std::max(m_width, length <= static_cast<int>(MaxAlphaWidth) ? size_t(length) : 0));
        out.note = std::move(note);
        return out;
    };
    // Blanks the null markers made, where a number or date took their place.
    const auto typed = [&](FieldType type) {
        out.field.type = type;
        if (m_markers > 0 && !m_reading->markersGiven)
            out.note = m_text.marker() + " as blank";
        return out;
    };
    if (m_blobs > 0)
        return typed(FieldType::Binary);
    const int64_t numbers = m_integers + m_reals;
    if (numbers + m_texts == 0) {
        // No values: the declared type alone.
        if (named)
            return typed(*named);
        if (affinity == Affinity::Integer)
            return typed(FieldType::Long);
        if (affinity == Affinity::Real || affinity == Affinity::Numeric)
            return typed(FieldType::Number);
        return asText({});
    }
    const bool exact = m_low >= -ExactWhole && m_high <= ExactWhole;
    const bool long32 = m_reals == 0 && m_low >= INT32_MIN && m_high <= INT32_MAX;
    if (m_texts == 0) {
        // Numbers only: I within 32 bits, N while a double holds them exactly.
        if (named == FieldType::Logical && m_reals == 0 && m_low >= 0 && m_high <= 1)
            return typed(FieldType::Logical);
        if (long32)
            return typed(FieldType::Long);
        if (m_reals > 0 || exact)
            return typed(FieldType::Number);
        return asText("text: its whole numbers have more digits than a number keeps exactly");
    }
    ColumnType guessed = m_text.type(column.name, option);
    const FieldType textType = guessed.field.type;
    if (numbers == 0) {
        if (named && textType == *named)
            return guessed;
        // Text in a text column stays text, unless it is dates, times or timestamps.
        if (isTextType(textType)
            || (affinity == Affinity::Text && textType != FieldType::Date
                && textType != FieldType::Timestamp && textType != FieldType::Time))
            return asText(affinity == Affinity::Text ? std::string() : guessed.note);
        return guessed;
    }
    // Numbers, and texts that may be numbers too.
    if (textType == FieldType::Long && long32)
        return typed(FieldType::Long);
    if ((textType == FieldType::Long || textType == FieldType::Number) && exact)
        return typed(FieldType::Number);
    return asText(m_text.textNote(option, numbers));
}

FieldDef commonType(const std::vector<JoinedField>& fields)
{
    const FieldDef& first = fields.front().type;
    bool allText = true, allNumbers = true, allWhole = true, same = true, memo = false;
    size_t textWidth = 0;
    for (const auto& field : fields) {
        const FieldType type = field.type.type;
        allText = allText && isTextType(type);
        allNumbers = allNumbers && isNumberType(type);
        allWhole = allWhole && isWholeType(type);
        same = same && type == first.type;
        memo = memo || type == FieldType::Memo || type == FieldType::FormattedMemo;
        textWidth = std::max(textWidth,
            type == FieldType::Alpha ? static_cast<size_t>(field.type.width) : field.width);
    }
    if (allNumbers && !same)
        return {first.name, allWhole ? FieldType::Long : FieldType::Number};
    if (same && !isTextType(first.type))
        return first;
    return memo ? FieldDef {first.name, FieldType::Memo} : textField(first.name, textWidth);
}

} // namespace host::data
