// VELTALK2, the link field picker: the field names of the two tables the slots name, one
// list each; Ok hands the two current items back through the slots.
#include "common/hints.h"
#include "common/hot_key.h"
#include "common/names.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/form.h"
#include "host/ui/module.h"
#include "links/names.h"
#include "links/var_lib.h"

#include <string>
#include <vector>

namespace links {

namespace {

using host::ui::Event;
using host::ui::EventKind;
using host::ui::Field;

constexpr const char* OkHint = "Return the Selected Fields as the Linking Fields.";
constexpr const char* CloseHint = "Close without changing the current Linking Fields.";

class LinkFieldPickerForm final : public host::ui::Form {
public:
    explicit LinkFieldPickerForm(host::ui::Runtime& runtime)
        : Form(runtime, "VELTALK2", "", 6885, 5205)
        , m_varLib(runtime)
    {
        auto& page = addPage();
        // The heading is drawn twice, the upper-left copy over its shadow.
        page.addText("", {1980, 60, 2685, 555}, "Table Links");
        page.addText("", {1935, 30, 2685, 555}, "Table Links");
        page.addBox("", {165, 600, 6330, 3630}, true);
        page.addText("", {180, 615, 570, 255}, "Left");
        auto& leftName = page.addField(LeftTableName, {1110, 660, 1965, 345});
        auto& leftList = page.addListField(LeftListBox, {465, 990, 2610, 2880}, LeftList);
        page.addText("", {5970, 615, 510, 255}, "Right");
        auto& rightName = page.addField(RightTableName, {3465, 645, 1965, 345});
        auto& rightList = page.addListField(RightListBox, {3465, 990, 2610, 2880}, RightList);
        auto& ok = page.addButton(OkButton, {435, 4395, 1050, 525}, "Ok");
        auto& closeFrame = page.addBox("", {5010, 4395, 1080, 555}, true);
        auto& closeButton = closeFrame.addButton(CloseButton, {15, 15, 1050, 525}, "Close");

        page.on(EventKind::Open, [this, &leftName, &rightName](Event&) {
            m_varLib.open();
            leftName.setValue(m_varLib.GetVar1());
            rightName.setValue(m_varLib.GetVar2());
        });
        page.on(EventKind::Close, [this](Event&) { m_varLib.close(); });
        leftList.on(EventKind::Open,
            [this, &leftList, &leftName](Event&) { fillFieldList(leftList, leftName); });
        rightList.on(EventKind::Open,
            [this, &rightList, &rightName](Event&) { fillFieldList(rightList, rightName); });

        ok.on(EventKind::PushButton, [this, &leftList, &rightList](Event&) {
            m_varLib.SetVar1(leftList.list()->value());
            m_varLib.SetVar2(rightList.list()->value());
            this->close(true);
        });
        common::giveHint(*this, ok, OkHint);
        closeButton.on(EventKind::PushButton, [this](Event&) { formReturn(); });
        common::giveHint(*this, closeButton, CloseHint);

        common::installFormKeyHandler(*this);
    }

private:
    /// Fills the list with the field names of the table the name field shows, in field
    /// order, and makes the first one current; an empty list when the table won't open.
    void fillFieldList(Field& listBox, const Field& tableName)
    {
        auto& list = *listBox.list();
        list.setCount(0);
        const std::string name = tableName.text();
        host::data::TCursor table(session());
        if (!table.open(name)) {
            msgStop("Open File Error", "Uable to Open file:" + name);
            if (table.status().is(host::data::StatusCode::Busy))
                message(std::string(common::NoFieldsToList) + name
                    + std::string(common::LockedByAnotherUser));
            return;
        }
        std::vector<std::string> fieldNames;
        table.enumFieldNames(fieldNames);
        for (std::size_t i = 0; i < fieldNames.size(); ++i) {
            list.setSelection(static_cast<int>(i) + 1);
            list.setValue(fieldNames[i]);
        }
        list.setSelection(1);
        listBox.setValue(list.value());
    }

    VarLib m_varLib;
};

} // namespace

} // namespace links

VELTA_FORM_MODULE("VELTALK2", links::LinkFieldPickerForm)
