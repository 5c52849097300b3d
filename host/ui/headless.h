// The headless driver: plays a script of user actions against the runtime and prints
// what the user would see as a transcript (boxes, prompts, the status line, forms
// opening and closing, reports, and the answers to show and state).
#pragma once

#include "host/ui/driver.h"
#include "host/ui/script_player.h"
#include "host/ui/transcript.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace host::ui {

class Runtime;

class HeadlessDriver : public Driver {
public:
    HeadlessDriver(std::ostream& transcript, std::ostream& errors);

    /// Runs the script to its end and then closes every open form, as the application's
    /// exit would. Returns the exit status: 0, or 1 after an error (printed as
    /// "error line N: ..." on the error stream).
    int run(Runtime& runtime, std::istream& script);
    /// The same with the commands read as they come (a script on a pipe).
    int runStreamed(Runtime& runtime, std::istream& script);

    void stopBox(std::string_view title, std::string_view text) override;
    void infoBox(std::string_view title, std::string_view text) override;
    std::string prompt(std::string_view title, const std::string& initial, bool masked) override;
    std::string chooseItem(std::string_view title, const std::vector<std::string>& items) override;
    void statusChanged(const std::string& text) override;
    void formOpened(Form& form) override;
    void formShown(Form&) override { }
    void formClosed(Form& form) override;
    /// Plays the next commands until `done()`; the script ending first fails it.
    void runModal(const std::function<bool()>& done) override;
    void menuBarChanged() override { }
    void openMenu(const std::string& label) override;
    void modelChanged() override { }
    void setScreenUpdates(bool) override { }
    void setMouseShape(MouseShape) override { }
    void maximize() override { m_maximized = true; }
    bool isMaximized() const override { return m_maximized; }
    void setClipboard(const std::string& text) override { m_clipboard = text; }
    std::string clipboard() const override { return m_clipboard; }
    void showReport(const host::report::Report& report) override;

private:
    int play(Runtime& runtime);
    Transcript m_transcript;
    std::ostream& m_err;
    Runtime* m_runtime = nullptr;
    std::unique_ptr<ScriptPlayer> m_player;
    bool m_maximized = false;
    std::string m_clipboard;
};

} // namespace host::ui
