// The report font and its metrics at one twip a pixel.
#include "host/qt/report_measure.h"

#include <QPaintDevice>

#include <cmath>

namespace host::qt {

namespace {

constexpr int TwipsPerInch = 1440;

QImage twipDevice()
{
    QImage image(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(TwipsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

} // namespace

QFont reportFont(double points, bool bold, const QPaintDevice* device)
{
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Unhinted glyphs advance in proportion to the size on every device, so that text
    // measured for the layout takes the same room on the screen.
    font.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" stays two letters, so that the text of a PDF reads as the value.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return device ? QFont(font, device) : font;
}

QtTextMeasure::QtTextMeasure()
    : m_twips(twipDevice())
    , m_regular(reportFont(host::report::CellPoints, false, &m_twips), &m_twips)
    , m_bold(reportFont(host::report::CellPoints, true, &m_twips), &m_twips)
    , m_lineHeight(static_cast<int>(std::ceil(m_regular.lineSpacing())))
{
}

int QtTextMeasure::width(std::string_view text, bool bold) const
{
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return static_cast<int>(std::ceil((bold ? m_bold : m_regular).horizontalAdvance(string)));
}

} // namespace host::qt
