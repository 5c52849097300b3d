// The desktop's application object, which reports an exception a handler let escape.
#include "host/qt/application.h"

#include <QMessageBox>
#include <QThreadPool>

#include <iostream>

namespace host::qt {

void reportInternalError(const char* what)
{
    const QString text
        = what ? QString::fromUtf8(what) : QStringLiteral("An unknown exception was thrown.");
    std::cerr << "velta: internal error: " << text.toStdString() << '\n';
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Internal Error"), text);
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Qt fills large shapes on the threads of its global pool. An idle pool thread that is
    // still ending while the process exits looks like a leak of its thread data, so each
    // one ends as soon as its work is done, long before the application does.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    reportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace host::qt
