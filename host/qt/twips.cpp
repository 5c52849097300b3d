// Twips to pixels at the screen's dpi.
#include "host/qt/twips.h"

#include <QScreen>

#include <cmath>

namespace host::qt {

TwipScale TwipScale::forScreen(const QScreen* screen)
{
    return TwipScale(screen ? screen->logicalDotsPerInchY() : 96.0);
}

int TwipScale::px(int twips) const
{
    return static_cast<int>(std::lround(twips * m_dpi / 1440.0));
}

QRect TwipScale::rect(const host::ui::Rect& twips) const
{
    // Both corners are rounded, so neighbours that touch in twips touch in pixels.
    const int left = px(twips.x);
    const int top = px(twips.y);
    return QRect(left, top, px(twips.x + twips.width) - left, px(twips.y + twips.height) - top);
}

QSize TwipScale::size(int widthTwips, int heightTwips) const
{
    return QSize(px(widthTwips), px(heightTwips));
}

} // namespace host::qt
