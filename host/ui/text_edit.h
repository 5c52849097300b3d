// Editing a field's text at a caret: the caret and the other end of the selection in
// characters (UTF-8 code points), moves by character, word and line end, and typing,
// erasing and pasting that replace the selection and stop at the field's width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host::ui {

/// Where the caret stands and where the selection it ends began; both count characters
/// from the start, and are equal when nothing is selected.
struct TextCaret {
    std::size_t position = 0;
    std::size_t anchor = 0;
    bool operator==(const TextCaret&) const = default;
};

class TextEdit {
public:
    /// Positions past the end of `text` stand at its end.
    TextEdit(std::string text, TextCaret caret);

    const std::string& text() const { return m_text; }
    TextCaret caret() const { return m_caret; }
    std::size_t length() const { return m_length; }
    bool hasSelection() const { return m_caret.position != m_caret.anchor; }
    std::string selectedText() const;

    /// Moves the caret; with `extend` the selection follows it, else it goes.
    void moveTo(std::size_t position, bool extend);
    /// One character left or right; without `extend` a selection collapses to its end
    /// on that side instead.
    void moveLeft(bool extend);
    void moveRight(bool extend);
    /// To the start of this word or the one before, or past the end of the next.
    void moveWordLeft(bool extend);
    void moveWordRight(bool extend);
    void selectAll();
    /// Selects the word (or the run of blanks or of punctuation) at `position`.
    void selectWordAt(std::size_t position);

    /// Replaces the selection by `typed`, cut at its first line break (a field holds one
    /// line) and, when `maxLength` is not 0, to what still fits in that many characters.
    /// False when the width left some of it out.
    bool insert(std::string_view typed, std::size_t maxLength);
    /// Removes the selection, else the character before (backward) or after the caret.
    void eraseBackward();
    void eraseForward();

private:
    void replace(std::size_t from, std::size_t to, std::string_view with);
    std::size_t byteOffset(std::size_t position) const;
    std::size_t selectionStart() const;
    std::size_t selectionEnd() const;

    std::string m_text;
    std::size_t m_length;
    TextCaret m_caret;
};

} // namespace host::ui
