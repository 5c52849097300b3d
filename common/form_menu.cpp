// The form menu bar and the handling of its commands.
#include "common/form_menu.h"

#include "host/ui/form.h"
#include "host/ui/menu.h"
#include "host/ui/runtime.h"

namespace common {

using host::ui::MenuDisabled;
using host::ui::MenuEnabled;
using host::ui::MenuGrayed;
using host::ui::PopUpMenu;
using host::ui::UserMenu;

void showFormMenuBar(host::ui::Runtime& runtime)
{
    // Both flags together mark the entries that handleFormMenuAction() has no case for; the
    // enabled entries are exactly the five it handles. Enabling another entry therefore needs a
    // case there too.
    constexpr int Greyed = MenuGrayed + MenuDisabled;
    PopUpMenu file;
    // Identifiers are sent with the UserMenu offset, so this entry is UserMenu + 101. The handler
    // subtracts the same offset.
    file.addText("&New", Greyed, UserMenu + FileNew);
    file.addText("C&Lose", MenuEnabled, UserMenu + FileClose);
    file.addText("E&xit", Greyed, UserMenu + FileExit);

    PopUpMenu edit;
    edit.addText("Cut\tShift+Del", Greyed, UserMenu + EditCut);
    edit.addText("Copy\tCtrl+Ins", MenuEnabled, UserMenu + EditCopy);
    edit.addText("Paste\tShift+Ins", Greyed, UserMenu + EditPasteClip);
    edit.addSeparator();
    edit.addText("Field View\tF2", MenuEnabled, UserMenu + FieldView);

    PopUpMenu record;
    record.addText("&Next", MenuEnabled, UserMenu + RecordNext);
    record.addText("&Prev", MenuEnabled, UserMenu + RecordPrev);
    record.addSeparator();
    record.addText("&Edit\tF9", Greyed, UserMenu + RecordEdit);
    record.addText("&Insert\tIns", Greyed, UserMenu + RecordIns);
    record.addText("&Delete\tCtrl+Del", Greyed, UserMenu + RecordDel);
    record.addSeparator();
    record.addText("&Cancel\tCtrl+Del", Greyed, UserMenu + RecordCancel);

    PopUpMenu folder;
    folder.addText("&Open", Greyed, UserMenu + FolderOpen);
    folder.addText("&Close", Greyed, UserMenu + FolderClose);

    // The pop-ups are moved into the bar, so the local menus must not be filled any further after
    // this point.
    host::ui::Menu bar;
    bar.addPopUp("&File", std::move(file));
    bar.addPopUp("&Edit", std::move(edit));
    bar.addPopUp("&Record", std::move(record));
    bar.addPopUp("F&older", std::move(folder));
    bar.show(runtime);
}

// Copy, Field View, Next and Prev are passed to whatever object is active at that moment, so their
// effect depends on the focus. Only the close command acts on the form itself.
void handleFormMenuAction(host::ui::Form& form, host::ui::MenuEvent& event)
{
    using host::ui::ActionId;
    // With the offset taken off, UserMenu + 204 becomes 204 and selects FieldView.
    switch (event.id() - UserMenu) {
    case FileClose:
        form.close();
        break;
    case EditCopy:
        form.active()->action(ActionId::EditCopySelection);
        break;
    case FieldView:
        form.active()->action(ActionId::EditToggleFieldView);
        break;
    case RecordNext:
        form.active()->action(ActionId::DataNextRecord);
        break;
    case RecordPrev:
        form.active()->action(ActionId::DataPriorRecord);
        break;
    // Identifiers that match no case, such as those of the greyed entries, pass through with the
    // event untouched.
    default:
        break;
    }
}

} // namespace common
