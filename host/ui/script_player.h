// Plays a script of user actions against the runtime: reads its lines, runs one
// command at a time through the runtime's input entry points, answers prompts from the
// queued `answer` texts, and prints the answers to show, state, menubar and active.
// The headless driver plays it straight through; the desktop plays it on a timer.
#pragma once

#include "host/ui/script.h"
#include "host/ui/transcript.h"

#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace host::ui {

class Control;
class Field;
class Form;
class Runtime;

class ScriptPlayer {
public:
    ScriptPlayer(Runtime& runtime, Transcript& transcript, std::ostream& errors);
    virtual ~ScriptPlayer() = default;
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    /// Reads every line of the script (a line that does not split fails the script).
    void load(std::istream& script);
    /// Reads the script's lines as the session needs them, so that a program can give
    /// the commands one by one through a pipe, each after it read what the last printed.
    void stream(std::istream& script);
    /// True when no command is left (a streamed script: when its input has ended).
    bool atEnd();
    /// The command the next step runs; empty at the end.
    std::string nextCommand() { return atEnd() ? std::string() : m_lines[m_next].words[0]; }
    /// Runs the next command; false at the end of the script.
    bool step();
    /// The end of the script was reached while a form waits: that fails the script.
    [[noreturn]] void endedWhileWaiting();
    /// The text the next prompt returns: the first queued answer, else `initial`.
    std::string answerPrompt(const std::string& initial);
    bool hasAnswer() const { return !m_answers.empty(); }
    /// Prints "error line N: MESSAGE" and ends the process with status 1: the failure may
    /// come from deep inside nested waits, where nothing may go on.
    [[noreturn]] void fail(int line, const std::string& message);

protected:
    Runtime& runtime() const { return m_runtime; }
    /// Runs one input entry point of the runtime as the driver delivers user input.
    virtual bool deliver(const std::function<bool()>& input) { return input(); }
    /// Commands of one driver only; false when the line holds none of them.
    virtual bool executeExtra(const ScriptLine&) { return false; }
    /// The object the user's keys reach on the active form: the one with the focus,
    /// or null when the form's window does not take the keys.
    virtual const Control* keyboardFocus(const Form& form) const;
    int number(const ScriptLine& line, std::size_t word);
    void need(const ScriptLine& line, std::size_t words, const char* usage);

private:
    void execute(const ScriptLine& line);
    Form& activeForm(const ScriptLine& line);
    Control& control(const ScriptLine& line, std::size_t word);
    Field& fieldControl(const ScriptLine& line, std::size_t word);

    /// Reads the next line that holds a command; false at the end of the input.
    bool readLine(std::istream& script);

    Runtime& m_runtime;
    Transcript& m_transcript;
    std::ostream& m_err;
    std::istream* m_streamed = nullptr;
    std::vector<ScriptLine> m_lines;
    std::size_t m_next = 0;
    int m_lastLine = 0;
    std::deque<std::string> m_answers;
};

} // namespace host::ui
