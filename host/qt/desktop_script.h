// Plays a script of user actions on the desktop: each command goes through the same
// entry points of the runtime as the user's own input, with a short delay between
// commands so a person (or a screenshot) can follow. Boxes are dismissed and prompts
// answered as the headless driver does. Beyond the headless commands: `snap FILE`
// saves a picture of the screen, `pause MS` waits, `arrange cascade|tile` chooses Window ›
// Cascade or Tile, and `reportwindow ...` works the active report window (its Chart
// view, Group By, About, a double click on a row).
#pragma once

#include "host/ui/script_player.h"

#include <iosfwd>
#include <memory>
#include <string>

class QTimer;

class QInputDialog;
class QString;

namespace host::qt {

class QtDriver;

class DesktopScript : public host::ui::ScriptPlayer {
public:
    /// The answers to show, state and menubar go to `transcript`; errors to `errors`.
    DesktopScript(
        QtDriver& driver, host::ui::Transcript& transcript, std::ostream& errors, int delayMs);
    ~DesktopScript() override;

    /// Plays the script to its end, then closes every form. Returns the exit status: 0,
    /// or 1 after an error (printed as "error line N: ...").
    int run(std::istream& script);

protected:
    bool deliver(const std::function<bool()>& input) override;
    bool executeExtra(const host::ui::ScriptLine& line) override;
    /// The form's focused object while the keyboard focus is in the form's window.
    const host::ui::Control* keyboardFocus(const host::ui::Form& form) const override;

private:
    void tick();
    bool dismissDialog();
    /// Puts the script's answer into a prompt as a user would.
    void enterAnswer(QInputDialog& input, const QString& answer);
    void snap(const std::string& file);
    /// The report window's own commands: its Chart view, Group By, the About block's
    /// place, a double click on a row.
    void reportWindow(const host::ui::ScriptLine& line);

    QtDriver& m_driver;
    std::ostream& m_err;
    int m_delayMs;
    std::unique_ptr<QTimer> m_timer;
    bool m_finished = false;
};

} // namespace host::qt
