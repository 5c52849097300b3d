// Converts form places in twips (1/1440 inch) to pixels: 15 twips a pixel at 96 dpi,
// scaled by the screen's logical dpi.
#pragma once

#include "host/ui/geometry.h"

#include <QRect>

class QScreen;

namespace host::qt {

class TwipScale {
public:
    explicit TwipScale(double logicalDpi = 96.0)
        : m_dpi(logicalDpi)
    {
    }
    /// The scale of `screen` (96 dpi when there is none).
    static TwipScale forScreen(const QScreen* screen);

    double dpi() const { return m_dpi; }
    int px(int twips) const;
    QRect rect(const host::ui::Rect& twips) const;
    QSize size(int widthTwips, int heightTwips) const;

private:
    double m_dpi;
};

} // namespace host::qt
