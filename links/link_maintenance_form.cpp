// VELTALK1's design, in design order, and the handlers of its page and controls.
#include "links/link_maintenance_form.h"

#include "common/hints.h"
#include "common/hot_key.h"
#include "host/ui/module.h"

namespace links {

namespace {

using host::ui::ActionEvent;
using host::ui::ActionId;
using host::ui::Event;
using host::ui::EventKind;

constexpr const char* LinkHint
    = "link two tables by selecting common fields/column of information.";
constexpr const char* UnLinkHint = "Remove all links between two Tables";
constexpr const char* CloseHint = "Return to the previous form";

constexpr const char* RefusedTitle = "Invalid Operation/Action";
constexpr const char* RefusedInsert
    = "Sorry, but you may not add a record here. Use the 'Link' button or the Table "
      "Maintenance Form to modify this forms data.";
constexpr const char* RefusedDelete
    = "Sorry, but you may not delete a record here. Use the 'Unlink' button or the Table "
      "Maintenance Form to modify this form's data.";

// Moves a column sideways only: its rectangle is read back and just x is replaced, so the width
// given to addColumn stays.
void placeColumn(host::ui::Field& column, int x)
{
    auto rect = column.rect();
    rect.x = x;
    column.setRect(rect);
}

} // namespace

LinkMaintenanceForm::LinkMaintenanceForm(host::ui::Runtime& runtime)
    : Form(runtime, "VELTALK1", "Table Link Maintenance Form", 8430, 5820)
    , m_varLib(runtime)
{
    buildDesign();
}

void LinkMaintenanceForm::buildDesign()
{
    auto& page = addPage();

    // The links frame has to exist before the joins frame, which is tied to it by follow() further
    // down.
    m_links = &page.addTableFrame(LinksFrame, {210, 255, 4395, 4005}, tables::Links.path);
    m_links->setRows(14, 255, 391);
    // The pointer column is bound to no table field, hence the empty field name, and is read-only
    // so that nothing can be typed into it.
    auto& pointer = m_links->addColumn(RowPointerColumn, "", 690, "Ptr");
    placeColumn(pointer, 105);
    pointer.setReadOnly(true);
    placeColumn(m_links->addColumn(TblName1Column, tables::TblName1, 1485, "Table"), 900);
    placeColumn(m_links->addColumn(TblName2Column, tables::TblName2, 1620, "Table"), 2490);
    auto& linkRow = m_links->record();
    linkRow.setColor(host::ui::Gray);
    linkRow.setOtherRowsColor(host::ui::Gray);
    // Arrive and Depart move the white background along with the current row; the other rows stay
    // gray.
    linkRow.on(EventKind::Arrive, [&linkRow](Event&) { linkRow.setColor(host::ui::White); });
    linkRow.on(EventKind::Depart, [&linkRow](Event&) { linkRow.setColor(host::ui::Gray); });

    m_joins = &page.addTableFrame(JoinsFrame, {210, 4455, 8295, 1530}, tables::Joins.path);
    m_joins->setRows(4, 255, 390);
    placeColumn(m_joins->addColumn(FldLink1Column, tables::FldLink1, 3900, "Field"), 105);
    placeColumn(m_joins->addColumn(FldLink2Column, tables::FldLink2, 3900, "Field"), 4110);
    // Ties the joins frame to the current links row through Seq, so moving in the upper frame
    // changes the field pairs shown below.
    m_joins->follow(*m_links, tables::Seq);

    // Positions inside a box count from that box's corner. Link stands at x 5745 + 330 = 6075 on
    // the page, and Close, one box deeper, at 5745 + 315 + 15 = 6075, so the two line up.
    auto& buttons = page.addBox("", {5745, 1034, 1650, 2356}, true);
    auto& linkButton = buttons.addButton(LinkButton, {330, 225, 1005, 450}, "Link");
    auto& unLinkButton = buttons.addButton(UnLinkButton, {330, 944, 1005, 450}, "Un-Link");
    auto& closeFrame = buttons.addBox("", {315, 1607, 1035, 480}, true);
    auto& closeButton = closeFrame.addButton(CloseButton, {15, 15, 1005, 450}, "Close");

    page.addBox("", {4860, 300, 885, 765}, true);
    page.addBox("", {7365, 300, 840, 765}, true);
    page.addBox("", {4860, 3375, 885, 765}, true);
    page.addBox("", {7380, 3375, 825, 765}, true);

    // The slot library must be open before link() can pass table names to the picker, so it is
    // attached here and held until the page closes.
    page.on(EventKind::Open, [this](Event&) {
        m_varLib.open();
        // Join values may be changed in place; adding and deleting rows stays refused.
        if (!m_joins->isEdit())
            m_joins->edit();
    });
    page.on(EventKind::Close, [this](Event&) { m_varLib.close(); });
    page.onAction([this](ActionEvent& event) { refuseRecordChanges(event); });

    linkButton.on(EventKind::PushButton, [this](Event&) { link(); });
    common::giveHint(*this, linkButton, LinkHint);
    unLinkButton.on(EventKind::PushButton, [this](Event&) { unLink(); });
    common::giveHint(*this, unLinkButton, UnLinkHint);
    closeButton.on(EventKind::PushButton, [this](Event&) { formReturn(); });
    common::giveHint(*this, closeButton, CloseHint);

    common::installFormKeyHandler(*this);
}

// Reads the names from the current links row and orders them, whichever column each stands in:
// "ROADS" and "AREAS" give first = "AREAS". link() and unLink() both rely on this order to find
// the pair's row.
TablePair LinkMaintenanceForm::currentPair() const
{
    return orderPair(
        get<host::ui::Field>(TblName1Column).text(), get<host::ui::Field>(TblName2Column).text());
}

// Stops the built-in insert or delete before telling the user why. Other actions pass through
// untouched, including the post that link() issues itself.
void LinkMaintenanceForm::refuseRecordChanges(ActionEvent& event)
{
    if (event.id() == ActionId::DataInsertRecord) {
        event.disableDefault();
        msgInfo(RefusedTitle, RefusedInsert);
    } else if (event.id() == ActionId::DataDeleteRecord) {
        event.disableDefault();
        msgInfo(RefusedTitle, RefusedDelete);
    }
}

void LinkMaintenanceForm::link()
{
    // The joins frame is the form's one editable table.
    if (!m_joins->isEdit())
        m_joins->edit();
    // Kept in a local because the slots are used both ways: they carry the table names to the
    // picker and bring the chosen field names back over them.
    const TablePair pair = currentPair();
    // Both slots must be filled before the picker opens, since its Open handler reads them to fill
    // its two lists.
    m_varLib.SetVar1(pair.first);
    m_varLib.SetVar2(pair.second);

    host::ui::FormRef picker(runtime());
    // Opened hidden so that it is already in place when it is brought to the top.
    picker.open(PickerForm, host::ui::WinStyle::Hidden);
    picker.setPosition(1200, 1200);
    picker.bringToTop();
    // Only the picker's Ok button closes it with true. After any other ending the slots may still
    // hold table names, so they are not read.
    if (picker.wait() == host::ui::WaitResult::ClosedTrue) {
        const std::string field1 = m_varLib.GetVar1();
        const std::string field2 = m_varLib.GetVar2();
        // The first slot's field belongs to pair.first and the second's to pair.second. A blank
        // field is refused without a box of its own, so this message is then the only one the user
        // sees.
        if (!JoinTables(pair.first, pair.second, field1, field2))
            msgStop("Create Link Error",
                "Error data:" + pair.first + "+" + pair.second + "+" + field1 + "+" + field2);
    }
    // A picker that is already gone is no error here; it is only mentioned in a message.
    if (!picker.close())
        message("Previous form already closed");
    // Reached whether or not a join was recorded, so cancelling the picker also posts the current
    // record.
    action(ActionId::DataPostRecord);
}

} // namespace links

VELTA_FORM_MODULE("VELTALK1", links::LinkMaintenanceForm)
