// Painting the bevels, panels and frames of form controls.
#include "host/qt/classic_paint.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace host::qt {

namespace {
// The greys of the bevels. A raised edge has the light ones at the top and left and the dark ones
// at the bottom and right; a sunken edge swaps them.
const QColor Shadow(128, 128, 128);
const QColor DarkShadow(64, 64, 64);
const QColor Light(255, 255, 255);
const QColor Midlight(223, 223, 223);

// Draws one ring, a pixel wide, just inside the rectangle. The top and left lines stop a pixel
// short, so the bottom-left and top-right corners take the second colour. It leaves its pen set;
// callers save and restore the painter.
void bevel(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.bottom() - 1, r.left(), r.top());
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.bottom(), r.right(), r.top());
}
} // namespace

namespace {

/// The application's style, with a scroll bar's thumb drawn as a raised grey face: the
/// style's own thumb is near white, lost against a white list.
class ControlScrollBarStyle final : public QProxyStyle {
public:
    // A proxy style owns its base, so it gets a fresh instance of the same name instead of the
    // application's own style object.
    ControlScrollBarStyle()
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    {
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
        QPainter* painter, const QWidget* widget) const override
    {
        // The base style paints the whole control first; the thumb is then painted over its own.
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ScrollBar)
            return;
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // A disabled bar keeps the base style's look.
        if (!thumb.isValid() || !(option->state & State_Enabled))
            return;
        painter->save();
        // The face leaves out two pixels on each side, which the two rings below cover.
        painter->fillRect(thumb.adjusted(2, 2, -2, -2), Thumb);
        bevel(*painter, thumb, Midlight, DarkShadow);
        bevel(*painter, thumb.adjusted(1, 1, -1, -1), Light, Shadow);
        painter->restore();
    }

private:
    static inline const QColor Thumb {192, 192, 192};
};

} // namespace

QScrollBar* makeControlScrollBar(QWidget* parent)
{
    // The bars share one style, since setStyle() takes no ownership. The application object owns
    // it, and the guarded pointer turns null when it is destroyed, so a later call makes a new
    // one.
    static QPointer<ControlScrollBarStyle> style;
    if (!style) {
        style = new ControlScrollBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    auto* bar = new QScrollBar(Qt::Vertical, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setStyle(style);
    // Starts hidden; the control that asked for the bar decides when to show it.
    bar->hide();
    return bar;
}

// Returns the area left for contents: a panel of 100 by 20 gives 96 by 16, two pixels in from each
// side.
QRect paintSunkenPanel(QPainter& painter, const QRect& rect, const QColor& fill)
{
    // Two rings need two pixels on each side. Anything smaller is filled flat and returned whole.
    if (rect.width() < 4 || rect.height() < 4) {
        painter.fillRect(rect, fill);
        return rect;
    }
    painter.save();
    painter.fillRect(rect.adjusted(2, 2, -2, -2), fill);
    bevel(painter, rect, Shadow, Light);
    bevel(painter, rect.adjusted(1, 1, -1, -1), DarkShadow, Midlight);
    painter.restore();
    return rect.adjusted(2, 2, -2, -2);
}

// The returned area is the same whether pressed or not; a caller that wants the contents to move
// with the push shifts them itself.
QRect paintButtonBevel(QPainter& painter, const QRect& rect, const QPalette& palette, bool pressed)
{
    painter.save();
    painter.fillRect(rect, palette.color(QPalette::Button));
    if (pressed) {
        bevel(painter, rect, DarkShadow, Light);
        bevel(painter, rect.adjusted(1, 1, -1, -1), Shadow, Midlight);
    } else {
        bevel(painter, rect, Light, DarkShadow);
        bevel(painter, rect.adjusted(1, 1, -1, -1), Midlight, Shadow);
    }
    painter.restore();
    return rect.adjusted(2, 2, -2, -2);
}

// drawRect() with a thin pen reaches one pixel past the rectangle's width and height. In a 10 by
// 10 frame the dark outline covers pixels 0 to 8 and the light one 1 to 9, so both stay inside. No
// brush is set, so the fill beneath survives.
void paintEtchedFrame(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Shadow);
    painter.drawRect(rect.adjusted(0, 0, -2, -2));
    painter.setPen(Light);
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.restore();
}

void paintCaret(QPainter& painter, int x, int top, int bottom)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(x, top, x, bottom);
    painter.restore();
}

} // namespace host::qt
