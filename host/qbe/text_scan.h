// Small scanning helpers the QBE parsers share: places in a line, trimming, keywords
// matched without case at word boundaries.
#pragma once

#include "host/qbe/syntax.h"

#include <cstddef>
#include <string_view>

namespace host::qbe::scan {

/// One line of the text, without its line end.
struct Line {
    int number = 0;
    std::string_view text;

    /// The place of the byte at `offset` in this line.
    Pos at(std::size_t offset) const;

    // Places are asked for mostly left to right: counting on from the last one keeps a
    // long line linear.
    mutable std::size_t lastOffset = 0;
    mutable std::size_t lastColumn = 1;
};

/// A piece of a line: its text and where it starts in the line.
struct Span {
    std::string_view text;
    std::size_t offset = 0;
};

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}
Span trim(Span span);
bool isBlank(std::string_view text);

/// True when `text` starts with `word` (ASCII case ignored) and the word ends there: the
/// next character is no letter, digit or underscore.
bool startsWithWord(std::string_view text, std::string_view word);
/// The length of the UTF-8 sequence that starts with `lead` (1 for a malformed byte).
std::size_t sequenceLength(char lead);

/// The check mark a text starts with and the length of its keyword (0 when none).
CheckKind checkKeyword(std::string_view text, std::size_t& length);

} // namespace host::qbe::scan
