// Cascade in z-order from the corner; Tile by Qt's grid, then grown to the forms' sizes.
#include "host/qt/window_arrangement.h"

#include "host/qt/form_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

namespace host::qt {

namespace {

// Hidden and minimized windows are left out, so the loops below neither move nor resize them.
QList<QMdiSubWindow*> shownWindows(const QMdiArea& area, QMdiArea::WindowOrder order)
{
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : area.subWindowList(order)) {
        if (window->isVisible() && !window->isMinimized())
            shown.append(window);
    }
    return shown;
}

} // namespace

QSize WindowArrangement::leastSize(const QMdiSubWindow& window)
{
    if (const auto* form = dynamic_cast<const FormWindow*>(&window))
        return form->formSize();
    // An invalid size: expandedTo leaves the other size as it is, and tile skips it as empty.
    return {};
}

void WindowArrangement::cascade()
{
    // This order runs from the bottom window to the top one, so raising each in turn keeps their
    // stacking.
    const QList<QMdiSubWindow*> windows = shownWindows(m_area, QMdiArea::StackingOrder);
    QPoint at(0, 0);
    for (QMdiSubWindow* window : windows) {
        // Must come before size() is read, or the maximized size would be taken over.
        if (window->isMaximized())
            window->showNormal();
        QSize size = m_sizesBeforeTile.value(window, window->size());
        size = size.expandedTo(leastSize(*window));
        window->setGeometry(QRect(at, size));
        window->raise();
        const int step
            = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 4;
        at += QPoint(step, step);
    }
    // The old sizes are given back; the next Tile records new ones.
    m_sizesBeforeTile.clear();
    if (QMdiSubWindow* active = m_area.activeSubWindow())
        active->raise();
}

void WindowArrangement::tile()
{
    for (QMdiSubWindow* window : shownWindows(m_area, QMdiArea::CreationOrder)) {
        // A second Tile in a row would record the tiled size, so the first record stands until
        // Cascade.
        if (m_sizesBeforeTile.contains(window))
            continue;
        m_sizesBeforeTile.insert(window, window->size());
        // The key is a bare pointer: a later window at the same address must not inherit this
        // size.
        QObject::connect(window, &QObject::destroyed, &m_connections,
            [this, window] { m_sizesBeforeTile.remove(window); });
    }
    m_area.tileSubWindows();
    // Growing comes after Qt's grid, so enlarged windows may overlap their neighbours.
    for (QMdiSubWindow* window : shownWindows(m_area, QMdiArea::CreationOrder)) {
        const QSize least = leastSize(*window);
        if (!least.isEmpty()
            && (window->width() < least.width() || window->height() < least.height()))
            window->resize(window->size().expandedTo(least));
    }
}

} // namespace host::qt
