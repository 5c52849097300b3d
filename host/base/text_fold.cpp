// UTF-8 decoding, the case fold table and American Soundex.
#include "host/base/text_fold.h"

#include "host/base/text.h"

#include <cstdint>

namespace host {

namespace {

constexpr char32_t Invalid = 0xFFFFFFFF;

/// Decodes the code point at `i` and advances past it; a malformed byte gives Invalid
/// and advances by one.
char32_t decode(std::string_view text, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++i;
        return Invalid;
    }
    if (i + length > text.size()) {
        ++i;
        return Invalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if ((byte & 0xC0) != 0x80) {
            ++i;
            return Invalid;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    i += length;
    return cp;
}

char32_t lowerCase(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 0x20;
    if (cp < 0xC0)
        return cp;
    if (cp <= 0xDE)
        return cp == 0xD7 ? cp : cp + 0x20; // U+00D7 is the multiplication sign
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A pairs upper and lower case, the upper one first, except
        // for a few letters without a partner.
        if (cp == 0x130 || cp == 0x131 || cp == 0x138 || cp == 0x149 || cp == 0x17F)
            return cp;
        if (cp == 0x178)
            return 0xFF;
        const bool oddUpper = (cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E);
        const bool isUpper = oddUpper ? (cp % 2 == 1) : (cp % 2 == 0);
        return isUpper ? cp + 1 : cp;
    }
    if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2)
        return cp + 0x20; // Greek capitals
    if (cp >= 0x410 && cp <= 0x42F)
        return cp + 0x20; // Cyrillic capitals
    if (cp >= 0x400 && cp <= 0x40F)
        return cp + 0x50;
    return cp;
}

/// The unaccented base letters of U+00C0 to U+017F, upper case; '.' for no letter.
constexpr std::string_view LatinBase =
    // U+00C0
    "AAAAAAACEEEEIIII"
    "DNOOOOO.OUUUUYTS"
    "AAAAAAACEEEEIIII"
    "DNOOOOO.OUUUUYTY"
    // U+0100
    "AAAAAACCCCCCCCDD"
    "DDEEEEEEEEEEGGGG"
    "GGGGHHHHIIIIIIII"
    "IIIIJJKKKLLLLLLL"
    "LLLNNNNNNNNNOOOO"
    "OOOORRRRRRSSSSSS"
    "SSTTTTTTUUUUUUUU"
    "UUUUWWYYYZZZZZZS";

} // namespace

char soundexBase(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return static_cast<char>(cp - 0x20);
    if (cp >= 'A' && cp <= 'Z')
        return static_cast<char>(cp);
    if (cp >= 0xC0 && cp <= 0x17F) {
        const char base = LatinBase[cp - 0xC0];
        return base == '.' ? 0 : base;
    }
    return 0;
}

char soundexDigit(char letter)
{
    switch (letter) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
        return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
        return '2';
    case 'D':
    case 'T':
        return '3';
    case 'L':
        return '4';
    case 'M':
    case 'N':
        return '5';
    case 'R':
        return '6';
    case 'H':
    case 'W':
        return 'h'; // does not part two equal codes
    default:
        return '0'; // vowels part them
    }
}

std::string foldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = decode(text, i);
        if (cp == Invalid)
            out += text[start];
        else if (cp < 0x80)
            out += static_cast<char>(lowerCase(cp));
        else
            appendUtf8(out, lowerCase(cp));
    }
    return out;
}

std::string soundex(std::string_view text)
{
    std::string code;
    char last = 0;
    for (std::size_t i = 0; i < text.size() && code.size() < 4;) {
        const char letter = soundexBase(decode(text, i));
        if (!letter)
            continue;
        const char digit = soundexDigit(letter);
        if (code.empty()) {
            code += letter;
            last = digit;
            continue;
        }
        if (digit == 'h')
            continue;
        if (digit != '0' && digit != last)
            code += digit;
        last = digit;
    }
    if (!code.empty())
        code.resize(4, '0');
    return code;
}

} // namespace host
