// The application's icon, drawn from our own vector picture at the sizes windows use.
#include "host/qt/application_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace host::qt {

QIcon applicationIcon()
{
    static const QIcon icon = [] {
        QIcon drawn;
        QSvgRenderer renderer(QStringLiteral(":/velta/velta.svg"));
        if (!renderer.isValid())
            return drawn;
        // Window frames and task lists ask for these sizes and scale the largest. Larger
        // pictures would be filled by Qt's pool of painting threads, which can outlive the
        // application at exit.
        for (int side : {16, 22, 24, 32, 48, 64}) {
            QPixmap picture(side, side);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
            painter.end();
            drawn.addPixmap(picture);
        }
        return drawn;
    }();
    return icon;
}

} // namespace host::qt
