// The start-up benchmark's peer: the least a Qt Widgets program does to show what the
// desktop shows, an application window with a menu bar, a status bar and one form-sized
// subwindow in its MDI area, timed as the desktop times its own start (see
// host/qt/startup_times.h) until the subwindow is drawn.
#include "host/qt/startup_times.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <iostream>

int main(int argc, char** argv)
{
    const int64_t entered = host::qt::StartupTimes::now();
    host::qt::StartupTimes times(std::cerr);
    times.mark("main", entered);
    QApplication application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    auto* area = new QMdiArea;
    window.setCentralWidget(area);
    window.resize(1024, 768);
    window.show();
    times.mark("qt");
    auto* form = area->addSubWindow(new QLabel(QStringLiteral("Velta Querying")));
    form->resize(640, 480);
    form->show();
    times.mark("form");
    return times.waitForFormDrawn(10000) ? 0 : 1;
}
