// Editing a field's text at a caret: moves, selection, typing, erasing and pasting.
#include "host/ui/text_edit.h"

#include "host/base/text.h"

#include <algorithm>

namespace host::ui {

namespace {

// Caret positions count characters while the text is stored as UTF-8 bytes, so an edit or a look
// at a character first converts through utf8Prefix. Single steps and word moves work out a target
// and leave the clamping and the selection to moveTo(). Typing and erasing end in replace(), which
// changes the text, recounts its length and collapses the caret behind the new text, so the three
// stay in step.
enum class CharClass { Word, Blank, Punctuation };

/// Letters, digits, the underscore and every character past ASCII make words.
CharClass classOf(unsigned char lead)
{
    if (lead >= 0x80 || lead == '_' || (lead >= '0' && lead <= '9') || (lead >= 'A' && lead <= 'Z')
        || (lead >= 'a' && lead <= 'z'))
        return CharClass::Word;
    if (lead == ' ' || lead == '\t')
        return CharClass::Blank;
    return CharClass::Punctuation;
}

/// The class of the character at `position` (0-based, in characters).
CharClass classAt(const std::string& text, std::size_t position)
{
    // The byte size of the text before a character is the index of its first byte: in "aéb",
    // position 2 gives byte 3, the "b". The position must be below the text's length in
    // characters.
    return classOf(static_cast<unsigned char>(text[utf8Prefix(text, position).size()]));
}

} // namespace

// The length is counted from m_text and the caret is clamped to that length, so the members must
// stay declared in this order.
TextEdit::TextEdit(std::string text, TextCaret caret)
    : m_text(std::move(text))
    , m_length(utf8Length(m_text))
    , m_caret {std::min(caret.position, m_length), std::min(caret.anchor, m_length)}
{
}

std::size_t TextEdit::byteOffset(std::size_t position) const
{
    return utf8Prefix(m_text, position).size();
}

std::size_t TextEdit::selectionStart() const
{
    return std::min(m_caret.position, m_caret.anchor);
}

std::size_t TextEdit::selectionEnd() const
{
    return std::max(m_caret.position, m_caret.anchor);
}

std::string TextEdit::selectedText() const
{
    const std::size_t from = byteOffset(selectionStart());
    return m_text.substr(from, byteOffset(selectionEnd()) - from);
}

void TextEdit::moveTo(std::size_t position, bool extend)
{
    m_caret.position = std::min(position, m_length);
    if (!extend)
        m_caret.anchor = m_caret.position;
}

void TextEdit::moveLeft(bool extend)
{
    if (!extend && hasSelection())
        return moveTo(selectionStart(), false);
    // The test for 0 keeps the unsigned position from wrapping round; moveRight() needs none, as
    // moveTo() clamps at the end.
    moveTo(m_caret.position > 0 ? m_caret.position - 1 : 0, extend);
}

void TextEdit::moveRight(bool extend)
{
    if (!extend && hasSelection())
        return moveTo(selectionEnd(), false);
    moveTo(m_caret.position + 1, extend);
}

void TextEdit::moveWordLeft(bool extend)
{
    std::size_t at = m_caret.position;
    // Blanks before the caret are skipped first, then one run of a single class: in "foo bar"
    // followed by two blanks, the caret goes from 9 to 7 and then to 4.
    while (at > 0 && classAt(m_text, at - 1) == CharClass::Blank)
        --at;
    if (at > 0) {
        const CharClass run = classAt(m_text, at - 1);
        while (at > 0 && classAt(m_text, at - 1) == run)
            --at;
    }
    moveTo(at, extend);
}

void TextEdit::moveWordRight(bool extend)
{
    std::size_t at = m_caret.position;
    // The run under the caret is passed first, then the blanks after it: in "foo, bar" the caret
    // goes from 0 to 3, then past the comma and the blank to 5.
    if (at < m_length) {
        const CharClass run = classAt(m_text, at);
        while (at < m_length && classAt(m_text, at) == run)
            ++at;
    }
    while (at < m_length && classAt(m_text, at) == CharClass::Blank)
        ++at;
    moveTo(at, extend);
}

void TextEdit::selectAll()
{
    m_caret = {m_length, 0};
}

void TextEdit::selectWordAt(std::size_t position)
{
    if (m_length == 0)
        return moveTo(0, false);
    // A click past the last character takes the word it ends.
    const std::size_t at = std::min(position, m_length - 1);
    const CharClass run = classAt(m_text, at);
    std::size_t from = at;
    while (from > 0 && classAt(m_text, from - 1) == run)
        --from;
    std::size_t to = at + 1;
    while (to < m_length && classAt(m_text, to) == run)
        ++to;
    // The caret takes the end of the run and the anchor its start, so a later extending move
    // shifts the right edge.
    m_caret = {to, from};
}

void TextEdit::replace(std::size_t from, std::size_t to, std::string_view with)
{
    const std::size_t begin = byteOffset(from);
    m_text.replace(begin, byteOffset(to) - begin, with);
    m_length = utf8Length(m_text);
    // The inserted text is read again after m_text has changed, so it must not be a view into
    // m_text.
    const std::size_t after = from + utf8Length(with);
    m_caret = {after, after};
}

bool TextEdit::insert(std::string_view typed, std::size_t maxLength)
{
    bool whole = true;
    // Text dropped after a line break does not turn the result false; only the width limit does.
    if (const auto lineBreak = typed.find_first_of("\r\n"); lineBreak != std::string_view::npos)
        typed = typed.substr(0, lineBreak);
    // The selection is about to go, so its characters count as free: with length 9, 3 selected and
    // a limit of 10, 6 are kept and 4 fit.
    const std::size_t kept = m_length - (selectionEnd() - selectionStart());
    std::string fitting(typed);
    if (maxLength != 0) {
        // Text already over the limit leaves room for 0 instead of an underflow; the selection is
        // still removed.
        const std::size_t room = maxLength > kept ? maxLength - kept : 0;
        if (utf8Length(fitting) > room) {
            fitting = utf8Prefix(fitting, room);
            whole = false;
        }
    }
    replace(selectionStart(), selectionEnd(), fitting);
    return whole;
}

void TextEdit::eraseBackward()
{
    if (hasSelection())
        return replace(selectionStart(), selectionEnd(), {});
    if (m_caret.position > 0)
        replace(m_caret.position - 1, m_caret.position, {});
}

void TextEdit::eraseForward()
{
    if (hasSelection())
        return replace(selectionStart(), selectionEnd(), {});
    if (m_caret.position < m_length)
        replace(m_caret.position, m_caret.position + 1, {});
}

} // namespace host::ui
