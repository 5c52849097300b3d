#include "application.h"

#include <QMessageBox>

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
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    reportingErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace host::qt
