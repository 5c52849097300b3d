// The application window: menu bar, MDI area, status bar and the window's own menus.
#include "host/qt/main_window.h"

#include "host/qt/application_icon.h"
#include "host/qt/help_browser.h"
#include "host/qt/qt_driver.h"
#include "host/ui/menu.h"
#include "host/ui/runtime.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace host::qt {

// The driver creates this window in its own initializer list, so it is still under construction
// here. The constructor just stores the reference; the runtime is reached later, from slots and
// calls.
MainWindow::MainWindow(QtDriver& driver)
    : m_driver(driver)
    , m_area(new QMdiArea(this))
    , m_status(new QLabel(this))
    , m_formMenu(new QMenu(this))
    , m_windowMenu(new QMenu(QStringLiteral("&Window"), this))
    , m_helpMenu(new QMenu(QStringLiteral("&Help"), this))
    , m_arrangement(std::make_unique<WindowArrangement>(*m_area))
{
    setWindowTitle(QStringLiteral("Velta"));
    setWindowIcon(applicationIcon());
    m_area->setBackground(QColor(128, 128, 128));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_area);
    // A plain label rather than temporary messages: hovering a menu must not wipe the
    // status line, which only the system writes.
    m_status->setMinimumWidth(1);
    m_status->setContentsMargins(4, 0, 4, 0);
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(true);
    // These two menus are filled afresh each time they open, because the windows and the item
    // states change in between. The help topics are fixed and filled once.
    connect(m_windowMenu, &QMenu::aboutToShow, this, [this] { fillWindowMenu(); });
    connect(m_formMenu, &QMenu::aboutToShow, this, [this] { fillFormMenu(); });
    fillHelpMenu();
    menuBar()->addMenu(m_windowMenu);
    menuBar()->addMenu(m_helpMenu);
    resize(1024, 700);
}

void MainWindow::setStatusText(const QString& text)
{
    m_status->setText(text);
}

QString MainWindow::statusText() const
{
    return m_status->text();
}

void MainWindow::showMenu(const host::ui::Menu& menu)
{
    QMenuBar* bar = menuBar();
    // Clearing takes the menus off the bar but doesn't delete the window's own ones, which are
    // children of this window and are added again below.
    bar->clear();
    for (const auto& [label, popUp] : menu.popUps())
        addItems(*bar->addMenu(QString::fromStdString(label)), popUp);
    bar->addMenu(m_windowMenu);
    bar->addMenu(m_helpMenu);
    // This comes last because the form's menu is inserted before the Window menu, which must be
    // back on the bar by then.
    updateFormMenu();
}

void MainWindow::addItems(QMenu& menu, const host::ui::PopUpMenu& popUp)
{
    for (const auto& item : popUp.items()) {
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        // The text after the tab shows as the key hint; Qt registers no shortcut for
        // it, so the key still goes to the form first.
        QAction* action = menu.addAction(QString::fromStdString(item.label));
        action->setEnabled(item.isEnabled());
        // The id is copied because the click comes later, when the item this loop refers to may be
        // gone.
        const int id = item.id;
        // Going through deliver() keeps a handler's error from unwinding through Qt, and redraws
        // the forms once the choice has been handled.
        connect(action, &QAction::triggered, this,
            [this, id] { m_driver.deliver([this, id] { m_driver.runtime().chooseMenu(id); }); });
    }
}

void MainWindow::updateFormMenu()
{
    // On the bar only while the active form has one: before the Window menu.
    QMenuBar* bar = menuBar();
    // Taking the menu off first makes repeated calls harmless, and is all that happens when the
    // active form has no menu. Removing an action that isn't on the bar does nothing.
    bar->removeAction(m_formMenu->menuAction());
    if (const host::ui::WindowMenu* menu = m_driver.runtime().windowMenu()) {
        m_formMenu->setTitle(QString::fromStdString(menu->label));
        bar->insertMenu(m_windowMenu->menuAction(), m_formMenu);
    }
}

