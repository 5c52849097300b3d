// Playing a script of user actions on the desktop, a command at a time.
#include "host/qt/desktop_script.h"

#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/main_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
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
    if (line.words[0] == "pause") {
        need(line, 2, "pause MS");
        // The next command waits this much longer.
        m_timer->start(m_delayMs + number(line, 1));
        return true;
    }
    return false;
}

} // namespace host::qt
