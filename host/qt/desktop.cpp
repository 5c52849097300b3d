#include "desktop.h"

#include "host/qt/application.h"
#include "host/qt/application_icon.h"
#include "host/qt/desktop_script.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <fstream>
#include <iostream>

namespace host::qt {

namespace {

/// Drops the notices the offscreen and virtual platforms print for window calls they
/// have no use for; everything else goes to standard error as usual.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support"))
        || message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
        return;
    std::cerr << qPrintable(qFormatLogMessage(type, context, message)) << std::endl;
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

bool hasDisplay()
{
    if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return true;
    // A platform named outright (offscreen, vnc, linuxfb) needs no display; xcb and
    // wayland do.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform)
        return false;
    const std::string name(platform);
    return name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0;
}

int runDesktop(host::data::Session& session, const DesktopOptions& options)
{
    qInstallMessageHandler(filterMessages);
    static int argc = 1;
    static char name[] = "velta";
    static char* argv[] = {name, nullptr};
    Application application(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setApplicationName(QStringLiteral("Velta"));
    QApplication::setWindowIcon(applicationIcon());
    // The forms end the session, not the last window: a wait must never be cut short.
    QApplication::setQuitOnLastWindowClosed(false);

    // A played script prints the transcript the headless driver would.
    host::ui::Transcript transcript(std::cout);
    QtDriver driver(options.script.empty() ? nullptr : &std::cout);
    host::ui::Runtime runtime(session, driver);
    driver.attach(runtime);
    driver.mainWindow().show();

    if (!options.script.empty()) {
        DesktopScript player(driver, transcript, std::cerr, options.delayMs);
        if (options.script == "-")
            return player.run(std::cin);
        std::ifstream in(options.script);
        if (!in) {
            std::cerr << "velta: cannot read the script " << options.script << '\n';
            return 2;
        }
        return player.run(in);
    }

    host::ui::FormRef main(runtime);
    if (!main.open(":VELTA:VELTA")) {
        const std::string where = session.aliases().velta.string();
        std::cerr << "velta: cannot open the main form VELTA in " << where
                  << " (--app DIR names the module directory)\n";
        QMessageBox::critical(&driver.mainWindow(), QStringLiteral("Velta"),
            QStringLiteral("Cannot open the main form VELTA in %1.")
                .arg(QString::fromStdString(where)));
        return 1;
    }
    main.wait();
    main.close();
    runtime.closeAll();
    return 0;
}

} // namespace host::qt
