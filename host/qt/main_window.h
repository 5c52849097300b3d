// The application window: the system's menu bar while a form shows one, followed by the
// menu the active form gives the window (the runtime's window menu) and the window's own
// Window and Help menus, an MDI area holding the forms and reports, and the status line
// as its status bar.
#pragma once

#include "host/qt/window_arrangement.h"

#include <QMainWindow>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMdiArea;
class QMenu;

namespace host::ui {
class Menu;
class PopUpMenu;
} // namespace host::ui

namespace host::qt {

class HelpBrowser;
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
    /// The labels of the window's own menus, Window and Help.
    std::vector<std::string> ownMenuLabels() const;
    /// Chooses the item `item` of the window's own menu `menu`, as a click does; false when
    /// there is none.
    bool chooseOwnMenu(const QString& menu, const QString& item);
    /// The help browser, once the Help menu opened it.
    HelpBrowser* helpBrowser() const { return m_help; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    /// Cascade, Tile, and one item for each window shown, the active one checked.
    void fillWindowMenu();
    /// The items of the active form's window menu, as they stand now.
    void fillFormMenu();
    void addItems(QMenu& menu, const host::ui::PopUpMenu& popUp);
    /// The Help menu: a page of the manual for each topic.
    void fillHelpMenu();
    void showHelp(const QString& page);

    QtDriver& m_driver;
    QMdiArea* m_area;
    QLabel* m_status;
    QMenu* m_formMenu;
    QMenu* m_windowMenu;
    QMenu* m_helpMenu;
    HelpBrowser* m_help = nullptr;
    std::unique_ptr<WindowArrangement> m_arrangement;
};

} // namespace host::qt
