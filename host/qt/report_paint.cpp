// Boxes, rules and lines of text, each where the page puts it.
#include "host/qt/report_paint.h"

#include "host/qt/chart_render.h"
#include "host/qt/report_measure.h"

#include <QPainter>

#include <map>
#include <utility>

namespace host::qt {

namespace {

using host::report::Align;
using host::report::Box;

// Paints one page's content in layers: fills, then rules, then the chart, then the texts, so that
// later layers cover earlier ones. Positions and sizes come in twips from the painter's origin and
// are scaled by the caller's factor; the painter's state is put back at the end.
QColor toQColor(host::report::Rgb color)
{
    return QColor(color.red, color.green, color.blue);
}

} // namespace

void paintReportPage(QPainter& painter, const host::report::PageContent& page, double unitsPerTwip)
{
    const auto rect = [unitsPerTwip](const Box& box) {
        return QRectF(box.x * unitsPerTwip, box.y * unitsPerTwip, box.width * unitsPerTwip,
            box.height * unitsPerTwip);
    };
    painter.save();
    for (const auto& fill : page.fills)
        painter.fillRect(rect(fill.box), toQColor(fill.color));
    for (const auto& rule : page.rules) {
        painter.setPen(QPen(toQColor(rule.color), rule.thickness * unitsPerTwip));
        painter.drawLine(QPointF(rule.x1 * unitsPerTwip, rule.y1 * unitsPerTwip),
            QPointF(rule.x2 * unitsPerTwip, rule.y2 * unitsPerTwip));
    }
    if (page.chart)
        paintChart(painter, *page.chart, rect(page.chartBox));
    // One font for each final size and weight: 10 points at scale 0.5 shares the entry of plain 5
    // points.
    std::map<std::pair<double, bool>, QFont> fonts;
    // The rules leave their own colour in the pen, so it is reset before the texts.
    painter.setPen(Qt::black);
    for (const auto& text : page.texts) {
        const std::pair<double, bool> key {text.points * text.scale, text.bold};
        auto font = fonts.find(key);
        if (font == fonts.end())
            font = fonts.emplace(key, reportFont(key.first, key.second, painter.device())).first;
        painter.setFont(font->second);
        Qt::Alignment align = Qt::AlignVCenter;
        align |= text.align == Align::Right ? Qt::AlignRight
            : text.align == Align::Center   ? Qt::AlignHCenter
                                            : Qt::AlignLeft;
        const QRectF box = rect(text.box);
        const double line = text.lineHeight * unitsPerTwip;
        // Centres the lines as a block: two lines of 240 in a box of 600 start 60 below its top.
        // Three lines need 720 and start 60 above it, spilling equally at both ends.
        const double top
            = box.top() + (box.height() - line * static_cast<double>(text.lines.size())) / 2;
        for (std::size_t i = 0; i < text.lines.size(); ++i) {
            const QRectF area(box.left(), top + line * static_cast<double>(i), box.width(), line);
            // Text wider than its box runs past the edge instead of being wrapped or cut.
            painter.drawText(area, static_cast<int>(align) | Qt::TextSingleLine | Qt::TextDontClip,
                QString::fromStdString(text.lines[i]));
        }
    }
    painter.restore();
}

} // namespace host::qt
