// The context help routine: the help row of a control, shown in the help viewer.
#include "common/context_help.h"

#include "common/names.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/form.h"

#include <string>

namespace common {

bool isHelpKey(const host::ui::KeyEvent& event)
{
    return event.vChar() == "VK_F1" && event.isShiftKeyDown();
}

// Looks for the control's own row first, then the form's general entry, and returns only once the
// viewer has been waited for.
void HelpMe(
    host::ui::Form& form, HelpCopy copy, std::string_view formName, std::string_view objectName)
{
    host::data::TCursor help(form.session());
    if (!help.open(HelpTable)) {
        form.msgStop("Help File Error",
            copy == HelpCopy::MainForm ? "Unable to open the help table::VELTA:VELTAHLP"
                                       : "Unable to Open the Help File-:VELTA:VELTAHLP");
        return;
    }
    const std::string key = host::toUpper(formName);
    const std::string noHelp = "Sorry, but there is no help available for the object:"
        + std::string(formName) + "." + std::string(objectName);
    // Column 1 holds the form name and column 2 the object name; both keys are upper-cased to
    // match the stored spelling.
    bool found = help.locate({{1, key}, {2, host::toUpper(objectName)}});
    if (!found) {
        // The catalogue form reports the missing entry before trying the general one, so it shows
        // this box twice when neither exists. The main form shows it once, after both searches
        // fail.
        if (copy == HelpCopy::CatalogueForm)
            form.msgStop("No Help Available", noHelp);
        found = help.locate({{1, key}, {2, GeneralEntry}});
        if (!found) {
            form.msgStop("No Help Available", noHelp);
            return;
        }
    }

    host::ui::FormRef viewer(form.runtime());
    // Opened hidden so that the resync to the found row comes before bringToTop().
    if (!viewer.open(HelpTable, host::ui::WinStyle::Hidden)) {
        form.msgStop(
            "Help Viewer Error", "Unable to open the help viewer:" + std::string(HelpTable));
        return;
    }
    if (host::ui::Control* field = viewer->attach(HelpViewerKeyField))
        field->resync(help);
    viewer.bringToTop();
    viewer.wait();
    // A close that fails after the wait is taken to mean that the viewer is already gone, which
    // merits only a status message.
    if (!viewer.close())
        form.message("Previous form already closed");
}

} // namespace common
