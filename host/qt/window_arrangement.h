// Window › Cascade and Tile of the application window. Qt's own cascade gives each window
// its size hint, which leaves a form's window (a scroll area) a bare title bar; here each
// window keeps at least the size of its form, and Cascade gives back the size a window had
// before Tile shrank it.
#pragma once

#include <QHash>
#include <QObject>
#include <QSize>

class QMdiArea;
class QMdiSubWindow;

namespace host::qt {

class WindowArrangement {
public:
    explicit WindowArrangement(QMdiArea& area)
        : m_area(area)
    {
    }

    /// Stacks the windows from the top left corner, each a title bar below and right of
    /// the one before, the active one on top; each at its own size (from before a Tile),
    /// at least its form's.
    void cascade();
    /// Shares the area among the windows; a form's window is not made smaller than its
    /// form.
    void tile();

private:
    /// The size a window should keep: its form's, or for another window none.
    static QSize leastSize(const QMdiSubWindow& window);

    QMdiArea& m_area;
    // The sizes the windows had before Tile changed them; each goes with its window.
    QHash<QMdiSubWindow*, QSize> m_sizesBeforeTile;
    QObject m_connections; // ends them when the arrangement goes
};

} // namespace host::qt
