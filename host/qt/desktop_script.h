// Plays a script of user actions on the desktop: each command goes through the same
// entry points of the runtime as the user's own input, with a short delay between
// commands so a person (or a screenshot) can follow. Boxes are dismissed and prompts
// answered as the headless driver does. Beyond the headless commands: `snap FILE`
// saves a picture of the screen, `pause MS` waits.
#pragma once

#include "host/ui/script.h"

#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

class QTimer;

namespace host::ui {
class Control;
class Form;
} // namespace host::ui

namespace host::qt {

class QtDriver;

class DesktopScript {
public:
    /// `out` receives the answers to show, state and menubar; errors go to `errors`.
    DesktopScript(QtDriver& driver, std::ostream& out, std::ostream& errors, int delayMs);
    ~DesktopScript();
    DesktopScript(const DesktopScript&) = delete;
    DesktopScript& operator=(const DesktopScript&) = delete;

    /// Plays the script to its end, then closes every form. Returns the exit status: 0,
    /// or 1 after an error (printed as "error line N: ...").
    int run(std::istream& script);

private:
    void tick();
    bool dismissDialog();
    void execute(const host::ui::ScriptLine& line);
    [[noreturn]] void fail(int line, const std::string& message);
    host::ui::Form& activeForm(const host::ui::ScriptLine& line);
    host::ui::Control& control(const host::ui::ScriptLine& line, std::size_t word);
    void snap(const std::string& file);

    QtDriver& m_driver;
    std::ostream& m_out;
    std::ostream& m_err;
    int m_delayMs;
    QTimer* m_timer;
    std::vector<host::ui::ScriptLine> m_lines;
    std::size_t m_next = 0;
    int m_lastLine = 0;
    bool m_finished = false;
    std::deque<std::string> m_answers;
};

} // namespace host::qt
