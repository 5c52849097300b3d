// Null markers and the conversion of an import's texts to stored values.
#include "host/data/import/import_values.h"

#include "host/base/text.h"
#include "host/data/values/field_value.h"

namespace host::data {

namespace {

// Every one starts with an N (ImportReading::isNull relies on it).
const char* const DefaultMarkers[] = {"NA", "N/A", "NULL"};

// Compares with the ASCII digits directly, so the locale plays no part and a byte of a longer
// UTF-8 character, negative where char is signed, is simply refused.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isTextType(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo || type == FieldType::FormattedMemo;
}

} // namespace

ImportReading::ImportReading(const ImportOptions& options)
    : markers(options.nullMarkers)
    , markersGiven(!options.nullMarkers.empty())
    , dateOrder(options.dateOrder)
    , decimalPoint(options.decimalPoint)
{
    // With no markers given the defaults stand in, and markersGiven stays false so that isNull and
    // isMarker apply the looser rules for defaults.
    if (!markersGiven)
        markers.assign(std::begin(DefaultMarkers), std::end(DefaultMarkers));
}

bool ImportReading::isMarker(std::string_view text) const
{
    for (const auto& marker : markers) {
        // Given markers must match exactly, case included; the defaults match in any case, so
        // "null" and "n/a" are blank too.
        if (markersGiven ? text == marker : equalsIgnoreCase(text, marker))
            return true;
    }
    return false;
}

std::optional<int32_t> readWholeNumber(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    // Ten digits are enough for any 32-bit value and keep the sum below far inside int64_t. "0"
    // passes, while "-0", "007" and a lone "-" do not.
    if (digits.empty() || digits.size() > 10
        || (digits[0] == '0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (negative)
        value = -value;
    // The range is checked after the sign is applied, so "-2147483648" is accepted and
    // "2147483648" is not.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

bool isPlainNumber(std::string_view text, char decimalPoint)
{
    // A whole number of more digits than a double keeps exactly (an account number) is a
    // code; a decimal or an exponent form of any length is a number, rounded to the
    // nearest double as every program that reads numbers rounds it.
    constexpr size_t MaxWholeDigits = 15;
    // Refusing a leading 'e' here also keeps the mantissa below from being empty when its first
    // character is read.
    if (text.empty() || !(isDigit(text[0]) || text[0] == '-' || text[0] == decimalPoint))
        return false;
    // An empty part is refused, which rules out "1e", "1e+" and "5.".
    auto allDigits = [](std::string_view part) {
        for (char c : part) {
            if (!isDigit(c))
                return false;
        }
        return !part.empty();
    };
    std::string_view mantissa = text;
    const size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
            exponent.remove_prefix(1);
        if (!allDigits(exponent))
            return false;
        mantissa = text.substr(0, e);
    }
    if (mantissa[0] == '-')
        mantissa.remove_prefix(1);
    const size_t point = mantissa.find(decimalPoint);
    // Without a decimal point, find gives npos and the whole mantissa is taken.
    const std::string_view whole = mantissa.substr(0, point);
    // No leading zeros: "0171" is a code.
    const bool wholeOk = allDigits(whole) && (whole.size() == 1 || whole[0] != '0');
    // Sixteen digits alone are a code, but the same digits followed by "e0" are a number.
    if (point == std::string_view::npos)
        return wholeOk && (e != std::string_view::npos || whole.size() <= MaxWholeDigits);
    // The whole part may be missing, the fraction may not: ".5" and "-.5" pass. A second point, as
    // in "1.2.3", fails as a non-digit in the fraction.
    return (whole.empty() || wholeOk) && allDigits(mantissa.substr(point + 1));
}

// The field is copied but the reading is kept by pointer for its markers, so it must outlive the
// converter. The date order comes from the argument, not from reading.dateOrder.
ValueConverter::ValueConverter(const FieldDef& field, DateOrder order, const ImportReading& reading)
    : m_field(field)
    , m_values(reading.values(order))
    , m_reading(&reading)
    , m_textField(isTextType(field.type))
{
}

std::optional<Value> ValueConverter::operator()(std::string_view text) const
{
    // Blanks are settled before the type is looked at. With the default markers, "NA" is blank in
    // a number field but stays text in an Alpha one.
    if (m_reading->isNull(text, m_textField))
        return Value();
    std::string iso;
    bool dateOnly = false;
    switch (m_field.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return Value(text);
    case FieldType::Long:
        // The quick path for plainly written numbers, already checked to fit 32 bits. Texts it
        // refuses, such as "007", fall through to the parsing shared with the other integer types.
        if (auto whole = readWholeNumber(text))
            return Value(static_cast<int64_t>(*whole));
        [[fallthrough]];
    case FieldType::Short:
    case FieldType::AutoIncrement:
        if (auto whole = parseInteger(text))
            return toStored(m_field, Value(*whole));
        if (auto number = readNumber(text, m_values.decimalPoint))
            return toStored(m_field, *number);
        return std::nullopt;
    case FieldType::Number:
    case FieldType::Money:
        if (auto number = readNumber(text, m_values.decimalPoint))
            return Value(number->number());
        return std::nullopt;
    case FieldType::Date:
        if (isIsoDate(text))
            return Value(text);
        // A timestamp is taken as a date when its time is midnight: "2024-03-05 00:00:00" gives
        // "2024-03-05", while one at 14:30 is refused rather than cut short.
        if (readTimestamp(text, iso, dateOnly, m_values) == DateParse::Ok
            && (dateOnly || iso.compare(10, 9, " 00:00:00") == 0))
            return Value(iso.substr(0, 10));
        return std::nullopt;
    case FieldType::Time:
        if (isIsoTime(text))
            return Value(text);
        if (readTime(text, iso) == DateParse::Ok)
            return Value(iso);
        return std::nullopt;
    case FieldType::Timestamp:
        if (isIsoTimestamp(text))
            return Value(text);
        // A date without a time is stored as midnight of that day.
        if (readTimestamp(text, iso, dateOnly, m_values) == DateParse::Ok)
            return Value(dateOnly ? iso + " 00:00:00" : iso);
        return std::nullopt;
    case FieldType::Logical:
        if (auto logical = readLogical(text))
            return Value(*logical ? 1 : 0);
        return std::nullopt;
    case FieldType::Binary:
        return Value::bytes(std::string(text));
    }
    // Reached when the field's type matches no case above, as each case returns or falls through
    // to one that does.
    return std::nullopt;
}

} // namespace host::data
