// The desktop driver: shows the runtime's forms as subwindows of the application
// window, its boxes and prompts as Qt dialogs, its status line in the status bar and
// its menu bar in the window's, and runs a modal wait as a nested event loop.
#pragma once

#include "host/ui/driver.h"
#include "host/ui/transcript.h"

#include <QPointer>
#include <QProgressDialog>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QEventLoop;
class QTimer;

namespace host::ui {
class Runtime;
}

namespace host::qt {

class FormWindow;
class MainWindow;

class AssistantView;

class QtDriver : public host::ui::Driver {
public:
    /// Needs a QApplication. `transcript`, when given, receives the lines the headless
    /// driver prints for the same events (boxes, prompts, status, forms, menus, reports).
    explicit QtDriver(std::ostream* transcript = nullptr);
    ~QtDriver() override;
    QtDriver(const QtDriver&) = delete;
    QtDriver& operator=(const QtDriver&) = delete;

    /// The runtime this driver shows; set once, right after the runtime is made.
    void attach(host::ui::Runtime& runtime);
    host::ui::Runtime& runtime() const { return *m_runtime; }
    MainWindow& mainWindow() const { return *m_window; }

    /// Runs an entry point of the runtime for a user action, then redraws from the model
    /// and ends the modal waits that are over. An exception that escapes the action is
    /// reported as an internal error.
    void deliver(const std::function<void()>& action);
    /// Mirrors the model in every window now.
    void refreshAll();
    /// The subwindow of an open form; null for a closed or unknown one.
    FormWindow* windowFor(const host::ui::Form& form) const;
    /// Depth of the modal waits running.
    int modalDepth() const { return static_cast<int>(m_modals.size()); }

    void stopBox(std::string_view title, std::string_view text) override;
    void infoBox(std::string_view title, std::string_view text) override;
    std::string prompt(std::string_view title, const std::string& initial, bool masked) override;
    std::string promptAtMost(
        std::string_view title, const std::string& initial, std::size_t width) override;
    std::string chooseFile(std::string_view title, const std::filesystem::path& folder,
        std::string_view filter, bool forSaving) override;
    std::string chooseItem(std::string_view title, const std::vector<std::string>& items) override;
    void statusChanged(const std::string& text) override;
    void statusNoted(const std::string& text) override;
    void formOpened(host::ui::Form& form) override;
    void formShown(host::ui::Form& form) override;
    void formClosed(host::ui::Form& form) override;
    void runModal(const std::function<bool()>& done) override;
    void menuBarChanged() override;
    void openMenu(const std::string& label) override;
    std::vector<std::string> ownMenus() const override;
    void modelChanged() override;
    void setScreenUpdates(bool enabled) override;
    void setMouseShape(host::ui::MouseShape shape) override;
    void maximize() override;
    bool isMaximized() const override;
    void setClipboard(const std::string& text) override;
    std::string clipboard() const override;
    void showReport(const host::report::Report& report) override;
    void assistantChanged() override;
    /// From the assistant's worker: its findings are shown from the event loop.
    void wakeForAssistant() override;
    /// Runs the work beside the event loop, with the wait pointer and, past half a
    /// second, the progress box.
    void runLongWork(std::string_view what,
        const std::function<void(host::data::WorkProgress&)>& work,
        host::data::WorkProgress& progress) override;
    /// True while long work runs; the progress box while it shows (else null).
    bool isRunningLongWork() const { return m_longWork > 0; }
    QProgressDialog* progressBox() const { return m_progressBox.data(); }

private:
    /// Makes the text selected in the focused field the X11 primary selection.
    void publishSelection();
    std::string ask(
        std::string_view title, const std::string& initial, bool masked, std::size_t width);
    struct Modal;
    void checkModals();
    void updateInputBlocks();
    void restoreCursor();
    /// Gives the keyboard to the window of the form on top.
    void focusActiveForm();
    void execDialog(QDialog& dialog);

    std::optional<host::ui::Transcript> m_transcript;
    host::ui::Runtime* m_runtime = nullptr;
    std::unique_ptr<MainWindow> m_window;
    AssistantView* m_assistant; // the window's child
    std::map<const host::ui::Form*, QPointer<FormWindow>> m_forms;
    std::vector<Modal*> m_modals;
    QTimer* m_refreshTimer;
    QPointer<QProgressDialog> m_progressBox;
    int m_longWork = 0;
    bool m_updatesEnabled = true;
    int m_dialogs = 0; // boxes and prompts open: the model is mid-handler, no redraw
    bool m_waitCursor = false;
};

} // namespace host::qt
