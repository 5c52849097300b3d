// Checks and converts field values for storage, and orders stored values as SQLite does.
#include "host/data/values/field_value.h"

#include "host/base/text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace host::data {

namespace {

// Converts a value into the form its field type is stored in, reads stored values back, and orders
// them. toStored picks a rule by field type: text types go through textOf, integer types through
// integerIn with the type's range, and dates and times through the ISO checks, which build on
// digits. A value that does not fit gives nullopt, while a blank one gives a blank Value. toStored
// does not look at an Alpha field's width, so fitsWidth has to be run on its result. fromStored is
// the way back, and compareStored expects values in stored form.
bool digits(std::string_view text, size_t at, size_t count, int& out)
{
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        // The bounds test comes first, so a range reaching past the end fails instead of reading
        // beyond the text.
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::optional<Value> integerIn(const Value& value, int64_t low, int64_t high)
{
    std::optional<int64_t> number;
    switch (value.kind()) {
    case Value::Kind::Integer:
        number = value.integer();
        break;
    case Value::Kind::Number:
        // Casting a double outside the int64_t range is undefined, so infinities, NaN and
        // magnitudes from 9.2e18 up, just under 2^63, are dropped before the cast.
        if (std::isfinite(value.number()) && value.number() == std::floor(value.number())
            && std::fabs(value.number()) < 9.2e18)
            number = static_cast<int64_t>(value.number());
        break;
    case Value::Kind::Text:
        number = parseInteger(value.text());
        break;
    default:
        break;
    }
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return Value(*number);
}

// Numbers and logicals take the text that display gives, so an Alpha field stores the integer 12
// as "12". Bytes give nullopt.
std::optional<Value> textOf(const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Text:
    case Value::Kind::Integer:
    case Value::Kind::Number:
    case Value::Kind::Logical:
        return Value(value.display());
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<int64_t> parseInteger(std::string_view text)
{
    // from_chars takes a minus sign but no plus, so a leading plus is dropped first.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    int64_t out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return out;
}

std::optional<double> parseNumber(std::string_view text)
{
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out,
        std::chars_format::fixed | std::chars_format::scientific);
    // Comparing end with the end of the text refuses leftovers, as in "12abc". from_chars can also
    // read "inf" and "nan", which isfinite refuses.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()
        || !std::isfinite(out))
        return std::nullopt;
    return out;
}

bool isIsoDate(std::string_view text)
{
    int year = 0, month = 0, day = 0;
    // The length is checked first, so the fixed positions read after it exist.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, year)
        || !digits(text, 5, 2, month) || !digits(text, 8, 2, day))
        return false;
    static constexpr int DaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1)
        return false;
    // 2024-02-29 passes because February gains a day in leap years; 2023-02-29 does not.
    const int last = DaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
    return day <= last;
}

bool isIsoTime(std::string_view text)
{
    int hour = 0, minute = 0, second = 0;
    return text.size() == 8 && text[2] == ':' && text[5] == ':' && digits(text, 0, 2, hour)
        && digits(text, 3, 2, minute) && digits(text, 6, 2, second) && hour < 24 && minute < 60
        && second < 60;
}

bool isIsoTimestamp(std::string_view text)
{
    return text.size() == 19 && text[10] == ' ' && isIsoDate(text.substr(0, 10))
        && isIsoTime(text.substr(11));
}

