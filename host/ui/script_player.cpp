// Playing a script of user actions through the runtime's input entry points.
#include "host/ui/script_player.h"

#include "host/ui/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace host::ui {

// Plays user actions from text: lines are split into m_lines, at once by load or on demand after
// stream, and step runs them in order. The execute function finds objects on the active form and
// passes input to the runtime through deliver, which a driver can override, while printing
// commands go to the transcript. Failed checks end the process in fail, so the code after them can
// count on what was checked. Either load or stream has to come before the first step, because a
// player with no lines is at its end.
ScriptPlayer::ScriptPlayer(Runtime& runtime, Transcript& transcript, std::ostream& errors)
    : m_runtime(runtime)
    , m_transcript(transcript)
    , m_err(errors)
{
}

void ScriptPlayer::load(std::istream& script)
{
    while (readLine(script)) { }
}

// Keeps only a pointer and reads nothing yet, so the stream has to live as long as the player may
// read from it.
void ScriptPlayer::stream(std::istream& script)
{
    m_streamed = &script;
}

// Stores at most one command for each call. Blank and comment lines are counted but not stored, so
// error messages give the line's place in the script: after two comment lines the first command
// has number 3.
bool ScriptPlayer::readLine(std::istream& script)
{
    std::string text;
    while (std::getline(script, text)) {
        ++m_lastLine;
        std::string error;
        auto words = splitScriptLine(text, error);
        if (!words)
            fail(m_lastLine, error);
        if (!words->empty()) {
            m_lines.push_back(ScriptLine {m_lastLine, std::move(*words)});
            return true;
        }
    }
    return false;
}

// On a streamed script this may block until the next command arrives. The line it reads stays in
// m_lines, so asking again before the step neither reads further nor loses it.
bool ScriptPlayer::atEnd()
{
    if (m_next < m_lines.size())
        return false;
    return !m_streamed || !readLine(*m_streamed);
}

// m_next moves past the command before the command runs, so a step called from inside a waiting
// command goes on with the following line instead of repeating this one.
bool ScriptPlayer::step()
{
    if (atEnd())
        return false;
    const ScriptLine& line = m_lines[m_next++];
    execute(line);
    m_transcript.flush();
    return true;
}

// The number is one past the last line read, where the missing command would have stood.
void ScriptPlayer::endedWhileWaiting()
{
    fail(m_lastLine + 1, "the script ended while a form waits");
}

