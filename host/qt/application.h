// The desktop's application object, and the report of an exception that escapes a
// handler: a box titled "Internal Error" with its text, after which the desktop goes on
// with the next event instead of ending.
#pragma once

#include <QApplication>

#include <exception>

namespace host::qt {

/// Shows the box of an internal error with `what` (null: an exception of unknown type)
/// and prints the same on standard error.
void reportInternalError(const char* what);

/// Runs `work`; an exception that escapes it is reported as an internal error. False
/// when one escaped.
template <class Work> bool reportingErrors(Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        reportInternalError(error.what());
    } catch (...) {
        reportInternalError(nullptr);
    }
    return false;
}

/// Reports what escapes the handling of any event. The driver catches what user input
/// lets escape before it reaches Qt's frames; this catches the rest (painting, models,
/// timers), which Qt, built without exceptions, may leave in part undone.
class Application : public QApplication {
public:
    /// `argc` and `argv` must outlive the application, as QApplication needs.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace host::qt
