// The main form's design, its opening, the choice of a table with the filling of the
// source list, Table Maintenance, Close, the hints, context help and the menu bar.
#include "query/velta_form.h"

#include "common/context_help.h"
#include "common/form_menu.h"
#include "common/hints.h"
#include "common/hot_key.h"
#include "common/names.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/ui/module.h"
#include "host/ui/runtime.h"
#include "query/catalogue_password.h"
#include "query/names.h"
#include "query/wait_pointer.h"
#include "query/working_tables.h"

#include <utility>

namespace query {

using host::ui::Button;
using host::ui::Control;
using host::ui::Event;
using host::ui::EventKind;
using host::ui::Field;
using host::ui::KeyEvent;
using host::ui::List;
using host::ui::Picture;
using host::ui::TableFrame;

namespace {

// Both members are views, so the text they refer to must outlive the table, as string literals do.
struct Hint {
    std::string_view control;
    std::string_view text;
};

// Each entry must name a button of the design, since attachHandlers looks it up as a Button. The
// IncludeAdd buttons move fields into the included list; the SourceAdd buttons take them back out
// of it.
constexpr Hint Hints[] = {
    {QueryButton, "Based on the selected list, show the resulting query answer."},
    {TableMaintenanceButton, "Maintain a list of Velta Query tables."},
    {CloseButton, "Close this form and return."},
    {HelpButton, "Help Screen"},
    {IncludeAddAllBtn, "Move all of the list field names to the Included list"},
    {IncludeAddBtn, "Move the currently selected name to the 'Included' list."},
    {SourceAddBtn, "Remove the selected field name from the include list."},
    {SourceAddAllBtn, "Remove all of the listed items that belong to the current table."},
    {ClearButton, "Clear the Selected Fields List."},
    {UpButton, "Move the item UP one in the list"},
    {DownButton, "Move the selected item DOWN one position in the list."},
};

} // namespace

VeltaForm::VeltaForm(host::ui::Runtime& runtime)
    : Form(runtime, "VELTA", "Velta Querying", 11340, 5760)
    , m_composer(runtime.session())
    , m_drill(runtime.session())
{
    // The design comes first because attachHandlers looks up the page and the controls by name,
    // and they must exist by then.
    buildDesign();
    attachHandlers();
}

void VeltaForm::buildDesign()
{
    auto& page = addPage();
    page.addText("", {387, 60, 4200, 165}, "User-Configurable Querying Routine");

    // The included-fields frame comes first: it is in edit mode before the source list
    // and the description field open.
    auto& included = page.addBox(IncludedBox, {4314, 1722, 6813, 3168});
    auto& frame = included.addTableFrame(IncludedFrame, {66, 78, 6543, 2430}, IncludedSourceTable);
    // Table and field name are read-only because rows enter the frame through the buttons; the
    // filter is the one column the user types into.
    frame.addColumn(TblNameColumn, tables::TblName, 1395, "Table").setReadOnly(true);
    frame.addColumn(FldNameColumn, tables::FldName, 2386, "Field").setReadOnly(true);
    frame.addColumn(FldFilterColumn, tables::FldFilter, 2162, "Filter");
    frame.setRows(MaxFieldToShow, 240, 270);
    included.addButton(ClearButton, {576, 2553, 525, 525}, "", Picture::RedCross);
    included.addButton(UpButton, {2268, 2607, 429, 429}, "", Picture::TriangleUp);
    included.addButton(DownButton, {2919, 2607, 429, 429}, "", Picture::TriangleDown);
    page.addText("", {4476, 1472, 1650, 240}, "Included Fields:");

    page.addText("", {246, 1472, 1500, 240}, "Source Fields:");
    auto& sourceBox = page.addBox(SourceBox, {102, 1722, 2715, 3168});
    sourceBox.addListField(SourceListBox, {204, 228, 2304, 2694}, SourceList);

    auto& column = page.addBox("", {3075, 1722, 990, 3168});
    column.addButton(IncludeAddAllBtn, {138, 168, 714, 594}, "", Picture::DoubleArrowRight);
    column.addButton(IncludeAddBtn, {138, 878, 714, 594}, "", Picture::ArrowRight);
    column.addButton(SourceAddBtn, {138, 1708, 714, 594}, "", Picture::ArrowLeft);
    column.addButton(SourceAddAllBtn, {138, 2388, 714, 594}, "", Picture::DoubleArrowLeft);

    page.addButton(QueryButton, {533, 5088, 1545, 438}, "Query", Picture::Lightning);

    auto& tableBox = page.addBox("", {135, 225, 7455, 1095});
    auto& framed = tableBox.addBox("", {285, 165, 6930, 780}, true);
    framed.addText("", {735, 105, 540, 270}, "Table:");
    // The drop-down's list is only named here; chooseFirstDescription binds it to its data source
    // when the field opens.
    framed.addDropDownField(TableDescription, {1305, 105, 3135, 270}, TableDescriptionList);
    framed.addText("", {315, 450, 960, 270}, "File Name:");
    // Read-only: NewCurrentTable writes the chosen table's path here, or "error" when none was
    // found.
    framed.addField(SourceTableNameFld, {1305, 390, 4260, 315}).setReadOnly(true);
    framed.addButton(TableMaintenanceButton, {5457, 93, 1290, 603}, "Table Maintenance");

    page.addButton(HelpButton, {10245, 285, 900, 900}, "Shift+F1", Picture::QuestionMark);
    page.addText("", {4605, 5205, 1800, 240}, "Rev. 5.0  08/25/95");
    page.addBox("", {9026, 5088, 1545, 438}).addButton(CloseButton, {0, 0, 1545, 438}, "Close");
}

void VeltaForm::attachHandlers()
{
    // The form-level open also sees every control's open first; only its own counts.
    on(EventKind::Open, [this](Event& e) {
        if (e.isPreFilter())
            return;
        setUpWorkingTables(*this);
        installSelectionMenu();
        // The runtime is given a pointer to a member of this form, so the close handler has to
        // withdraw it before the form goes away.
        runtime().setAnswerDrill(&m_drill);
        installAssistant();
    });
    on(EventKind::Close, [this](Event& e) {
        if (e.isPreFilter())
            return;
        // The included rows are saved before the composer is released and the drill withdrawn.
        saveLastSelection();
        m_composer.release();
        // Withdrawn only if it is still this form's own, so that a drill registered since by
        // someone else stays in place.
        if (runtime().answerDrill() == &m_drill)
            runtime().setAnswerDrill(nullptr);
    });
    // At form level the help key looks up the control's name in capitals; the list and the
    // description field below have handlers of their own that pass the name as it is.
    common::installFormKeyHandler(*this, [this](KeyEvent& e) { showHelp(e, ThisFormName, true); });

    auto& page = *this->page();
    page.on(EventKind::Open, [this](Event&) { openPage(); });
    // The opening shows the wait pointer from the page's open until the page is arrived at.
    page.on(EventKind::Arrive, [this](Event&) {
        setMouseShape(host::ui::MouseShape::Arrow);
        common::showFormMenuBar(runtime());
    });
    page.onMenu([this](host::ui::MenuEvent& e) { common::handleFormMenuAction(*this, e); });

    includedFrame().on(EventKind::Open, [this](Event&) {
        if (!includedFrame().isEdit())
            includedFrame().edit();
    });
    get<Field>(SourceListBox).on(EventKind::Open, [this](Event&) { sourceList().setCount(0); });
    sourceList().onKey([this](KeyEvent& e) { showHelp(e, ThisFormName, false); });
    // A double click presses the button instead of calling its method, so both ways of including a
    // field run the same handler.
    sourceList().on(
        EventKind::MouseDouble, [this](Event&) { get<Button>(IncludeAddBtn).pushButton(); });

    auto& description = get<Field>(TableDescription);
    description.on(EventKind::Open, [this](Event&) { chooseFirstDescription(); });
    // A new description leads to NewCurrentTable here, which finds the table and refills the
    // source list.
    description.on(EventKind::NewValue,
        [this](Event&) { NewCurrentTable(get<Field>(TableDescription).text()); });
    description.onKey([this](KeyEvent& e) { showHelp(e, DescriptionHelpKey, false); });

    // Adding a button takes an entry here as well as its place in buildDesign; the loop below
    // wires each name to its method.
    const std::pair<std::string_view, void (VeltaForm::*)()> buttons[] = {
        {QueryButton, &VeltaForm::runQuery},
        {TableMaintenanceButton, &VeltaForm::maintainTables},
        {CloseButton, &VeltaForm::formReturn},
        {IncludeAddAllBtn, &VeltaForm::includeAllFields},
        {IncludeAddBtn, &VeltaForm::includeSelectedField},
        {SourceAddBtn, &VeltaForm::returnCurrentRow},
        {SourceAddAllBtn, &VeltaForm::returnRowsOfCurrentTable},
        {ClearButton, &VeltaForm::clearSelection},
        {UpButton, &VeltaForm::moveCurrentRowUp},
        {DownButton, &VeltaForm::moveCurrentRowDown},
    };
    // The member pointer is copied into each handler, since the array is local and gone by the
    // time a button is pressed.
    for (const auto& [name, action] : buttons)
        get<Button>(name).on(
            EventKind::PushButton, [this, action = action](Event&) { (this->*action)(); });
    get<Button>(HelpButton).on(EventKind::PushButton, [this](Event& e) {
        common::HelpMe(*this, common::HelpCopy::MainForm, ThisFormName, e.getTarget()->name());
    });
    for (const auto& hint : Hints)
        common::giveHint(*this, get<Button>(hint.control), hint.text);
}

void VeltaForm::openPage()
{
    setMouseShape(host::ui::MouseShape::Wait);
    projectViewerClose();
    if (!isMaximized())
        maximize();
    setPosition(100, 100);
}

// Keys other than the help key return at once and keep their usual effect. `formKey` and the
// control's name together choose the help text.
void VeltaForm::showHelp(KeyEvent& event, std::string_view formKey, bool upperCaseName)
{
    if (!common::isHelpKey(event))
        return;
    const std::string& name = event.getTarget()->name();
    common::HelpMe(
        *this, common::HelpCopy::MainForm, formKey, upperCaseName ? host::toUpper(name) : name);
    // Help has been shown, so the key's default action is suppressed.
    event.disableDefault();
}

List& VeltaForm::sourceList() const
{
    return get<List>(SourceList);
}

TableFrame& VeltaForm::includedFrame() const
{
    return get<TableFrame>(IncludedFrame);
}

std::string VeltaForm::currentRowText(std::string_view column) const
{
    return get<Field>(column).text();
}

// Runs when the drop-down opens and again after Table Maintenance, binding the list to its source
// each time. The entry must be selected before value() is read, because the field takes its text
// from the selection.
void VeltaForm::chooseFirstDescription()
{
    auto& description = get<Field>(TableDescription);
    List& descriptions = *description.list();
    descriptions.setDataSource(std::string(TableDescriptionSource));
    descriptions.setSelection(1);
    description.setValue(descriptions.value());
}

void VeltaForm::NewCurrentTable(const std::string& newTableDesc)
{
    std::string fileName = "error";
    // Cleared before the lookup, so that every failure below leaves the name blank, which is what
    // the later test relies on. On success a catalogue name of CUST.DB, for instance, gives the
    // file name ":WORK:CUST.DB".
    m_currentTableName.clear();
    host::data::TCursor catalogue(session());
    if (!catalogue.open(VeltaTablesName)) {
        msgStop("file error", "Unable to open the list of searchable tables.");
    } else if (!catalogue.locate(tables::TblDesc, newTableDesc)) {
        msgStop("locate error",
            "Unable to locate the table name based on its description:" + newTableDesc);
    } else {
        m_currentTableName = catalogue.value(tables::TblName).display();
        fileName = ":WORK:" + m_currentTableName;
    }
    get<Field>(SourceTableNameFld).setValue(fileName);

    // Emptied whether or not a table was found, so the previous table's fields do not linger.
    // FillListBox depends on it too, as it only appends.
    sourceList().setCount(0);
    // Screen updates are held while the list is refilled and must be released afterwards. The
    // early returns in listFieldsOf all come back here, so the release below is reached.
    delayScreenUpdates(true);
    // With no table found the file name is "error", which names nothing to list, even
    // when the working directory happens to hold a table called ERROR.
    if (!m_currentTableName.empty())
        listFieldsOf(fileName);
    delayScreenUpdates(false);
}

// Goes through attach, the table test and the reading of the structure in turn. Each failure tells
// the user and returns, leaving the list as empty as the caller made it.
void VeltaForm::listFieldsOf(const std::string& fileName)
{
    host::data::Table table(session());
    if (!table.attach(fileName)) {
        msgStop("Attach Error", "Unable to attach to:" + fileName);
        return;
    }
    if (!table.isTable()) {
        // A lock is tested first, because a busy table also fails isTable. Of the rest, a file
        // that exists but can't be opened is told apart from one that is not there.
        const std::string_view why = table.status().is(host::data::StatusCode::Busy)
            ? common::LockedByAnotherUser
            : table.resolved().exists ? " does not open as a table."
                                      : " is missing from the working directory.";
        message(std::string(common::NoFieldsToList) + fileName + std::string(why));
        return;
    }
    host::data::TCursor structure(session());
    // Fills the cursor with one row per field of the table; FillListBox reads the names from its
    // "Field Name" column.
    if (!table.enumFieldStruct(structure)) {
        msgStop("Field Names Error", "Unable to get the field names for table:" + fileName);
        return;
    }
    FillListBox(structure);
    List& list = sourceList();
    // The list stays empty when every field of the table is already included; then there is no
    // first entry to select or to show in the list's field.
    if (list.count() > 0) {
        list.setSelection(1);
        get<Field>(SourceListBox).setValue(list.value());
    }
}

// Offers only the fields not yet included, in the order the structure gives them. Expects an empty
// source list and m_currentTableName already set to the table that `structure` describes.
void VeltaForm::FillListBox(host::data::TCursor& structure)
{
    // Held for the whole method, so the arrow also returns when the included table can't be
    // opened.
    const WaitPointer busy(*this);
    host::data::TCursor included(session());
    if (!included.open(IncludedSourceTable)) {
        msgStop("File ERROR", "Unable to open the Included Fields Table.");
        return;
    }
    List& list = sourceList();
    // The loop body runs before its condition is tested, so an empty structure has to be kept out
    // here.
    if (structure.nRecords() > 0 && structure.home()) {
        do {
            const std::string name = structure.value("Field Name").display();
            // Table and field must both match. If ID of ORDERS.DB is included, ID of CUST.DB is
            // still offered.
            if (!included.locate(
                    {{tables::TblName, m_currentTableName}, {tables::FldName, name}})) {
                // Selecting one past the end and setting the value appends an entry: with 3 names
                // listed, the new one becomes number 4.
                list.setSelection(list.count() + 1);
                list.setValue(name);
            }
        } while (structure.nextRecord());
    }
    // The lookups above have moved this cursor, and the frame is brought to where it now stands.
    UpdateLists(included);
}

void VeltaForm::UpdateLists(host::data::TCursor& cursor)
{
    includedFrame().resync(cursor);
}

// Asks for the catalogue password, and only an accepted one reaches the catalogue form. A password
// that is not set or can't be checked is explained to the user; a wrong one ends the method
// without a message.
void VeltaForm::maintainTables()
{
    const std::string entry = view("Password", {}, true);
    switch (checkCataloguePassword(cataloguePasswordLookup(session().aliases().velta), entry)) {
    case PasswordCheck::NotSet:
        message("No catalogue password is set: run velta passwd");
        return;
    case PasswordCheck::Unusable:
        message("The stored catalogue password can't be checked: set it again with velta passwd");
        return;
    case PasswordCheck::Refused:
        return;
    case PasswordCheck::Accepted:
        break;
    }

    host::ui::FormRef catalogue(runtime());
    // Opened hidden and shown only after it has been positioned, so it does not appear in one
    // place and jump to another.
    catalogue.open(CatalogueForm, host::ui::WinStyle::Hidden);
    catalogue.setPosition(500, 500);
    catalogue.bringToTop();
    // Waits until the user has finished with the catalogue form. It may already be closed by then,
    // and in that case close() returns false.
    catalogue.wait();
    if (!catalogue.close())
        message("Previous form already closed");
    // The catalogue may have changed meanwhile, so the drop-down is bound again and starts from
    // its first entry; the table chosen before is not restored.
    chooseFirstDescription();
}

} // namespace query

// Stands outside the namespace, hence the qualified class name. The module's name is the same one
// the constructor gives the form.
VELTA_FORM_MODULE("VELTA", query::VeltaForm)
