// Values to and from the server's text protocol.
#include "host/data/server/server_values.h"

#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>

namespace host::data::server {

namespace {

// Type oids of pg_type, as the server reports a result column's type.
constexpr Oid BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23,
              Float4Oid = 700, Float8Oid = 701, NumericOid = 1700;

// Builds the hex form that bytea input reads: bytes 0A FF become \x0aff.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "\\x";
    for (char c : bytes) {
        // Unsigned first: where char is signed, a byte from 80 up would shift to a negative index
        // into the digits.
        const auto byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

} // namespace

std::optional<std::string> textOf(const Value& value)
{
    switch (value.kind()) {
    case Value::Kind::Blank:
        return std::nullopt;
    case Value::Kind::Text:
        // Text that counts as blank goes as NULL too, which the IS NULL conditions on key fields
        // rely on.
        if (value.isBlank())
            return std::nullopt;
        return value.text();
    case Value::Kind::Bytes:
        return hex(value.text());
    case Value::Kind::Integer:
    case Value::Kind::Logical:
        return std::to_string(value.integer());
    case Value::Kind::Number: {
        char buffer[32];
        // 17 significant digits bring a double back exactly: 0.1 goes as 0.10000000000000001. The
        // longest result, 24 characters, fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%.17g", value.number());
        return std::string(buffer);
    }
    }
    return std::nullopt;
}

Value valueOf(const PGresult* result, int row, int column)
{
    // Asked first, since libpq gives a NULL cell as an empty string, which would otherwise read as
    // 0 or as empty text.
    if (PQgetisnull(result, row, column))
        return {};
    const char* text = PQgetvalue(result, row, column);
    const auto length = static_cast<size_t>(PQgetlength(result, row, column));
    switch (PQftype(result, column)) {
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        return Value(static_cast<int64_t>(std::strtoll(text, nullptr, 10)));
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        // A numeric with more digits than a double holds is rounded here.
        return Value(std::strtod(text, nullptr));
    case BoolOid:
        return Value(static_cast<int64_t>(text[0] == 't' ? 1 : 0));
    case ByteaOid: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        // Copied by size, as the data may contain zero bytes; the buffer is libpq's and goes back
        // through PQfreemem.
        std::string data(reinterpret_cast<const char*>(bytes), size);
        PQfreemem(bytes);
        return Value::bytes(std::move(data));
    }
    default:
        return Value(std::string(text, length));
    }
}

void appendCopyField(std::string& line, const Value& value)
{
    const auto text = textOf(value);
    if (!text) {
        // Only NULL has a single backslash here: the text \N has its own doubled below, and so
        // does the \x that starts bytes.
        line += "\\N";
        return;
    }
    for (char c : *text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        // A raw tab would end the field, and a raw newline the row.
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

} // namespace host::data::server
