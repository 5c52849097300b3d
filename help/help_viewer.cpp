// VELTAHLP: the help viewer. Shows one row of the help table (form key, control name and
// formatted text); the help routine puts it on the row, the bar's Next and Prev step
// through the table, and Close hands control back to the routine, which closes it.
#include "common/form_menu.h"
#include "common/hints.h"
#include "common/hot_key.h"
#include "help/names.h"
#include "host/ui/form.h"
#include "host/ui/module.h"

namespace help {

namespace {

using host::ui::EventKind;

class HelpViewerForm final : public host::ui::Form {
public:
    explicit HelpViewerForm(host::ui::Runtime& runtime)
        : Form(runtime, "VELTAHLP", "Velta Help", 8640, 6225)
    {
        auto& page = addPage();
        page.bindTable(HelpTable);

        auto& formName = page.addField(FormNameField, {150, 120, 2730, 555});
        formName.bindColumn(FmName);
        formName.setCaption("Form Name:", {90, 90, 1080, 240}, {1185, 90, 1410, 300});

        auto& objectName = page.addField(ObjectNameField, {2985, 120, 4545, 555});
        objectName.bindColumn(ObjName);
        objectName.setCaption("Object Name:", {30, 90, 1200, 240}, {1365, 90, 3030, 300});

        auto& helpText = page.addField(HelpTextField, {210, 870, 7215, 5535});
        helpText.bindColumn(HelpText);
        helpText.setDisplay(host::ui::FieldDisplay::Memo);

        // "Help Text" written downwards beside the memo, a blank line between the words.
        auto& label = page.addBox("", {7530, 1965, 480, 2370}, true);
        label.addText("", {120, 45, 210, 2250}, "H\ne\nl\np\n\nT\ne\nx\nt");

        auto& close = page.addButton(CloseButton, {7725, 5820, 870, 480}, "Close");
        close.on(EventKind::PushButton, [this](host::ui::Event&) { formReturn(); });
        common::giveHint(*this, close, "Close this form and return");

        page.on(EventKind::Arrive,
            [this](host::ui::Event&) { common::showFormMenuBar(Form::runtime()); });
        page.onMenu(
            [this](host::ui::MenuEvent& event) { common::handleFormMenuAction(*this, event); });

        common::installFormKeyHandler(*this);
    }
};

} // namespace

} // namespace help

VELTA_FORM_MODULE("VELTAHLP", help::HelpViewerForm)