// Takes answers in the order they were queued and reads no further script lines, so an answer
// command has to come before the command that raises the prompt.
std::string ScriptPlayer::answerPrompt(const std::string& initial)
{
    if (m_answers.empty())
        return initial;
    std::string answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

// The transcript is flushed first so that the output leading up to the error comes out before the
// message. _Exit runs no destructors or exit handlers, so whatever is still buffered has to be
// written out here, the C streams included.
void ScriptPlayer::fail(int line, const std::string& message)
{
    m_transcript.flush();
    m_err << "error line " << line << ": " << message << '\n';
    m_err.flush();
    std::fflush(nullptr);
    std::_Exit(1);
}

// Accepts digits only, so a sign is refused and the result is never negative. The limit is tested
// before each digit is added, which keeps n within an int: 1000000009 still passes, while
// 1000000010 fails because n is already 100000001 at its last digit.
int ScriptPlayer::number(const ScriptLine& line, std::size_t word)
{
    const std::string& text = line.words[word];
    int n = 0;
    bool ok = !text.empty();
    for (char c : text) {
        if (c < '0' || c > '9' || n > 100000000) {
            ok = false;
            break;
        }
        n = n * 10 + (c - '0');
    }
    if (!ok)
        fail(line.number, "not a number: " + text);
    return n;
}

// The count includes the command itself, so 2 asks for one argument. Extra words are not refused
// here.
void ScriptPlayer::need(const ScriptLine& line, std::size_t words, const char* usage)
{
    if (line.words.size() < words)
        fail(line.number, std::string("usage: ") + usage);
}

Form& ScriptPlayer::activeForm(const ScriptLine& line)
{
    Form* form = m_runtime.activeForm();
    if (!form)
        fail(line.number, "no form is active");
    return *form;
}

// The name is looked up on the form that is active now, so the same word can mean another control
// once a different form is on top.
Control& ScriptPlayer::control(const ScriptLine& line, std::size_t word)
{
    if (line.words.size() <= word)
        fail(line.number, line.words[0] + " needs a control");
    Form& form = activeForm(line);
    Control* object = form.attach(line.words[word]);
    if (!object)
        fail(line.number, "form " + form.name() + " has no control " + line.words[word]);
    return *object;
}

Field& ScriptPlayer::fieldControl(const ScriptLine& line, std::size_t word)
{
    auto* field = dynamic_cast<Field*>(&control(line, word));
    if (!field)
        fail(line.number, line.words[word] + " is not a field");
    return *field;
}

const Control* ScriptPlayer::keyboardFocus(const Form& form) const
{
    return form.active();
}

void ScriptPlayer::execute(const ScriptLine& line)
{
    const std::string& command = line.words[0];
    const auto& words = line.words;
    Runtime& rt = m_runtime;

    if (command == "open") {
        need(line, 2, "open MODULE");
        std::string error;
        if (!deliver([&] { return rt.openForm(words[1], WinStyle::Default, error) != nullptr; }))
            fail(line.number, "cannot open " + words[1] + ": " + error);
    } else if (command == "push") {
        need(line, 2, "push CONTROL");
        Control& button = control(line, 1);
        if (button.objectClass() != ObjectClass::Button)
            fail(line.number, words[1] + " is not a button");
        // The result is dropped, so a button that refuses the click does not fail the script; only
        // a wrong name or a control of another class does.
        deliver([&] { return rt.clickButton(button); });
    } else if (command == "key") {
        need(line, 2, "key KEYS");
        for (std::size_t i = 1; i < words.size(); ++i) {
            // Keys are parsed one by one as they are pressed, so a bad name in third place fails
            // after the first two have been delivered.
            auto key = parseKey(words[i]);
            if (!key)
                fail(line.number, "no such key: " + words[i]);
            // Called for its check alone: an earlier key of the same line may have closed the last
            // form.
            activeForm(line);
            deliver([&] { return rt.pressKey(*key); });
        }
    } else if (command == "focus") {
        need(line, 2, "focus CONTROL");
        Control& target = control(line, 1);
        if (!deliver([&] { return rt.focus(target); }))
            fail(line.number, words[1] + " cannot take the focus");
    } else if (command == "select") {
        need(line, 3, "select CONTROL N");
        Control& target = control(line, 1);
        const int item = number(line, 2);
        if (!deliver([&] { return rt.selectItem(target, item); }))
            fail(line.number, words[1] + " has no item " + words[2]);
    } else if (command == "double") {
        need(line, 2, "double CONTROL [N]");
        Control& target = control(line, 1);
        const int item = words.size() > 2 ? number(line, 2) : 0;
        if (!deliver([&] { return rt.doubleClick(target, item); }))
            fail(line.number, words[1] + " has no item " + words[2]);
    } else if (command == "choose") {
        need(line, 3, "choose CONTROL TEXT");
        auto* field = dynamic_cast<Field*>(&control(line, 1));
        if (!field || !field->list())
            fail(line.number, words[1] + " is not a drop-down field");
        if (!deliver([&] { return rt.chooseItem(*field, words[2]); }))
            fail(line.number, words[1] + " has no item " + quote(words[2]));
    } else if (command == "type") {
        need(line, 3, "type CONTROL TEXT");
        Field& field = fieldControl(line, 1);
        deliver([&] { return rt.typeText(field, words[2]); });
    } else if (command == "row") {
        need(line, 3, "row FRAME N");
        auto* frame = dynamic_cast<TableFrame*>(&control(line, 1));
        if (!frame)
            fail(line.number, words[1] + " is not a table frame");
        // The range is checked here because moveToRow returns false both for a missing row and for
        // a refused post, and only the first is the script's error.
        const int row = number(line, 2);
        if (row < 1 || row > frame->rowCount())
            fail(line.number, words[1] + " has no row " + words[2]);
        // A move that a refused post keeps from happening is no error of the script.
        deliver([&] { return rt.moveToRow(*frame, row); });
    } else if (command == "hover") {
        need(line, 2, "hover CONTROL");
        Control& target = control(line, 1);
        deliver([&] { return rt.hover(target); });
    } else if (command == "leave") {
        deliver([&] {
            rt.leave();
            return true;
        });
    } else if (command == "statusline") {
        m_transcript.statusLine(rt.statusShown());
    } else if (command == "menu") {
        need(line, 3, "menu LABEL LABEL");
        auto item = rt.findMenuItem(words[1], words[2]);
        if (!item)
            fail(
                line.number, "the menu bar has no item " + quote(words[1]) + " " + quote(words[2]));
        // The item exists at this point; a greyed one is refused by chooseMenu, and the script
        // goes on.
        deliver([&] { return rt.chooseMenu(item->id); });
    } else if (command == "closebox") {
        Form& form = activeForm(line);
        deliver([&] { return rt.closeBox(form); });
    } else if (command == "assist") {
        // What the assistant shows once its background counts are done; with N, a click
        // on the Nth suggested value.
        if (words.size() > 1) {
            const int item = number(line, 1);
            if (!deliver([&] { return rt.takeSuggestion(item); }))
                fail(line.number, "no value " + words[1] + " is suggested");
        } else {
            rt.assistant().settle();
            m_transcript.assist(rt.assistant());
        }
    } else if (command == "cancel") {
        rt.cancelNextLongWork();
    } else if (command == "answer") {
        // Without an argument an empty answer is queued. That differs from queuing nothing, where
        // the prompt returns its initial text.
        m_answers.push_back(words.size() > 1 ? words[1] : std::string());
    } else if (command == "show") {
        need(line, 2, "show PATH");
        if (std::string error; !m_transcript.table(rt, words[1], error))
            fail(line.number, error);
    } else if (command == "drag") {
        need(line, 4, "drag FIELD FROM TO");
        Field& field = fieldControl(line, 1);
        // The casts are sound because number never returns a negative value.
        const auto from = static_cast<std::size_t>(number(line, 2));
        const auto to = static_cast<std::size_t>(number(line, 3));
        if (!deliver([&] { return rt.dragText(field, from, to); }))
            fail(line.number, words[1] + " has no text from " + words[2] + " to " + words[3]);
    } else if (command == "clipboard") {
        if (words.size() > 1)
            deliver([&] {
                rt.driver().setClipboard(words[1]);
                return true;
            });
        else
            m_transcript.clipboard(rt.driver().clipboard());
    } else if (command == "state") {
        need(line, 2, "state CONTROL [top]");
        Control& object = control(line, 1);
        auto* frame = dynamic_cast<TableFrame*>(&object);
        // Checked before anything is printed, so a wrong line leaves no partial output. It also
        // ensures that frame is not null where its top row is printed below.
        if (words.size() > 2 && (words[2] != "top" || !frame))
            fail(line.number, "usage: state FRAME top");
        m_transcript.state(object);
        if (words.size() > 2)
            m_transcript.frameTop(*frame);
    } else if (command == "caret") {
        need(line, 2, "caret FIELD");
        m_transcript.caret(fieldControl(line, 1));
    } else if (command == "menubar") {
        m_transcript.menuBar(rt);
    } else if (command == "windowmenu") {
        m_transcript.windowMenu(rt);
    } else if (command == "run") {
        // As the velta program runs the main form: open it, wait on it, close it.
        need(line, 2, "run MODULE");
        FormRef form(rt);
        std::string error;
        if (!deliver([&] { return form.open(words[1], WinStyle::Default, &error); }))
            fail(line.number, "cannot open " + words[1] + ": " + error);
        // This command does not return until the wait is over, so the lines that work the form
        // have to be played by steps nested inside it.
        form.wait();
        form.close();
    } else if (command == "active") {
        m_transcript.active(keyboardFocus(activeForm(line)));
    } else if (!executeExtra(line)) {
        // The driver's own commands are asked for last, so they can add names but not replace one
        // handled above.
        fail(line.number, "unknown command " + command);
    }
}

} // namespace host::ui
