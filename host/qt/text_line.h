// One line of a field's text as the desktop draws it: the selection highlighted, the
// caret at its place, scrolled sideways to keep the caret in view; and the place in
// the text a mouse position stands for.
#pragma once

#include "host/ui/text_edit.h"

#include <QFontMetrics>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;
class QPalette;

namespace host::qt {

class TextLine {
public:
    /// Takes the text and, for a field with the focus, its caret. Without a caret the
    /// line shows from its start.
    void set(const QString& text, std::optional<host::ui::TextCaret> caret);
    const QString& text() const { return m_text; }

    /// Draws the line in `area`, scrolled so that the caret stands inside it.
    void paint(QPainter& painter, const QRect& area, const QPalette& palette);
    /// The caret position (0 before the first character) nearest to `x`, for a click.
    std::size_t caretAt(const QFontMetrics& metrics, const QRect& area, int x) const;
    /// The character under `x` (0-based, the last one past the end), for a double click.
    std::size_t characterAt(const QFontMetrics& metrics, const QRect& area, int x) const;
    /// How far the line is scrolled to the left, in pixels.
    int scroll() const { return m_scroll; }

private:
    int advanceTo(const QFontMetrics& metrics, std::size_t position) const;

    QString m_text;
    std::optional<host::ui::TextCaret> m_caret;
    int m_scroll = 0;
};

} // namespace host::qt
