// The vector pictures that buttons carry.
#include "host/qt/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <initializer_list>

namespace host::qt {

using host::ui::Picture;

namespace {

const QColor ArrowBlue(0x1f, 0x3c, 0x88);
const QColor ArrowOutline(0x10, 0x20, 0x50);
const QColor CrossRed(0xd0, 0x1c, 0x1c);
const QColor BoltYellow(0xf6, 0xc3, 0x00);
const QColor BoltOutline(0x7a, 0x52, 0x00);

/// Shapes are given in a unit square; `mirror` flips them left to right.
QPolygonF polygon(std::initializer_list<QPointF> points, bool mirror = false)
{
    QPolygonF out;
    // Mirroring turns x into 1 - x and keeps y, so a tip at (0.88, 0.50) moves to (0.12, 0.50).
    for (QPointF p : points)
        out << QPointF(mirror ? 1.0 - p.x() : p.x(), p.y());
    return out;
}

void fill(QPainter& p, const QPolygonF& shape, const QColor& color, const QColor& outline,
    double outlineWidth)
{
    // The width is in the painter's current units. Under paintPicture()'s scaling that is a
    // fraction of the picture's side, not pixels.
    QPen pen(outline, outlineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(color);
    p.drawPolygon(shape);
}

void singleArrow(QPainter& p, bool left, double line)
{
    // The points describe an arrow to the right, starting at the shaft's upper left corner; the
    // left arrow is the same shape mirrored.
    fill(p,
        polygon({{0.12, 0.40}, {0.52, 0.40}, {0.52, 0.20}, {0.88, 0.50}, {0.52, 0.80}, {0.52, 0.60},
                    {0.12, 0.60}},
            left),
        ArrowBlue, ArrowOutline, line);
}

void doubleArrow(QPainter& p, bool left, double line)
{
    // Each head is mirrored on its own within the unit square. This one spans x from 0.10 to 0.48
    // and lands on 0.52 to 0.90, so the pair trades sides and keeps its gap.
    fill(p, polygon({{0.10, 0.22}, {0.48, 0.50}, {0.10, 0.78}}, left), ArrowBlue, ArrowOutline,
        line);
    fill(p, polygon({{0.50, 0.22}, {0.88, 0.50}, {0.50, 0.78}}, left), ArrowBlue, ArrowOutline,
        line);
}

void triangle(QPainter& p, bool up, double line)
{
    // polygon() mirrors left to right only, so the downward shape is written out: its y values are
    // 1 minus those of the upward one.
    QPolygonF shape = up ? polygon({{0.14, 0.74}, {0.50, 0.24}, {0.86, 0.74}})
                         : polygon({{0.14, 0.26}, {0.50, 0.76}, {0.86, 0.26}});
    fill(p, shape, QColor(0x20, 0x20, 0x20), Qt::black, line);
}

void redCross(QPainter& p)
{
    // The stroke is 0.17 of the side, about 5 pixels in a 32-pixel picture, so it grows with the
    // picture instead of taking a line width. The round caps reach 0.085 past the end points.
    QPen pen(CrossRed, 0.17, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(0.24, 0.24), QPointF(0.76, 0.76));
    p.drawLine(QPointF(0.76, 0.24), QPointF(0.24, 0.76));
}

void lightning(QPainter& p, double line)
{
    fill(p,
        polygon({{0.60, 0.04}, {0.22, 0.56}, {0.46, 0.56}, {0.36, 0.96}, {0.80, 0.40}, {0.54, 0.40},
            {0.68, 0.04}}),
        BoltYellow, BoltOutline, line);
}

void questionMark(QPainter& p)
{
    QPainterPath hook;
    hook.moveTo(0.32, 0.34);
    // The arc runs on a circle around (0.50, 0.30) with radius 0.18. It starts at the left (180
    // degrees) and a negative sweep goes clockwise: over the top, down the right side, ending at
    // -70 degrees, near (0.56, 0.47). From there the line leads to the stem's foot.
    hook.arcTo(QRectF(0.32, 0.12, 0.36, 0.36), 180.0, -250.0);
    hook.lineTo(0.50, 0.60);
    QPen pen(ArrowBlue, 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // With a brush set, drawPath() would fill the open hook as if it were closed.
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    // The dot is drawn without a pen; the hook's wide stroke would nearly double its size.
    p.setPen(Qt::NoPen);
    p.setBrush(ArrowBlue);
    p.drawEllipse(QPointF(0.50, 0.82), 0.075, 0.075);
}

} // namespace

void paintPicture(QPainter& painter, const QRectF& area, Picture picture)
{
    // An empty area must stop here: a side of 0 would make the scale unusable and divide by zero
    // in the line width.
    if (picture == Picture::None || area.isEmpty())
        return;
    const double side = std::min(area.width(), area.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The move comes before the scaling, or it would be multiplied by `side`. In an area of 100 by
    // 40 at the origin, `side` is 40 and the unit square starts at (30, 0).
    painter.translate(area.center().x() - side / 2, area.center().y() - side / 2);
    painter.scale(side, side);
    // With a side of 40 this is 0.025, which the scaling turns back into 1.
    const double line = 1.0 / side; // one pixel in unit coordinates
    switch (picture) {
    case Picture::None:
        break;
    case Picture::DoubleArrowRight:
        doubleArrow(painter, false, line);
        break;
    case Picture::ArrowRight:
        singleArrow(painter, false, line);
        break;
    case Picture::ArrowLeft:
        singleArrow(painter, true, line);
        break;
    case Picture::DoubleArrowLeft:
        doubleArrow(painter, true, line);
        break;
    case Picture::TriangleUp:
        triangle(painter, true, line);
        break;
    case Picture::TriangleDown:
        triangle(painter, false, line);
        break;
    case Picture::RedCross:
        redCross(painter);
        break;
    case Picture::Lightning:
        lightning(painter, line);
        break;
    case Picture::QuestionMark:
        questionMark(painter);
        break;
    }
    // Gives the caller back its pen, brush, transform and render hints.
    painter.restore();
}

} // namespace host::qt
