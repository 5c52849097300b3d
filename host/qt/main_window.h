// The application window: the system's menu bar while a form shows one, followed by the
// menu the active form gives the window (the runtime's window menu) and the window's own
// Window menu, an MDI area holding the forms and reports, and the status line as its
// status bar.
#pragma once

#include "host/qt/window_arrangement.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QMdiArea;
class QMenu;

namespace host::ui {
class Menu;
class PopUpMenu;
} // namespace host::ui

namespace host::qt {

class QtDriver;

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QtDriver& driver);

    QMdiArea& area() const { return *m_area; }
    /// Window › Cascade and Tile.
    WindowArrangement& arrangement() const { return *m_arrangement; }
    void setStatusText(const QString& text);
    QString statusText() const;
    /// Shows `menu` as the window's bar (items with their states, mnemonics, key hints),
    /// the active form's window menu and the Window menu after it.
    void showMenu(const host::ui::Menu& menu);
    /// Shows the active form's window menu, or hides it when the form has none.
    void updateFormMenu();
    /// Opens the bar's menu with this label, as Alt and its mnemonic do.
    void openMenu(const QString& label);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    /// Cascade, Tile, and one item for each window shown, the active one checked.
    void fillWindowMenu();
    /// The items of the active form's window menu, as they stand now.
    void fillFormMenu();
    void addItems(QMenu& menu, const host::ui::PopUpMenu& popUp);

    QtDriver& m_driver;
    QMdiArea* m_area;
    QLabel* m_status;
    QMenu* m_formMenu;
    QMenu* m_windowMenu;
    std::unique_ptr<WindowArrangement> m_arrangement;
};

} // namespace host::qt
