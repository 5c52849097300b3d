// The application window's status line. The system writes it (each write is a `status`
// line of the transcript); the host also writes and clears it itself, which only shows:
// a button's hint goes when the pointer leaves the button, a message left from before
// goes when long work starts, and the host says what its own work did (an export) or
// why the engine refused a query.
#pragma once

#include <string>
#include <string_view>

namespace host::ui {

class Control;
class Driver;

class StatusLine {
public:
    explicit StatusLine(Driver& driver)
        : m_driver(driver)
    {
    }

    /// The system writes `text` (Form::message).
    void write(std::string_view text);
    /// The host shows `text` itself.
    void note(std::string_view text);
    /// The text the system wrote last.
    const std::string& written() const { return m_written; }
    /// What the status line shows now.
    const std::string& shown() const { return m_shown; }

    /// The pointer moves onto `control`, whose MouseEnter handlers run between this and
    /// entered(): what they write is its hint. The hint of the control it left goes.
    void entering(const Control& control);
    void entered() { m_entering = nullptr; }
    /// The pointer leaves the control it is on: that control's hint goes.
    void left();
    /// Long work starts: a message left from before goes; the hint of the control under
    /// the pointer stays.
    void workStarts();

private:
    void clear();

    Driver& m_driver;
    std::string m_written;
    std::string m_shown;
    // Compared, never followed: a control may be gone by the time the pointer leaves it.
    const Control* m_pointerOn = nullptr;
    const Control* m_entering = nullptr;
    const Control* m_hintOf = nullptr; // the control whose hint is shown
};

} // namespace host::ui