std::optional<Value> toStored(const FieldDef& field, const Value& value)
{
    // Handled before the switch so that an empty text becomes a plain blank for every type instead
    // of failing as a number or a date.
    if (value.isBlank())
        return Value();
    switch (field.type) {
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        return textOf(value);
    case FieldType::Number:
    case FieldType::Money:
        if (value.kind() == Value::Kind::Integer || value.kind() == Value::Kind::Number)
            return Value(value.number());
        if (value.kind() == Value::Kind::Text) {
            if (auto number = parseNumber(value.text()))
                return Value(*number);
        }
        return std::nullopt;
    case FieldType::Short:
        return integerIn(value, -32768, 32767);
    case FieldType::Long:
    case FieldType::AutoIncrement:
        return integerIn(value, INT32_MIN, INT32_MAX);
    case FieldType::Date:
        if (value.kind() != Value::Kind::Text)
            return std::nullopt;
        if (isIsoDate(value.text()))
            return value;
        // A timestamp at midnight is that date.
        if (isIsoTimestamp(value.text()) && value.text().substr(10) == " 00:00:00")
            return Value(value.text().substr(0, 10));
        return std::nullopt;
    case FieldType::Time:
        if (value.kind() == Value::Kind::Text && isIsoTime(value.text()))
            return value;
        return std::nullopt;
    case FieldType::Timestamp:
        if (value.kind() != Value::Kind::Text)
            return std::nullopt;
        if (isIsoTimestamp(value.text()))
            return value;
        // The form with a 'T' is rewritten with a blank, so "2021-01-05T10:20:30" is stored as
        // "2021-01-05 10:20:30". Keeping one form lets a byte by byte comparison follow time
        // order.
        if (value.text().size() == 19 && value.text()[10] == 'T') {
            std::string text = value.text();
            text[10] = ' ';
            if (isIsoTimestamp(text))
                return Value(text);
        }
        // A bare date is stored as its midnight, the counterpart of the Date case above.
        if (isIsoDate(value.text()))
            return Value(value.text() + " 00:00:00");
        return std::nullopt;
    case FieldType::Logical:
        // Logicals are stored as the Integer 1 or 0, which fromStored turns back into a Logical.
        // Integers other than these two are refused.
        if (value.kind() == Value::Kind::Logical)
            return Value(value.integer());
        if (value.kind() == Value::Kind::Integer && (value.integer() == 0 || value.integer() == 1))
            return Value(value.integer());
        if (value.kind() == Value::Kind::Text) {
            if (equalsIgnoreCase(value.text(), "True"))
                return Value(1);
            if (equalsIgnoreCase(value.text(), "False"))
                return Value(0);
        }
        return std::nullopt;
    case FieldType::Binary:
        if (value.kind() == Value::Kind::Bytes)
            return value;
        if (value.kind() == Value::Kind::Text)
            return Value::bytes(value.text());
        return std::nullopt;
    }
    return std::nullopt;
}

Value fromStored(const FieldDef& field, Value stored)
{
    if (stored.isBlank())
        return Value();
    switch (field.type) {
    case FieldType::Logical:
        return Value::logical(stored.integer() != 0);
    case FieldType::Number:
    case FieldType::Money:
        // An Integer is widened here, so a reader of an N or $ field gets 5 as the Number 5.0.
        if (stored.kind() == Value::Kind::Integer)
            return Value(stored.number());
        return stored;
    case FieldType::Binary:
        if (stored.kind() == Value::Kind::Text)
            return Value::bytes(stored.text());
        return stored;
    default:
        return stored;
    }
}

bool fitsWidth(const FieldDef& field, const Value& stored)
{
    if (field.type != FieldType::Alpha || stored.kind() != Value::Kind::Text)
        return true;
    // An A3 field takes three accented letters even though they need more than three bytes in
    // UTF-8.
    return utf8Length(stored.text()) <= static_cast<size_t>(field.width);
}

int compareStored(const Value& a, const Value& b)
{
    // Ranks settle the order between kinds before contents are looked at. An empty text ranks as
    // blank, but empty Bytes stay in rank 3.
    auto rank = [](const Value& v) {
        switch (v.kind()) {
        case Value::Kind::Blank:
            return 0;
        case Value::Kind::Integer:
        case Value::Kind::Number:
        case Value::Kind::Logical:
            return 1;
        case Value::Kind::Text:
            return v.isBlank() ? 0 : 2;
        case Value::Kind::Bytes:
            return 3;
        }
        return 0;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 0)
        return 0;
    if (ra == 1) {
        // Two integers are compared as int64_t because a double cannot tell all neighbours above
        // 2^53 apart. The double comparison serves pairs with at least one Number.
        if (a.kind() != Value::Kind::Number && b.kind() != Value::Kind::Number)
            return a.integer() < b.integer() ? -1 : (a.integer() > b.integer() ? 1 : 0);
        const double x = a.number(), y = b.number();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const std::string& x = a.text();
    const std::string& y = b.text();
    // memcmp compares bytes as unsigned values, here over the shorter length only. When that part
    // is equal the shorter text comes first: "ab" before "abc".
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

} // namespace host::data
