// The assistant on the desktop: its section at the right of the application window's
// status bar, and the list of suggested values under the field being edited, which a
// click takes from (the keys reach it through the runtime, never the list itself).
#pragma once

#include <QObject>

class QLabel;
class QListWidget;
class QMainWindow;

namespace host::qt {

class QtDriver;

class AssistantView : public QObject {
public:
    AssistantView(QtDriver& driver, QMainWindow& window);

    /// Shows what the runtime's assistant holds now.
    void refresh();
    /// From the assistant's worker thread: has the findings shown from the event loop.
    void wake();

protected:
    bool event(QEvent* event) override;

private:
    /// Places the list under the field it suggests values for; false when that field is
    /// not on the screen.
    bool placeList();

    QtDriver& m_driver;
    QMainWindow& m_window;
    QLabel* m_section;
    QListWidget* m_list;
};

} // namespace host::qt
