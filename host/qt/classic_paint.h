// The look of form controls: sunken field panels, raised buttons and header cells,
// etched box frames, in the bevels of a classic desktop.
#pragma once

#include "host/ui/geometry.h"

#include <QColor>
#include <QRect>

#include <optional>

class QPainter;
class QPalette;
class QScrollBar;
class QWidget;

namespace host::qt {

inline QColor toQColor(const host::ui::Color& color)
{
    return QColor(color.red, color.green, color.blue);
}

/// The colour the handlers set, else `fallback`.
inline QColor colorOr(const std::optional<host::ui::Color>& color, const QColor& fallback)
{
    return color ? toQColor(*color) : fallback;
}

/// A sunken two-pixel bevel filled with `fill`; returns the inner rectangle.
QRect paintSunkenPanel(QPainter& painter, const QRect& rect, const QColor& fill);
/// A raised two-pixel bevel (pressed: sunken) filled with the button face.
QRect paintButtonBevel(QPainter& painter, const QRect& rect, const QPalette& palette, bool pressed);
/// An etched line around `rect` (a dark line with a light one inside it).
void paintEtchedFrame(QPainter& painter, const QRect& rect);
/// A scroll bar inside a control: a grey groove, its thumb a raised face that stands
/// out against it and against the white of the control beside it.
QScrollBar* makeControlScrollBar(QWidget* parent);
/// A caret at `x` between `top` and `bottom`.
void paintCaret(QPainter& painter, int x, int top, int bottom);

} // namespace host::qt
