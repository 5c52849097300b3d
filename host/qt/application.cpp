#include "application.h"

#include <QMessageBox>

#include <exception>
#include <iostream>

namespace host::qt {

namespace {

void reportInternalError(const QString& what)
{
    std::cerr << "velta: internal error: " << what.toStdString() << '\n';
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Internal Error"), what);
}

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        reportInternalError(QString::fromUtf8(error.what()));
    } catch (...) {
        reportInternalError(QStringLiteral("An unknown exception was thrown."));
    }
    return false;
}

} // namespace host::qt
