// Field values: their kinds, comparisons and text.
#include "host/data/values/value.h"

#include "host/base/text.h"

namespace host::data {

// Holds one value as a kind tag plus the member which that kind uses: text and bytes share m_text,
// integers and logicals share m_integer, and decimals use m_number. The constructors set the tag
// from the argument's type. Logicals and bytes have named makers instead, since a bool given to a
// constructor would become an Integer and a string would become Text. The numeric getters return 0
// for kinds without a number, so kind tells a real zero from none.
Value::Value(std::string text)
    : m_kind(Kind::Text)
    , m_text(std::move(text))
{
}

Value::Value(std::string_view text)
    : Value(std::string(text))
{
}

Value::Value(const char* text)
    : Value(std::string(text ? text : ""))
{
}

Value::Value(int number)
    : Value(static_cast<int64_t>(number))
{
}

Value::Value(int64_t number)
    : m_kind(Kind::Integer)
    , m_integer(number)
{
}

Value::Value(double number)
    : m_kind(Kind::Number)
    , m_number(number)
{
}

Value Value::logical(bool value)
{
    Value v;
    v.m_kind = Kind::Logical;
    v.m_integer = value ? 1 : 0;
    return v;
}

Value Value::bytes(std::string data)
{
    Value v;
    v.m_kind = Kind::Bytes;
    v.m_text = std::move(data);
    return v;
}

bool Value::isBlank() const
{
    // Empty Bytes are not blank; only Text is tested for being empty.
    return m_kind == Kind::Blank || (m_kind == Kind::Text && m_text.empty());
}

int64_t Value::integer() const
{
    switch (m_kind) {
    case Kind::Integer:
    case Kind::Logical:
        return m_integer;
    case Kind::Number:
        // The cast cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
        return static_cast<int64_t>(m_number);
    default:
        return 0;
    }
}

double Value::number() const
{
    switch (m_kind) {
    case Kind::Integer:
    case Kind::Logical:
        return static_cast<double>(m_integer);
    case Kind::Number:
        return m_number;
    default:
        return 0;
    }
}

bool Value::logical() const
{
    return integer() != 0;
}

std::string Value::display() const
{
    switch (m_kind) {
    case Kind::Blank:
        return {};
    case Kind::Text:
    case Kind::Bytes:
        return m_text;
    case Kind::Integer:
        return std::to_string(m_integer);
    case Kind::Number:
        return formatNumber(m_number);
    case Kind::Logical:
        return m_integer ? "True" : "False";
    }
    return {};
}

bool operator==(const Value& a, const Value& b)
{
    // Settled before the kinds are compared, because a Blank and an empty Text differ in kind yet
    // count as equal.
    if (a.isBlank() || b.isBlank())
        return a.isBlank() && b.isBlank();
    auto numeric = [](const Value& v) {
        return v.m_kind == Value::Kind::Integer || v.m_kind == Value::Kind::Number;
    };
    if (numeric(a) && numeric(b)) {
        // Large integers can collide once converted to double, so two Integers compare directly; 3
        // and 3.0 compare as doubles.
        if (a.m_kind == Value::Kind::Integer && b.m_kind == Value::Kind::Integer)
            return a.m_integer == b.m_integer;
        return a.number() == b.number();
    }
    // A Logical is not numeric here, so True and the integer 1 are unequal.
    if (a.m_kind != b.m_kind)
        return false;
    if (a.m_kind == Value::Kind::Logical)
        return a.m_integer == b.m_integer;
    return a.m_text == b.m_text;
}

} // namespace host::data