void MainWindow::fillFormMenu()
{
    // The items are replaced but the menu object stays, and with it the connection that refills
    // it.
    m_formMenu->clear();
    if (const host::ui::WindowMenu* menu = m_driver.runtime().windowMenu())
        addItems(*m_formMenu, menu->items());
}

void MainWindow::fillWindowMenu()
{
    m_windowMenu->clear();
    m_windowMenu->addAction(QStringLiteral("&Cascade"), this, [this] { m_arrangement->cascade(); });
    m_windowMenu->addAction(QStringLiteral("&Tile"), this, [this] { m_arrangement->tile(); });
    bool separated = false;
    int number = 0;
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        // A form's window is hidden from its opening until it is shown. Such windows get no item
        // and use up no number.
        if (!window->isVisible())
            continue;
        // The separator waits for the first visible window, so the menu doesn't end in a bare line
        // when there is none.
        if (!separated)
            m_windowMenu->addSeparator();
        separated = true;
        QString title = window->windowTitle();
        // A single ampersand would mark a mnemonic: "R&D" becomes "R&&D" and shows as "R&D".
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine windows get their digit as mnemonic, as in "&3 Title"; from the tenth on
        // the title stands alone.
        QAction* item = m_windowMenu->addAction(
            (++number < 10 ? QStringLiteral("&%1 ").arg(number) : QString()) + title);
        item->setCheckable(true);
        item->setChecked(window == m_area->activeSubWindow());
        connect(item, &QAction::triggered, m_area, [area = m_area, window] {
            // The items outlive the menu's closing, so the window may have been deleted by now.
            // The pointer is merely compared until the area's list confirms it.
            if (area->subWindowList().contains(window))
                area->setActiveSubWindow(window);
        });
    }
}

void MainWindow::fillHelpMenu()
{
    for (const HelpTopic& topic : HelpTopics) {
        const QString page = QString::fromLatin1(topic.page);
        m_helpMenu->addAction(
            QString::fromLatin1(topic.label), this, [this, page] { showHelp(page); });
    }
}

void MainWindow::showHelp(const QString& page)
{
    // The browser is made for the first topic chosen and reused afterwards; until then
    // helpBrowser() returns null.
    if (!m_help)
        m_help = new HelpBrowser(this);
    m_help->showPage(page);
}

std::vector<std::string> MainWindow::ownMenuLabels() const
{
    // The titles keep their ampersands ("&Window", "&Help"), which is the form chooseOwnMenu()
    // compares with.
    return {m_windowMenu->title().toStdString(), m_helpMenu->title().toStdString()};
}

bool MainWindow::chooseOwnMenu(const QString& menu, const QString& item)
{
    for (QMenu* own : {m_windowMenu, m_helpMenu}) {
        if (own->title() != menu)
            continue;
        // The menu isn't really opened here, so the signal is sent by hand. Without it the Window
        // menu would be empty or list the windows of its last opening.
        emit own->aboutToShow();
        for (QAction* action : own->actions()) {
            // The whole text must match, mnemonic included: "&Cascade" is found, "Cascade" is not.
            if (action->text() == item) {
                action->trigger();
                return true;
            }
        }
    }
    return false;
}

void MainWindow::openMenu(const QString& label)
{
    for (QAction* action : menuBar()->actions()) {
        // The label is compared with its ampersand, and entries without a menu are passed over. An
        // unknown label leaves the bar as it is.
        if (action->text() == label && action->menu()) {
            menuBar()->setActiveAction(action);
            return;
        }
    }
}

// Losing the activation sends the same event, which isActiveWindow() sorts out. During long work
// the data isn't followed, because the handler that started the work is still mid-way.
void MainWindow::changeEvent(QEvent* event)
{
    // Back from another program: the lists show what other users changed meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()
        && !m_driver.isRunningLongWork())
        m_driver.deliver([this] { m_driver.runtime().followData(); });
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The application window's close box closes every form, the top one first.
    m_driver.deliver([this] { m_driver.runtime().closeAll(); });
    event->accept();
}

} // namespace host::qt
