// The form runtime of one host process: the table session, the driver, the open forms
// in window order, the loaded modules and libraries, the status line and the menu bar.
// Both drivers feed user input through the entry points below, so the desktop and a
// script follow the same rules.
#pragma once

#include "host/report/chart.h"
#include "host/ui/assistant.h"
#include "host/ui/driver.h"
#include "host/ui/form.h"
#include "host/ui/library.h"
#include "host/ui/menu.h"
#include "host/ui/status_line.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {
class Session;
}
namespace host::report {
class AnswerDrill;
class ReportViewer;
} // namespace host::report

namespace host::ui {

class ModuleLoader;

class Runtime {
public:
    Runtime(host::data::Session& session, Driver& driver);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    host::data::Session& session() const { return m_session; }
    Driver& driver() const { return m_driver; }
    /// Where reports run: it hands them to the driver, which shows them.
    host::report::ReportViewer& reportViewer();

    /// The chart chosen for the main form's answer: the report window shows and prints
    /// it, the Selection menu saves it with the selection and opening one restores it.
    const std::optional<host::report::ChartSpec>& answerChart() const { return m_answerChart; }
    void setAnswerChart(std::optional<host::report::ChartSpec> chart)
    {
        m_answerChart = std::move(chart);
    }
    /// What asks again for the rows behind a row of an answer (the main form offers it
    /// while it is open); null when nothing does.
    host::report::AnswerDrill* answerDrill() const { return m_answerDrill; }
    void setAnswerDrill(host::report::AnswerDrill* drill) { m_answerDrill = drill; }

    /// Loads a form module by name from :VELTA: and runs its open handlers. Null, with the
    /// reason in `error`, when the module is missing, not a form or not one of ours.
    std::shared_ptr<Form> openForm(std::string_view path, WinStyle style, std::string& error);
    std::shared_ptr<LibraryInstance> openLibrary(std::string_view path, std::string& error);
    /// Makes `name` open a form built by `factory` instead of loading a module (tests,
    /// and hosts that link their forms in).
    using FormFactory = std::function<std::unique_ptr<Form>(Runtime&)>;
    void registerForm(const std::string& name, FormFactory factory);
    /// The open forms, bottom to top.
    std::vector<Form*> forms() const;
    /// The form on top that is shown: the one that takes input.
    Form* activeForm() const;
    /// A form that has been closed leaves the window order; the handle keeps it alive.
    void formClosed(Form& form);
    void formShown(Form& form);

    // Dialogs and the status line.
    void msgStop(std::string_view title, std::string_view text);
    void msgInfo(std::string_view title, std::string_view text);
    void message(std::string_view text);
    std::string view(std::string_view title, const std::string& initial, bool masked);
    /// A prompt for at most `width` characters; a longer text that comes back (a script's
    /// answer) is cut to the width, and the status line says the field is full.
    std::string viewAtMost(std::string_view title, const std::string& initial, std::size_t width);
    /// What the system wrote on the status line last.
    const std::string& status() const { return m_statusLine.written(); }
    /// The host's own text on the status line (what its work did, why the engine refused
    /// a query); it shows, but is no write of the system's.
    void noteStatus(std::string_view text) { m_statusLine.note(text); }
    /// What the status line shows now.
    const std::string& statusShown() const { return m_statusLine.shown(); }

    void showMenuBar(const Menu& menu);
    /// The bar shown; null before any form showed one.
    const Menu* menuBar() const { return m_menuBar ? &*m_menuBar : nullptr; }
    /// Gives `form` a menu of the application window's own, shown after the bar while the
    /// form is active; it goes when the form closes.
    void setWindowMenu(Form& form, WindowMenu menu);
    /// The window menu of the active form; null when it has none.
    const WindowMenu* windowMenu() const;
    /// The application window's assistant (its status bar section, suggested values).
    Assistant& assistant() { return *m_assistant; }
    /// Runs `handler` at the end of every user input while `form` is active, so that the
    /// form can keep the assistant in step with what is being typed; it goes, with what
    /// the assistant shows, when the form closes.
    void setAssistHandler(Form& form, std::function<void()> handler);
    void delayScreenUpdates(bool hold);
    /// The user presses Cancel in the box of the next long work, as soon as it starts
    /// (a script's cancel: its timing is the script's, not the work's).
    void cancelNextLongWork() { ++m_cancelsQueued; }
    /// Brings the tables of the open forms up to date, as a display showing them would:
    /// after every user input, when a form opens and before a wait. What the forms show
    /// then never depends on when a driver draws them.
    void syncViews();
    /// Reads again the lists of the open forms whose tables changed since they were read
    /// (another user's commit: the engine sees other processes' commits), keeping each
    /// one's selected item; when lists of the active form changed, the status line says
    /// so. Every input starts with it; the desktop also calls it when the application
    /// window is active again.
    void followData();
    void changed() { m_driver.modelChanged(); }

