// The report's fonts, and the measure that lays report columns out with them: text
// widths in twips, taken at a resolution of one twip a pixel so that the screen, the
// printer and the PDF file get the same layout.
#pragma once

#include "host/report/text_measure.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

class QPaintDevice;

namespace host::qt {

/// The report's font at `points`, for painting on `device` (null: at one twip a pixel).
QFont reportFont(double points, bool bold, const QPaintDevice* device);

class QtTextMeasure final : public host::report::TextMeasure {
public:
    QtTextMeasure();
    int width(std::string_view text, bool bold) const override;
    int lineHeight() const override { return m_lineHeight; }

private:
    QImage m_twips; // a device of 1440 dots an inch
    QFontMetricsF m_regular;
    QFontMetricsF m_bold;
    int m_lineHeight;
};

} // namespace host::qt
