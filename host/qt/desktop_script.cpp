#include "desktop_script.h"

#include "host/qt/qt_driver.h"
#include "host/qt/script_transcript.h"
#include "host/ui/runtime.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace host::qt {

using namespace host::ui;

namespace {

int parseNumber(const std::string& word, bool& ok)
{
    ok = !word.empty();
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9' || n > 100000000) {
            ok = false;
            return 0;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

DesktopScript::DesktopScript(QtDriver& driver, std::ostream& out, std::ostream& errors, int delayMs)
    : m_driver(driver)
    , m_out(out)
    , m_err(errors)
    , m_delayMs(delayMs)
    , m_timer(new QTimer)
{
    m_timer->setSingleShot(true);
    QObject::connect(m_timer, &QTimer::timeout, [this] { tick(); });
}

DesktopScript::~DesktopScript()
{
    delete m_timer;
}

int DesktopScript::run(std::istream& script)
{
    std::string text;
    int number = 0;
    while (std::getline(script, text)) {
        ++number;
        std::string error;
        auto words = splitScriptLine(text, error);
        if (!words)
            fail(number, error);
        if (!words->empty())
            m_lines.push_back(ScriptLine {number, std::move(*words)});
    }
    m_lastLine = number;
    // The pointer rests in a corner, away from the controls: only `hover` moves onto one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().bottomRight());
    QEventLoop loop;
    m_timer->start(m_delayMs);
    while (!m_finished)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    m_driver.deliver([this] { m_driver.runtime().closeAll(); });
    m_out.flush();
    return 0;
}

bool DesktopScript::dismissDialog()
{
    // A box or prompt shown by a handler: the script answers it as a user would.
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* input = qobject_cast<QInputDialog*>(modal)) {
        if (!m_answers.empty()) {
            input->setTextValue(QString::fromStdString(m_answers.front()));
            m_answers.pop_front();
        }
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
    if (m_next >= m_lines.size()) {
        if (m_driver.modalDepth() > 0)
            fail(m_lastLine + 1, "the script ended while a form waits");
        m_finished = true;
        return;
    }
    const ScriptLine& line = m_lines[m_next++];
    // The next step is due even while this command waits on a form: it runs inside the
    // wait, as the user's next action would.
    m_timer->start(m_delayMs);
    execute(line);
    m_out.flush();
}

void DesktopScript::fail(int line, const std::string& message)
{
    m_out.flush();
    m_err << "error line " << line << ": " << message << '\n';
    m_err.flush();
    std::fflush(nullptr);
    // The failure may come from deep inside nested waits; nothing there may go on.
    std::_Exit(1);
}

Form& DesktopScript::activeForm(const ScriptLine& line)
{
    Form* form = m_driver.runtime().activeForm();
    if (!form)
        fail(line.number, "no form is active");
    return *form;
}

Control& DesktopScript::control(const ScriptLine& line, std::size_t word)
{
    if (line.words.size() <= word)
        fail(line.number, line.words[0] + " needs a control");
    Form& form = activeForm(line);
    Control* object = form.attach(line.words[word]);
    if (!object)
        fail(line.number, "form " + form.name() + " has no control " + line.words[word]);
    return *object;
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

void DesktopScript::execute(const ScriptLine& line)
{
    const std::string& command = line.words[0];
    const auto& words = line.words;
    Runtime& runtime = m_driver.runtime();
    auto need = [&](std::size_t count, const char* usage) {
        if (words.size() < count)
            fail(line.number, std::string("usage: ") + usage);
    };
    auto number = [&](std::size_t index) {
        bool ok = false;
        int n = parseNumber(words[index], ok);
        if (!ok)
            fail(line.number, "not a number: " + words[index]);
        return n;
    };
    bool ok = true;
    auto deliver = [&](const std::function<bool()>& action) {
        m_driver.deliver([&] { ok = action(); });
        return ok;
    };

    if (command == "open") {
        need(2, "open MODULE");
        std::string error;
        if (!deliver(
                [&] { return runtime.openForm(words[1], WinStyle::Default, error) != nullptr; }))
            fail(line.number, "cannot open " + words[1] + ": " + error);
    } else if (command == "push") {
        need(2, "push CONTROL");
        Control& button = control(line, 1);
        if (button.objectClass() != ObjectClass::Button)
            fail(line.number, words[1] + " is not a button");
        deliver([&] { return runtime.clickButton(button); });
    } else if (command == "key") {
        need(2, "key KEYS");
        for (std::size_t i = 1; i < words.size(); ++i) {
            auto key = parseKey(words[i]);
            if (!key)
                fail(line.number, "no such key: " + words[i]);
            activeForm(line);
            deliver([&] { return runtime.pressKey(*key); });
        }
    } else if (command == "focus") {
        need(2, "focus CONTROL");
        Control& target = control(line, 1);
        if (!deliver([&] { return runtime.focus(target); }))
            fail(line.number, words[1] + " cannot take the focus");
    } else if (command == "select") {
        need(3, "select CONTROL N");
        Control& target = control(line, 1);
        const int item = number(2);
        if (!deliver([&] { return runtime.selectItem(target, item); }))
            fail(line.number, words[1] + " has no item " + words[2]);
    } else if (command == "double") {
        need(2, "double CONTROL [N]");
        Control& target = control(line, 1);
        const int item = words.size() > 2 ? number(2) : 0;
        if (!deliver([&] { return runtime.doubleClick(target, item); }))
            fail(line.number, words[1] + " has no item " + words[2]);
    } else if (command == "choose") {
        need(3, "choose CONTROL TEXT");
        auto* field = dynamic_cast<Field*>(&control(line, 1));
        if (!field || !field->list())
            fail(line.number, words[1] + " is not a drop-down field");
        if (!deliver([&] { return runtime.chooseItem(*field, words[2]); }))
            fail(line.number, words[1] + " has no item " + quote(words[2]));
    } else if (command == "type") {
        need(3, "type CONTROL TEXT");
        auto* field = dynamic_cast<Field*>(&control(line, 1));
        if (!field)
            fail(line.number, words[1] + " is not a field");
        deliver([&] { return runtime.typeText(*field, words[2]); });
    } else if (command == "row") {
        need(3, "row FRAME N");
        auto* frame = dynamic_cast<TableFrame*>(&control(line, 1));
        if (!frame)
            fail(line.number, words[1] + " is not a table frame");
        const int row = number(2);
        if (!deliver([&] { return runtime.moveToRow(*frame, row); }))
            fail(line.number, words[1] + " has no row " + words[2]);
    } else if (command == "hover") {
        need(2, "hover CONTROL");
        Control& target = control(line, 1);
        deliver([&] { return runtime.hover(target); });
    } else if (command == "menu") {
        need(3, "menu LABEL LABEL");
        auto item = runtime.findMenuItem(words[1], words[2]);
        if (!item)
            fail(
                line.number, "the menu bar has no item " + quote(words[1]) + " " + quote(words[2]));
        deliver([&] { return runtime.chooseMenu(item->id); });
    } else if (command == "closebox") {
        Form& form = activeForm(line);
        deliver([&] { return runtime.closeBox(form); });
    } else if (command == "answer") {
        m_answers.push_back(words.size() > 1 ? words[1] : std::string());
    } else if (command == "show") {
        need(2, "show PATH");
        printTable(m_out, runtime, words[1]);
    } else if (command == "state") {
        need(2, "state CONTROL");
        printState(m_out, control(line, 1));
    } else if (command == "menubar") {
        printMenuBar(m_out, runtime);
    } else if (command == "active") {
        m_out << "active " << quote(activeForm(line).active()->name()) << '\n';
    } else if (command == "snap") {
        need(2, "snap FILE");
        snap(words[1]);
    } else if (command == "pause") {
        need(2, "pause MS");
        // The next command waits this much longer.
        m_timer->start(m_delayMs + number(1));
    } else {
        fail(line.number, "unknown command " + command);
    }
}

} // namespace host::qt
