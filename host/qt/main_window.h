// The application window: the system's menu bar while a form shows one, an MDI area
// holding the forms and reports, and the status line as its status bar.
#pragma once

#include <QMainWindow>

class QLabel;
class QMdiArea;

namespace host::ui {
class Menu;
}

namespace host::qt {

class QtDriver;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QtDriver& driver);

    QMdiArea& area() const { return *m_area; }
    void setStatusText(const QString& text);
    QString statusText() const;
    /// Shows `menu` as the window's bar (items with their states, mnemonics, key hints).
    void showMenu(const host::ui::Menu& menu);
    /// Opens the bar's menu with this label, as Alt and its mnemonic do.
    void openMenu(const QString& label);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QtDriver& m_driver;
    QMdiArea* m_area;
    QLabel* m_status;
};

} // namespace host::qt
