// The desktop's application object. An exception that a handler lets escape ends at the
// event it came from: it is reported in a box as an internal error, and the desktop goes
// on with the next event instead of ending.
#pragma once

#include <QApplication>

namespace host::qt {

class Application : public QApplication {
public:
    /// `argc` and `argv` must outlive the application, as QApplication needs.
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace host::qt
