// Places in a line, trimming and keywords at word boundaries.
#include "host/qbe/text_scan.h"

#include "host/base/text.h"

namespace host::qbe::scan {

// An offset past the end gives the place just after the last character.
Pos Line::at(std::size_t offset) const
{
    if (offset > text.size())
        offset = text.size();
    // The kept count only runs forward, so an offset to the left of the last one starts again at
    // column 1.
    if (offset < lastOffset) {
        lastOffset = 0;
        lastColumn = 1;
    }
    // Only the stretch since the last place is counted: after offset 10, asking for 14 looks at
    // four bytes. The column counts characters, the offset bytes.
    lastColumn += utf8Length(text.substr(lastOffset, offset - lastOffset));
    lastOffset = offset;
    return Pos {number, static_cast<int>(lastColumn)};
}

Span trim(Span span)
{
    std::size_t begin = 0;
    std::size_t end = span.text.size();
    while (begin < end && isSpace(span.text[begin]))
        ++begin;
    while (end > begin && isSpace(span.text[end - 1]))
        --end;
    // The offset moves with the blanks cut from the front, so it still fits Line::at: "  ab " at
    // offset 5 becomes "ab" at offset 7.
    return Span {span.text.substr(begin, end - begin), span.offset + begin};
}

bool isBlank(std::string_view text)
{
    return trim(Span {text, 0}).text.empty();
}

namespace {

bool isWordChar(char c)
{
    // Bytes outside ASCII are no word characters, so a keyword followed directly by an accented
    // letter counts as ended.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

bool startsWithWord(std::string_view text, std::string_view word)
{
    if (text.size() < word.size() || !equalsIgnoreCase(text.substr(0, word.size()), word))
        return false;
    return text.size() == word.size() || !isWordChar(text[word.size()]);
}

// Reads the lead byte alone: 0xE2 gives 3 even when the text ends sooner, so a caller must check
// what is left.
std::size_t sequenceLength(char lead)
{
    const auto u = static_cast<unsigned char>(lead);
    if (u >= 0xF0 && u < 0xF8)
        return 4;
    if (u >= 0xE0)
        return u < 0xF0 ? 3 : 1;
    if (u >= 0xC0)
        return 2;
    return 1;
}

CheckKind checkKeyword(std::string_view text, std::size_t& length)
{
    // Longest first: "CheckPlus" also starts with "Check", but not at a word boundary.
    static constexpr struct {
        std::string_view word;
        CheckKind kind;
    } keywords[] = {{"checkdescending", CheckKind::CheckDescending},
        {"checkplus", CheckKind::CheckPlus}, {"check", CheckKind::Check}};
    for (const auto& keyword : keywords) {
        if (startsWithWord(text, keyword.word)) {
            length = keyword.word.size();
            return keyword.kind;
        }
    }
    length = 0;
    return CheckKind::None;
}

} // namespace host::qbe::scan
