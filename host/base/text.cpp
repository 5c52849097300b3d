// Case folding for names, UTF-8 lengths and decimal formatting.
#include "host/base/text.h"

#include <charconv>
#include <cmath>

namespace host {

// Helpers for text that follow fixed rules and no locale. The case functions change ASCII letters
// alone, so multi-byte UTF-8 characters pass through unchanged and lengths stay the same. The
// UTF-8 functions count and cut at the bytes that start a character, which isContinuation tells
// apart, and expect well-formed input. None of the functions keeps state between calls.
std::string toUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The caller passes a valid code point; surrogates and values above 0x10FFFF aren't refused.
void appendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        // U+00E9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // Folding never changes a length, so texts of different sizes can't match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

namespace {
bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
} // namespace

std::size_t utf8Length(std::string_view text)
{
    std::size_t n = 0;
    for (char c : text) {
        if (!isContinuation(c))
            ++n;
    }
    return n;
}

// Cuts where character number `count` + 1 starts, so no character is split: "aéb" with 2 gives the
// three bytes of "aé". A shorter text comes back whole.
std::string utf8Prefix(std::string_view text, std::size_t count)
{
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(text[i])) {
            if (seen == count)
                return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

std::string formatNumber(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buf[64];
    // Below 1e15 a whole value fits long long exactly and is written in full, 100000 rather than
    // 1e+05; negative zero becomes "0".
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        const auto whole = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        return {buf, whole.ptr};
    }
    // The fewest digits that read back as the value (to_chars finds them at once), laid
    // out as printf's %g lays out that many: with an exponent when it is below -4 or
    // not below the number of digits, else in fixed notation.
    const auto scientific
        = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(scientific.ptr - buf));
    const std::size_t e = text.find('e');
    int exponent = 0;
    // from_chars takes a minus sign but no plus, so a plus is skipped.
    const char* const exponentStart = text.data() + e + (text[e + 1] == '+' ? 2 : 1);
    std::from_chars(exponentStart, text.data() + text.size(), exponent);
    int digits = 0;
    for (char c : text.substr(0, e))
        digits += c >= '0' && c <= '9' ? 1 : 0;
    if (exponent < -4 || exponent >= digits)
        return std::string(text);
    // 1234.5 is "1.2345e+03": 5 digits and exponent 3 leave 5 - 1 - 3 = 1 decimal. The test above
    // keeps this count from going negative. This call overwrites `buf`, which `text` views, so
    // `text` can't be used afterwards.
    const auto fixed = std::to_chars(
        buf, buf + sizeof buf, value, std::chars_format::fixed, digits - 1 - exponent);
    return {buf, fixed.ptr};
}

} // namespace host
