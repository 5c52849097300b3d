// Starting the desktop and running the main form, or a script, in it.
#include "host/qt/desktop.h"

#include "host/qt/application.h"
#include "host/qt/application_icon.h"
#include "host/qt/desktop_script.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/qt/startup_times.h"
#include "host/ui/module_loader.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>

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

} // namespace

namespace {

/// Opens the main form as the desktop does, marking each phase, and returns once it is
/// drawn. The module is loaded on its own first, so that its loading is a phase of its
/// own; the form's opening then finds it loaded.
int timeStartup(host::data::Session& session, host::ui::Runtime& runtime, StartupTimes& times)
{
    std::string error;
    host::ui::ModuleLoader loader(session);
    const auto module = loader.load(":VELTA:VELTA", error);
    if (!module) {
        std::cerr << "velta: " << error << '\n';
        return 1;
    }
    times.mark("module");
    host::ui::FormRef main(runtime);
    if (!main.open(":VELTA:VELTA")) {
        std::cerr << "velta: cannot open the main form VELTA\n";
        return 1;
    }
    times.mark("form");
    const bool drawn = times.waitForFormDrawn(10000);
    main.close();
    runtime.closeAll();
    if (!drawn) {
        std::cerr << "velta: the main form was not drawn\n";
        return 1;
    }
    return 0;
}

} // namespace

int runDesktop(host::data::Session& session, const DesktopOptions& options)
{
    std::optional<StartupTimes> times;
    if (options.startupTimesFrom != 0) {
        times.emplace(std::cerr);
        times->mark("main", options.startupTimesFrom);
    }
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
    if (times) {
        times->mark("qt");
        return timeStartup(session, runtime, *times);
    }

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
