// What a driver (the Qt desktop or the headless script runner) does for the runtime:
// show boxes and prompts, the status line, the forms, the menu bar and reports, and
// run the nested loop of a modal wait.
#pragma once

#include "host/data/long_work.h"
#include "host/ui/form.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {
class Report;
}

namespace host::ui {

class Driver {
public:
    virtual ~Driver() = default;

    virtual void stopBox(std::string_view title, std::string_view text) = 0;
    virtual void infoBox(std::string_view title, std::string_view text) = 0;
    /// A modal prompt; returns the text the user confirmed (or left).
    virtual std::string prompt(std::string_view title, const std::string& initial, bool masked) = 0;
    /// A prompt for a text of at most `width` characters: typing and pasting stop there,
    /// and the prompt says so. A driver that can't stop the typing asks as prompt() does;
    /// the runtime cuts what comes back to the width.
    virtual std::string promptAtMost(
        std::string_view title, const std::string& initial, std::size_t width)
    {
        (void)width;
        return prompt(title, initial, false);
    }
    /// Asks for a file to open, or to save to, in `folder` first, of the type `filter`
    /// describes ("Selections (*.vsel)"); empty when the user cancels. A driver without
    /// file dialogs asks with a prompt.
    virtual std::string chooseFile(std::string_view title, const std::filesystem::path& folder,
        std::string_view filter, bool forSaving)
    {
        (void)folder;
        (void)filter;
        (void)forSaving;
        return prompt(title, {}, false);
    }
    /// Asks for one of `items` (a list the user picks from); the item chosen, empty when
    /// the user cancels. A driver without lists asks with a prompt, whose answer the
    /// caller matches against the items.
    virtual std::string chooseItem(std::string_view title, const std::vector<std::string>& items)
    {
        (void)items;
        return prompt(title, {}, false);
    }
    /// The system wrote the status line.
    virtual void statusChanged(const std::string& text) = 0;
    /// The host shows `text` on the status line itself (or clears it): no write of the
    /// system's, so no line of a transcript.
    virtual void statusNoted(const std::string& text) { (void)text; }

    /// A form was opened (it is still hidden), was shown, or was closed.
    virtual void formOpened(Form& form) = 0;
    virtual void formShown(Form& form) = 0;
    virtual void formClosed(Form& form) = 0;
    /// Runs the user's input (the desktop's events, the script's commands) until `done()`.
    virtual void runModal(const std::function<bool()>& done) = 0;

    virtual void menuBarChanged() = 0;
    /// Alt with a menu's mnemonic, when no handler took the key.
    virtual void openMenu(const std::string& label) = 0;
    /// The labels of the menus that the driver's window shows of its own after the
    /// system's (the desktop's Window and Help), which Alt with their mnemonic opens too.
    virtual std::vector<std::string> ownMenus() const { return {}; }
    /// Something in the model changed; redraw when convenient.
    virtual void modelChanged() = 0;
    virtual void setScreenUpdates(bool enabled) = 0;
    virtual void setMouseShape(MouseShape shape) = 0;
    virtual void maximize() = 0;
    virtual bool isMaximized() const = 0;
    virtual void setClipboard(const std::string& text) = 0;
    /// The text on the clipboard; empty when it holds none.
    virtual std::string clipboard() const = 0;
    virtual void showReport(const host::report::Report& report) = 0;
    /// The assistant's section or its suggested values changed.
    virtual void assistantChanged() { }
    /// Called from the assistant's worker thread when it has found something to show: the
    /// driver has Runtime::assistant().runPosted() run on the UI thread soon. A driver
    /// that plays a script shows it when the script asks (`assist`).
    virtual void wakeForAssistant() { }
    /// Runs long work to its end; `progress` is the work's, for showing it and for the
    /// user's cancel. This one runs it at once and shows nothing.
    virtual void runLongWork(std::string_view what,
        const std::function<void(host::data::WorkProgress&)>& work,
        host::data::WorkProgress& progress)
    {
        (void)what;
        work(progress);
    }
};

} // namespace host::ui
