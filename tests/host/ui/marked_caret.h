// A text with its caret written in, as the editing tests state what they expect: "|"
// is the caret and "^" the other end of the selection when there is one ("ab^cd|" has
// "cd" selected).
#pragma once

#include "host/ui/text_edit.h"

#include <string>

inline std::string markedCaret(const std::string& text, host::ui::TextCaret caret)
{
    std::string out;
    std::size_t characters = 0;
    const auto marks = [&] {
        if (caret.anchor == characters && caret.anchor != caret.position)
            out += '^';
        if (caret.position == characters)
            out += '|';
    };
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            marks();
            ++characters;
        }
        out += c;
    }
    marks();
    return out;
}