    // User input, as the drivers deliver it. Each returns false when the object is not
    // on the active form or cannot take that input.
    bool clickButton(Control& button);
    bool pressKey(const KeyPress& key);
    bool focus(Control& control);
    /// Clicks item n of a list (given as the list or the field that holds it).
    bool selectItem(Control& listOrField, int item);
    /// Double-clicks the control: item n of a list, or the nth character of a field's
    /// text, which selects the word there (n > 0).
    bool doubleClick(Control& control, int item);
    /// Chooses the item with this text in a drop-down field.
    bool chooseItem(Field& field, std::string_view text);
    /// Replaces the field's text (a frame column: in the current row), as much of it as
    /// the field's width holds.
    bool typeText(Field& field, std::string_view text);
    /// Drags the mouse across the field's text from one caret position to another (0
    /// stands before the first character): the caret goes to `to`, selecting from `from`.
    bool dragText(Field& field, std::size_t from, std::size_t to);
    /// Pastes `text` at caret position `at` of the field, as a middle click pastes the
    /// X11 primary selection: the caret goes there, then the text goes in as Ctrl+V's.
    bool pasteAt(Field& field, std::size_t at, std::string_view text);
    /// Moves the frame to row n; false, with the frame where it stood, when the row is
    /// not there or the record being edited can't be posted (a box has said why).
    bool moveToRow(TableFrame& frame, int64_t row);
    /// Scrolls the frame's view to start at `top` (its scroll bar); the current row
    /// moves into the view when it leaves it.
    bool scrollFrame(TableFrame& frame, int64_t top);
    bool hover(Control& control);
    /// The mouse leaves the control it was on: the hint that control showed goes.
    void leave();
    /// Clicks item n of the values the assistant suggests under the field being edited.
    bool takeSuggestion(int item);
    /// Chooses the menu item with this identifier from the bar, else from the window menu;
    /// false when greyed or absent.
    bool chooseMenu(int id);
    /// Finds an item of the bar, else of the window menu, by its menu's and its own label.
    std::optional<MenuItem> findMenuItem(
        std::string_view menuLabel, std::string_view itemLabel) const;
    bool closeBox(Form& form);
    /// Closes every form, the top one first (the application window's close).
    void closeAll();

private:
    /// Lives for one user input: the lists follow their tables when it starts, so that
    /// the input meets what another user left, and the views are brought up to date when
    /// it ends.
    struct InputScope {
        explicit InputScope(Runtime& owner)
            : runtime(owner)
        {
            // A failure of the storage met before this input is not this input's.
            owner.m_session.clearFailure();
            owner.followData();
        }
        ~InputScope()
        {
            runtime.syncViews();
            runtime.runAssistHandler();
        }
        InputScope(const InputScope&) = delete;
        InputScope& operator=(const InputScope&) = delete;
        Runtime& runtime;
    };
    void runAssistHandler();
    class DriverReportViewer;
    class DriverWorkRunner;
    std::shared_ptr<Form> showOpened(std::shared_ptr<Form> form, WinStyle style);
    bool acceptsInput(const Control& control) const;

    host::data::Session& m_session;
    Driver& m_driver;
    std::vector<std::shared_ptr<Form>> m_forms;
    std::unique_ptr<ModuleLoader> m_modules;
    std::map<std::string, FormFactory> m_factories;
    std::map<std::string, std::weak_ptr<LibraryInstance>> m_libraries;
    StatusLine m_statusLine;
    std::optional<Menu> m_menuBar;
    std::map<const Form*, WindowMenu> m_windowMenus;
    std::map<const Form*, std::function<void()>> m_assistHandlers;
    int m_screenHolds = 0;
    std::unique_ptr<DriverReportViewer> m_reportViewer;
    std::optional<host::report::ChartSpec> m_answerChart;
    host::report::AnswerDrill* m_answerDrill = nullptr;
    std::unique_ptr<DriverWorkRunner> m_workRunner;
    int m_cancelsQueued = 0;
    // Last: its worker stops first when the runtime goes.
    std::unique_ptr<Assistant> m_assistant;
};

} // namespace host::ui
