// Playing a script of user actions on the desktop, a command at a time.
#include "host/qt/desktop_script.h"

#include "host/qt/chart_view.h"
#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/qt/report_window.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <istream>
#include <ostream>

namespace host::qt {

using namespace host::ui;

DesktopScript::DesktopScript(
    QtDriver& driver, Transcript& transcript, std::ostream& errors, int delayMs)
    : ScriptPlayer(driver.runtime(), transcript, errors)
    , m_driver(driver)
    , m_err(errors)
    , m_delayMs(delayMs)
    , m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
}

DesktopScript::~DesktopScript() = default;

int DesktopScript::run(std::istream& script)
{
    load(script);
    // The pointer rests in a corner, away from the controls: only `hover` moves onto one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    QEventLoop loop;
    m_timer->start(m_delayMs);
    while (!m_finished)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    m_driver.deliver([this] { m_driver.runtime().closeAll(); });
    return 0;
}

void DesktopScript::enterAnswer(QInputDialog& input, const QString& answer)
{
    auto* edit = input.findChild<QLineEdit*>();
    if (!edit || edit->maxLength() >= answer.size()) {
        input.setTextValue(answer);
        return;
    }
    // Too long for the prompt: typed key by key, so that the prompt stops it and says so.
    edit->clear();
    for (const QChar c : answer) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

bool DesktopScript::dismissDialog()
{
    // A box or prompt shown by a handler: the script answers it as a user would.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        if (hasAnswer())
            enterAnswer(*input, QString::fromStdString(answerPrompt({})));
        input->accept();
        return true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->accept();
        return true;
    }
    return false;
}

void DesktopScript::tick()
{
    if (m_finished)
        return;
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    if (dismissDialog()) {
        m_timer->start(m_delayMs);
        return;
    }
    // While long work runs the user can only watch: a picture or a pause may come, the
    // next action waits for the work to end.
    if (m_driver.isRunningLongWork() && nextCommand() != "snap" && nextCommand() != "pause") {
        m_timer->start(m_delayMs);
        return;
    }
    if (atEnd()) {
        if (m_driver.modalDepth() > 0)
            endedWhileWaiting();
        m_finished = true;
        return;
    }
    // The next step is due even while this command waits on a form: it runs inside the
    // wait, as the user's next action would.
    m_timer->start(m_delayMs);
    step();
}

bool DesktopScript::deliver(const std::function<bool()>& input)
{
    bool ok = false;
    m_driver.deliver([&] { ok = input(); });
    return ok;
}

void DesktopScript::snap(const std::string& file)
{
    // Let every window finish painting, then take the screen as the user sees it.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromStdString(file), "PNG"))
        m_err << "velta: cannot save the screenshot " << file << '\n';
}

const Control* DesktopScript::keyboardFocus(const Form& form) const
{
    // The window's own focus: the keys go there whenever the application window is
    // active, which the window system decides in its own time.
    FormWindow* window = m_driver.windowFor(form);
    const MainWindow& main = m_driver.mainWindow();
    if (!window || main.area().activeSubWindow() != window || main.focusWidget() != &window->view())
        return nullptr;
    return ScriptPlayer::keyboardFocus(form);
}

bool DesktopScript::executeExtra(const ScriptLine& line)
{
    if (line.words[0] == "snap") {
        need(line, 2, "snap FILE");
        snap(line.words[1]);
        return true;
    }
    if (line.words[0] == "reportwindow") {
        need(line, 2, "reportwindow chart [KIND] | group [FIELD,...] | about first|last | drill N");
        reportWindow(line);
        return true;
    }
    if (line.words[0] == "arrange") {
        // Window › Cascade or Tile of the application window.
        need(line, 2, "arrange cascade|tile");
        if (line.words[1] == "cascade")
            m_driver.mainWindow().arrangement().cascade();
        else if (line.words[1] == "tile")
            m_driver.mainWindow().arrangement().tile();
        else
            fail(line.number, "usage: arrange cascade|tile");
        return true;
    }
    if (line.words[0] == "ownmenu") {
        // An item of the application window's own Window or Help menu, clicked.
        need(line, 3, "ownmenu MENU ITEM");
        if (!m_driver.mainWindow().chooseOwnMenu(
                QString::fromStdString(line.words[1]), QString::fromStdString(line.words[2])))
            fail(line.number, "the window has no menu item " + line.words[1] + " " + line.words[2]);
        return true;
    }
    if (line.words[0] == "pause") {
        need(line, 2, "pause MS");
        // The next command waits this much longer.
        m_timer->start(m_delayMs + number(line, 1));
        return true;
    }
    return false;
}

void DesktopScript::reportWindow(const ScriptLine& line)
{
    const QMdiSubWindow* active = m_driver.mainWindow().area().activeSubWindow();
    auto* window = active ? dynamic_cast<ReportWindow*>(active->widget()) : nullptr;
    if (!window)
        fail(line.number, "the active window is no report window");
    const std::string& command = line.words[1];
    const std::string argument = line.words.size() > 2 ? line.words[2] : std::string();
    if (command == "chart") {
        window->showChart(true);
        if (!argument.empty()) {
            const auto kind = host::report::chartKindNamed(argument);
            if (!kind)
                fail(line.number, "no chart is called " + argument);
            auto spec = window->chartView()->spec();
            spec.kind = *kind;
            if (spec.kind == host::report::ChartKind::Pie && spec.y.size() > 1)
                spec.y.resize(1);
            window->chartView()->setSpec(spec);
            window->chartView()->onChanged(window->chartView()->spec());
        }
    } else if (command == "pages") {
        window->showChart(false);
    } else if (command == "group") {
        std::vector<std::string> fields;
        for (std::size_t at = 0; !argument.empty() && at <= argument.size();) {
            const std::size_t comma = std::min(argument.find(',', at), argument.size());
            fields.push_back(argument.substr(at, comma - at));
            at = comma + 1;
        }
        window->showChart(false);
        if (!window->groupBy(fields))
            fail(line.number, "the report can't be grouped by " + argument);
    } else if (command == "about") {
        window->setAboutFirst(argument == "first");
    } else if (command == "drill") {
        // The nth row (or group line) of the page shown, from the top, double-clicked.
        need(line, 3, "reportwindow drill N");
        const int wanted = number(line, 2);
        const int64_t page = window->page().index();
        const int64_t body = window->book().bodyPage(page);
        int seen = 0;
        int64_t last = -1;
        for (int y = 0; body >= 0 && y < window->book().sheet().height; y += 20) {
            const int64_t at = window->groupFields().empty()
                ? window->pages().rowAt(body, y)
                : window->groupedPages()->lineAt(body, y);
            if (at < 0 || at == last)
                continue;
            last = at;
            if (++seen == wanted) {
                if (!window->drillAt(page, y))
                    fail(line.number, "nothing to drill into there");
                return;
            }
        }
        fail(line.number, "the page shows no such row");
    } else {
        fail(line.number, "no report window command " + command);
    }
}

} // namespace host::qt
