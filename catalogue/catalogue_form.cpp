// The catalogue form's design, its opening and closing, the hints, keys, help and menu
// commands, and the Define Multi-Tables Links button. The module exports it as VELTATBS.
#include "catalogue/catalogue_form.h"

#include "catalogue/catalogue_edits.h"
#include "catalogue/links_rebuild.h"
#include "common/context_help.h"
#include "common/form_menu.h"
#include "common/hints.h"
#include "common/hot_key.h"
#include "host/base/text.h"
#include "host/data/session.h"
#include "host/ui/module.h"
#include "query/wait_pointer.h"

#include <utility>
#include <vector>

namespace catalogue {

using host::ui::Event;
using host::ui::EventKind;
using host::ui::Field;
using host::ui::KeyEvent;
using host::ui::List;
using host::ui::Picture;

// The order matters: attachHandlers uses the list and field pointers that buildDesign sets and
// looks up buttons by the names given there.
CatalogueForm::CatalogueForm(host::ui::Runtime& runtime)
    : Form(runtime, "VELTATBS", "Table Maintenance", 10005, 4950)
{
    buildDesign();
    attachHandlers();
}

// Design order is the order in which the controls open and in which the page lists its
// objects: the right group, then the left group, then the rest.
void CatalogueForm::buildDesign()
{
    auto& page = addPage();

    auto& included = page.addBox(IncludedBox, {3687, 312, 6285, 3723});
    included.addButton(SourceAddAllBtn, {147, 443, 714, 594}, "", Picture::DoubleArrowLeft);
    included.addButton(SourceAddBtn, {147, 1203, 714, 594}, "", Picture::ArrowLeft);
    // The field is kept as well as its list, because selecting an item must also update the value
    // the field shows.
    m_tableField = &included.addListField(TableListBox, {1005, 123, 2310, 2454}, TableList);
    included.addButton(UpButton, {1620, 2637, 429, 429}, "", Picture::TriangleUp);
    included.addButton(DownButton, {2271, 2637, 429, 429}, "", Picture::TriangleDown);
    m_descField = &included.addListField(DescListBox, {3723, 123, 2310, 2460}, DescList);
    included.addButton(ModifyDescButton, {3723, 2637, 2310, 429}, "Modify Description");
    included.addButton(LinkTablesButton, {1023, 3156, 5010, 429}, "Define Multi-Tables Links");

    auto& source = page.addBox(SourceBox, {102, 312, 3480, 3708});
    m_sourceField = &source.addListField(SourceListBox, {114, 108, 2304, 3414}, SourceList);
    source.addButton(IncludeAddAllBtn, {2571, 443, 714, 594}, "", Picture::DoubleArrowRight);
    source.addButton(IncludeAddBtn, {2571, 1203, 714, 594}, "", Picture::ArrowRight);

    page.addText("", {336, 62, 1635, 273}, "Source Tables:");
    page.addText("", {4692, 47, 1635, 288}, "Included Tables:");
    page.addText("", {7410, 47, 1590, 288}, "Description:");

    auto& workingDirectory = page.addField("", {255, 4380, 6795, 510});
    workingDirectory.setCaption("Working Directory:", {60, 111, 1680, 288}, {1800, 111, 4935, 288});
    // Given as a calculation that asks the session, so no copy of the path is kept in the form.
    workingDirectory.setCalculation([this] { return host::data::Value(session().workingDir()); });

    auto& closeFrame = page.addBox("", {7272, 4431, 1107, 435}, true);
    closeFrame.addButton(CloseButton, {15, 12, 1080, 408}, "Close");
    page.addButton(HelpButton, {8895, 4320, 900, 900}, "Shift+F1", Picture::QuestionMark);

    // The lists belong to fields built above, so they can be fetched only after all three fields
    // exist.
    m_sourceList = m_sourceField->list();
    m_tableList = m_tableField->list();
    m_descList = m_descField->list();
}

void CatalogueForm::attachHandlers()
{
    auto& page = *this->page();
    // The wait pointer set here stays through the opening of the lists and is turned back when the
    // page arrives.
    page.on(EventKind::Open, [this](Event&) { setMouseShape(host::ui::MouseShape::Wait); });
    page.on(EventKind::Arrive, [this](Event&) { setMouseShape(host::ui::MouseShape::Arrow); });
    // Closing rebuilds the links, so edits made in this form reach the links table even if the
    // links button was never pressed.
    page.on(EventKind::Close, [this](Event&) { BuildVeltaLinksTable(); });
    page.onMenu([this](host::ui::MenuEvent& event) { common::handleFormMenuAction(*this, event); });

    // The field's built-in opening runs first, then the list is bound and filled. This handler
    // also serves the description list, which has none of its own.
    m_tableField->on(EventKind::Open, [this](Event& event) {
        event.doDefault();
        openTableList();
    });
    m_sourceField->on(EventKind::Open, [this](Event& event) {
        event.doDefault();
        openSourceList();
    });

    // Pairs each button with a member function taking no arguments, so one loop can attach them
    // all. A new button needs an entry here as well as in buildDesign.
    const std::pair<std::string_view, void (CatalogueForm::*)()> buttons[] = {
        {IncludeAddBtn, &CatalogueForm::addOne},
        {IncludeAddAllBtn, &CatalogueForm::addAll},
        {SourceAddBtn, &CatalogueForm::removeOne},
        {SourceAddAllBtn, &CatalogueForm::removeAll},
        {UpButton, &CatalogueForm::moveUp},
        {DownButton, &CatalogueForm::moveDown},
        {ModifyDescButton, &CatalogueForm::modifyDescription},
        {LinkTablesButton, &CatalogueForm::defineLinks},
    };
    for (const auto& [name, handler] : buttons) {
        // The member pointer is copied into the lambda, because the array it comes from is gone
        // when the button is pushed.
        get<host::ui::Button>(name).on(
            EventKind::PushButton, [this, handler = handler](Event&) { (this->*handler)(); });
    }
    get<host::ui::Button>(CloseButton).on(EventKind::PushButton, [this](Event&) { close(); });
    get<host::ui::Button>(HelpButton).on(EventKind::PushButton, [this](Event& event) {
        common::HelpMe(
            *this, common::HelpCopy::CatalogueForm, ThisFormName, event.getTarget()->name());
    });

    // A double click runs the button's handler with the selection the click just made.
    const std::pair<List*, std::string_view> doubles[] = {
        {m_sourceList, IncludeAddBtn},
        {m_tableList, SourceAddBtn},
        {m_descList, ModifyDescButton},
    };
    // Goes through pushButton and does not call the member function directly, so a double click
    // and a push take the same path.
    for (const auto& [list, button] : doubles) {
        list->on(EventKind::MouseDouble,
            [this, button = button](Event&) { get<host::ui::Button>(button).pushButton(); });
    }

    const std::pair<std::string_view, std::string_view> hints[] = {
        {IncludeAddAllBtn, "Move all of the list field names to the Included list"},
        {IncludeAddBtn, "Move the currently selected name to the 'Included' list."},
        {SourceAddAllBtn, "Return all of the listed item to the Source listing"},
        {SourceAddBtn, "Remove the selected field name from the include list."},
        {UpButton, "Move the item UP one in the list"},
        {DownButton, "Move the selected item DOWN one position in the list."},
        {ModifyDescButton, "Modify the current filter"},
        {LinkTablesButton, "Define Table Links for Multi-Table Querys."},
        {HelpButton, "Just a little help."},
    };
    for (const auto& [name, hint] : hints)
        common::giveHint(*this, get<host::ui::Button>(name), hint);

    // Key events on a list never reach the form's own stage: each list answers Shift+F1
    // itself, under its own name as spelled.
    for (List* list : {m_tableList, m_descList, m_sourceList}) {
        // Other keys return before disableDefault, so typing and moving in the list keep their
        // usual effect; only the help key is used up.
        list->onKey([this](KeyEvent& event) {
            if (!common::isHelpKey(event))
                return;
            common::HelpMe(
                *this, common::HelpCopy::CatalogueForm, ThisFormName, event.getTarget()->name());
            event.disableDefault();
        });
    }
    // Here the target's name is passed in upper case, while the lists above and the help button
    // pass it as spelled. HelpMe therefore receives both forms.
    common::installFormKeyHandler(*this, [this](KeyEvent& event) {
        if (!common::isHelpKey(event))
            return;
        common::HelpMe(*this, common::HelpCopy::CatalogueForm, ThisFormName,
            host::toUpper(event.getTarget()->name()));
        event.disableDefault();
    });
}

void CatalogueForm::updateLists()
{
    // Builds the "[table.field]" text used as a list's data source. Both lists are bound to the
    // same table, so item n in one and item n in the other come from the same row.
    const auto column = [](std::string_view field) {
        return "[" + std::string(VeltaSelectedTables) + "." + std::string(field) + "]";
    };
    m_tableList->setDataSource(column(tables::TblName));
    m_descList->setDataSource(column(tables::TblDesc));
}

// Items count from 1 and 0 means none. With 5 items, row 5 is selected, while row 6 or row -1
// becomes 0. The field is set after the selection, as it takes the value of the item just
// selected.
void CatalogueForm::selectRow(List& list, int row)
{
    if (row < 1 || row > list.count())
        row = 0;
    list.setSelection(row);
    if (Field* field = list.field())
        field->setValue(host::data::Value(list.value()));
}

void CatalogueForm::appendToSourceList(const std::string& name)
{
    // Selecting one past the end and then setting a value adds an item: with 3 items, the name
    // becomes item 4. The field is updated too, so it shows the new selection.
    m_sourceList->setSelection(m_sourceList->count() + 1);
    m_sourceList->setValue(name);
    m_sourceField->setValue(host::data::Value(name));
}

void CatalogueForm::setSourceList(const std::vector<std::string>& names)
{
    // Emptied first, so that the appending below starts at item 1 and no old names stay behind.
    m_sourceList->setCount(0);
    for (const auto& name : names) {
        m_sourceList->setSelection(m_sourceList->count() + 1);
        m_sourceList->setValue(name);
    }
    // The loop leaves the last name selected, so the selection is reset; the field is not touched,
    // and a caller that wants a row shown calls selectRow.
    m_sourceList->setSelection(0);
}

void CatalogueForm::BuildVeltaLinksTable()
{
    // Only moves the selection, ending on the last item; an empty list is left alone. The rebuild
    // below does not use these items.
    for (int item = 1; item <= m_tableList->count(); ++item)
        m_tableList->setSelection(item);
    // A local object that lives to the end of the function, so it spans both the rebuild and the
    // showing of its outcome.
    const query::WaitPointer wait(*this);
    show(catalogue::rebuildLinks(session(), [this](std::string_view text) { message(text); }));
}

// Binding comes first because it refills the lists; a row selected earlier would refer to the old
// contents. Both lists get row 1, so name and description match.
void CatalogueForm::openTableList()
{
    updateLists();
    selectRow(*m_tableList, 1);
    selectRow(*m_descList, 1);
}

void CatalogueForm::openSourceList()
{
    // Paired with the call at the end. Both branches run through to it, and a return added in
    // between would leave screen updates delayed.
    delayScreenUpdates(true);
    std::vector<CatalogueRow> catalogue;
    std::string error;
    // On failure the source list is emptied: going on without the catalogue's rows would offer
    // tables that are already included.
    if (!readCatalogue(session(), catalogue, error)) {
        m_sourceList->setCount(0);
        msgStop("File Error", "Unable to open the Source Table,:Work:VLTTBLS.DB");
    } else {
        std::vector<std::string> locked;
        setSourceList(uncataloguedTables(session(), catalogue, &locked));
        if (!locked.empty())
            message(lockedTablesMessage(locked));
    }
    // setSourceList leaves nothing selected, so the first table is chosen here, which also puts
    // its name in the field.
    if (m_sourceList->count() > 0)
        selectRow(*m_sourceList, 1);
    delayScreenUpdates(false);
}

void CatalogueForm::defineLinks()
{
    // Rebuilt before the other form opens, so that it starts from links that match the current
    // catalogue.
    BuildVeltaLinksTable();
    host::ui::FormRef links(runtime());
    // Opened hidden, so that it can be moved into place before it is brought to the top.
    links.open(LinkMaintenanceForm, host::ui::WinStyle::Hidden);
    links.setPosition(900, 900);
    links.bringToTop();
    // Holds this handler until the links form is finished with. The close after it fails when that
    // form has already gone, which is only reported in a message.
    links.wait();
    if (!links.close())
        message("Previous form already closed");
}

} // namespace catalogue

// Stands outside the namespace, so the class is named in full. The name is the same one the
// constructor passes to Form.
VELTA_FORM_MODULE("VELTATBS", catalogue::CatalogueForm)
