// Drawing one line of a field's text with its selection and caret, and hit-testing it.
#include "host/qt/text_line.h"

#include "host/qt/classic_paint.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstdlib>

namespace host::qt {

namespace {

/// The QString index of a position counted in characters (code points).
int stringIndex(const QString& text, std::size_t position)
{
    int index = 0;
    // A character outside the basic plane takes two QChars, so each step moves by one or two: in
    // "a😀b" position 2 gives index 3. A position past the end stops at the text's size.
    for (std::size_t seen = 0; seen < position && index < text.size(); ++seen)
        index += text.at(index).isHighSurrogate() && index + 1 < text.size() ? 2 : 1;
    return index;
}

// The upper bound for caretAt and characterAt, in the same unit as the caret's positions;
// QString::size() would count a surrogate pair twice.
std::size_t characterCount(const QString& text)
{
    std::size_t count = 0;
    for (const QChar c : text) {
        if (!c.isLowSurrogate())
            ++count;
    }
    return count;
}

} // namespace

void TextLine::set(const QString& text, std::optional<host::ui::TextCaret> caret)
{
    m_text = text;
    m_caret = caret;
    // With a caret the old scroll stays, so that paint moves the line only as far as the caret
    // needs.
    if (!caret)
        m_scroll = 0;
}

// Measured from the start of the text, before scrolling. Painting and hit-testing both use it, so
// they agree as long as callers pass the metrics of the painter's font.
int TextLine::advanceTo(const QFontMetrics& metrics, std::size_t position) const
{
    return metrics.horizontalAdvance(m_text.left(stringIndex(m_text, position)));
}

void TextLine::paint(QPainter& painter, const QRect& area, const QPalette& palette)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(m_text);
    // One pixel more than the text: the caret after the last character shows too.
    const int room = std::max(1, area.width() - 1);
    // The scroll changes by the least that shows the caret. With a room of 100, a caret at 130
    // scrolls the line to 30; moved back to 20, it scrolls to 20.
    if (m_caret) {
        const int x = advanceTo(metrics, m_caret->position);
        if (x - m_scroll > room)
            m_scroll = x - room;
        if (x < m_scroll)
            m_scroll = x;
        // When text was deleted, this pulls the line back so that no needless gap stays on the
        // right; a text that fits gets 0.
        m_scroll = std::clamp(m_scroll, 0, std::max(0, width - room));
    }
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    const QRect line(area.left() - m_scroll, area.top(), width + room, area.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(line, flags, m_text);
    // The whole line is drawn again through a clip narrowed to the selection, so its glyphs fall
    // exactly on those of the first pass. The anchor may lie on either side of the caret.
    if (m_caret && m_caret->position != m_caret->anchor) {
        const auto [from, to] = std::minmax(m_caret->position, m_caret->anchor);
        const QRect selected(line.left() + advanceTo(metrics, from), area.top(),
            advanceTo(metrics, to) - advanceTo(metrics, from), area.height());
        painter.setClipRect(selected, Qt::IntersectClip);
        painter.fillRect(selected, palette.color(QPalette::Active, QPalette::Highlight));
        painter.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
        painter.drawText(line, flags, m_text);
    }
    // Drops the selection's clip, which could otherwise cut the caret off.
    painter.restore();
    if (m_caret) {
        const int x = line.left() + advanceTo(metrics, m_caret->position);
        const int half = metrics.ascent() / 2 + 2;
        const int middle = area.center().y();
        paintCaret(painter, std::min(x, area.right()), std::max(area.top(), middle - half),
            std::min(area.bottom(), middle + half));
    }
}

std::size_t TextLine::caretAt(const QFontMetrics& metrics, const QRect& area, int x) const
{
    const int wanted = x - area.left() + m_scroll;
    const std::size_t count = characterCount(m_text);
    std::size_t best = 0;
    for (std::size_t position = 1; position <= count; ++position) {
        // A tie keeps the earlier position: with edges at 0, 10 and 20, a click at 15 gives 1 and
        // one at 16 gives 2.
        if (std::abs(advanceTo(metrics, position) - wanted)
            < std::abs(advanceTo(metrics, best) - wanted))
            best = position;
    }
    return best;
}

std::size_t TextLine::characterAt(const QFontMetrics& metrics, const QRect& area, int x) const
{
    const int wanted = x - area.left() + m_scroll;
    const std::size_t count = characterCount(m_text);
    std::size_t under = 0;
    // A character reaches from its left edge up to the next one's. An empty text gives 0.
    while (under + 1 < count && advanceTo(metrics, under + 1) <= wanted)
        ++under;
    return under;
}

} // namespace host::qt
