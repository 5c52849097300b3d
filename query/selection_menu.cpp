// The Selection menu the application window shows beside the main form's bar: saving
// the included rows to a selection file, opening one, the recent files, the last
// selection, which the form saves whenever it closes, and the selections stored in the
// working set itself for everyone who works on it.
#include "host/base/text.h"
#include "host/ui/menu.h"
#include "host/ui/runtime.h"
#include "query/included_rows.h"
#include "query/names.h"
#include "query/recent_selections.h"
#include "query/selection_file.h"
#include "query/stored_selections.h"
#include "query/velta_form.h"
#include "query/wait_pointer.h"
#include "query/working_table_schemas.h"
#include "query/working_tables.h"

namespace query {

using host::ui::MenuEnabled;
using host::ui::MenuGrayed;
using host::ui::PopUpMenu;
using host::ui::UserMenu;

namespace {

// Alt+L opens the menu: no accelerator of the form and no menu of its bar takes L.
constexpr std::string_view SelectionMenuLabel = "Se&lection";
constexpr int SaveSelectionItem = UserMenu + 901;
constexpr int OpenSelectionItem = UserMenu + 902;
constexpr int LastSelectionItem = UserMenu + 903;
constexpr int SaveStoredItem = UserMenu + 904;
constexpr int OpenStoredItem = UserMenu + 905;
// Recent file `i` has the id FirstRecentItem + i, so the third one is UserMenu + 913.
// chooseSelectionItem takes every id from here up that it has not matched before as a recent file,
// so a further fixed item needs a lower number or an earlier test.
constexpr int FirstRecentItem = UserMenu + 911;
constexpr std::string_view SelectionFilter = "Selections (*.vsel)";
constexpr std::string_view SaveStoredTitle = "Save to the Working Database";
constexpr std::string_view OpenStoredTitle = "Open from the Working Database";
// The width of a stored selection's name in its table.
constexpr std::size_t StoredNameWidth = 40;

} // namespace

void VeltaForm::installSelectionMenu()
{
    host::ui::WindowMenu menu;
    menu.label = std::string(SelectionMenuLabel);
    // The items are made when this function is called, not when the menu is installed, so each
    // call reads the recent files and looks for the last selection anew. Both functions hold
    // `this` and must not be called once the form is gone.
    menu.items = [this] {
        const auto& aliases = session().aliases();
        PopUpMenu items;
        items.addText("&Save Selection As\u2026", MenuEnabled, SaveSelectionItem);
        items.addText("&Open Selection\u2026", MenuEnabled, OpenSelectionItem);
        items.addText("Save to the &Working Database\u2026", MenuEnabled, SaveStoredItem);
        items.addText("Open from the Working &Database\u2026", MenuEnabled, OpenStoredItem);
        const auto recent = RecentSelections(aliases).files();
        if (!recent.empty())
            items.addSeparator();
        // The number shown counts from 1 but the id from 0: the first file is labelled "&1 " and
        // has the id FirstRecentItem.
        for (std::size_t i = 0; i < recent.size(); ++i)
            items.addText("&" + std::to_string(i + 1) + " " + shownPath(aliases, recent[i]),
                MenuEnabled, FirstRecentItem + static_cast<int>(i));
        items.addSeparator();
        std::error_code ec;
        // With `ec` a failed look-up gives false and does not throw, so the item is then grayed as
        // if there were no file.
        const bool last = std::filesystem::is_regular_file(lastSelectionFile(aliases), ec);
        items.addText("&Last Selection", last ? MenuEnabled : MenuGrayed, LastSelectionItem);
        return items;
    };
    menu.choose = [this](int id) { chooseSelectionItem(id); };
    runtime().setWindowMenu(*this, std::move(menu));
}

void VeltaForm::chooseSelectionItem(int id)
{
    const auto& aliases = session().aliases();
    if (id == SaveSelectionItem) {
        saveSelectionAs();
    } else if (id == OpenSelectionItem) {
        const std::string typed
            = runtime().driver().chooseFile("Open Selection", aliases.work, SelectionFilter, false);
        // An empty answer means that no file was chosen, and the form stays as it is.
        if (!typed.empty())
            openSelection(selectionPath(aliases, typed));
    } else if (id == SaveStoredItem) {
        saveToWorkingDatabase();
    } else if (id == OpenStoredItem) {
        openFromWorkingDatabase();
    } else if (id == LastSelectionItem) {
        // The flag keeps this file out of the recent list and has messages call it "Last
        // Selection" rather than show its path.
        openSelection(lastSelectionFile(aliases), true);
    } else if (id >= FirstRecentItem) {
        // The list is read again here and may be shorter than the one the menu was made from, so
        // the index is checked. UserMenu + 913 gives index 2 and opens nothing when only two files
        // are listed.
        const auto recent = RecentSelections(aliases).files();
        const auto index = static_cast<std::size_t>(id - FirstRecentItem);
        if (index < recent.size())
            openSelection(recent[index]);
    }
}

void VeltaForm::saveSelectionAs()
{
    // This has to come before the rows are read, so that the filter it posts is among them.
    postPendingFilter();
    const auto& aliases = session().aliases();
    // The rows are read before the file is asked for, so a table that can't be opened is reported
    // before the user has to name anything.
    const auto rows = readIncludedRows(session());
    if (!rows) {
        msgStop("File Error",
            "Unable to open the Included Fields Table:" + std::string(IncludedSourceTable));
        return;
    }
    const std::string typed
        = runtime().driver().chooseFile("Save Selection As", aliases.work, SelectionFilter, true);
    if (typed.empty())
        return;
    const std::filesystem::path file = selectionPath(aliases, typed);
    std::string error;
    if (!writeSelectionFile(file, *rows, error, runtime().answerChart())) {
        msgStop("Selection Error",
            "Unable to save the selection (" + error + "):" + shownPath(aliases, file));
        return;
    }
    // Reached only after a successful write, so a failed save adds nothing to the recent files.
    rememberSelection(file);
    message("Selection saved:" + shownPath(aliases, file));
}

void VeltaForm::saveToWorkingDatabase()
{
    postPendingFilter();
    const auto rows = readIncludedRows(session());
    if (!rows) {
        msgStop("File Error",
            "Unable to open the Included Fields Table:" + std::string(IncludedSourceTable));
        return;
    }
    // The prompt takes no more than the name's column in the table holds. An empty name ends the
    // save without a message.
    const std::string name = runtime().viewAtMost(SaveStoredTitle, {}, StoredNameWidth);
    if (name.empty())
        return;
    const WaitPointer busy(*this);
    // What is stored is the same text that a selection file holds, chart included, which is why
    // openFromWorkingDatabase can hand it to parseSelection. The result carries either the version
    // number, shown in the closing message, or the reason for the failure.
    const auto version = storeSelection(
        session(), name, selectionDocument(*rows, runtime().answerChart()), selectionOwner());
    if (!version.ok()) {
        msgStop("Selection Error",
            "Unable to save the selection (" + version.status().message() + "):" + name);
        return;
    }
    message("Selection saved to the working database:" + name + ", version "
        + std::to_string(*version));
}

void VeltaForm::openFromWorkingDatabase()
{
    const auto offered = everyStoredVersion(session());
    if (!offered.ok()) {
        msgStop("Selection Error",
            "Unable to read the stored selections (" + offered.status().message()
                + "):" + std::string(tables::StoredSelections.path));
        return;
    }
    // An empty store is told apart from one that can't be read: the first is only information, the
    // second an error.
    if (offered->empty()) {
        msgInfo("No Stored Selections", "No selection is stored in the working database.");
        return;
    }
    // The driver gets labels and answers with text, not with a position. chosenVersion then finds
    // the entry for that text, and an answer that matches none is reported below.
    std::vector<std::string> labels;
    for (const auto& stored : *offered)
        labels.push_back(offeredLabel(stored));
    const std::string answer = runtime().driver().chooseItem(OpenStoredTitle, labels);
    if (answer.empty())
        return;
    const StoredSelection* chosen = chosenVersion(*offered, answer);
    if (!chosen) {
        msgStop("Selection Error",
            "Unable to open the selection (no such selection is stored):" + answer);
        return;
    }
    const std::string shown = chosen->name + ", version " + std::to_string(chosen->version);
    std::string error;
    // The document is parsed before the form is touched, so one that does not read leaves the
    // included rows as they were.
    const auto selection = parseSelection(chosen->document, error);
    if (!selection) {
        msgStop("Selection Error", "Unable to open the selection (" + error + "):" + shown);
        return;
    }
    fillFromSelection(*selection, shown + " (" + chosen->owner + ")");
}

// Opens a selection from a file: the whole file is read and checked first, and only then are the
// form's rows replaced. `isLast` marks the file that saveLastSelection writes.
void VeltaForm::openSelection(const std::filesystem::path& file, bool isLast)
{
    const std::string shown = isLast ? "Last Selection" : shownPath(session().aliases(), file);
    std::string error;
    const auto selection = readSelection(file, error);
    if (!selection) {
        msgStop("Selection Error", "Unable to open the selection (" + error + "):" + shown);
        return;
    }
    fillFromSelection(*selection, shown);
    if (!isLast)
        rememberSelection(file);
}

// The common end of opening from a file and from the working database. It replaces the included
// rows and the answer's chart, and `shown` is how the closing message names the source.
void VeltaForm::fillFromSelection(const Selection& selection, const std::string& shown)
{
    const auto& rows = selection.rows;
    // The chart is handed on even when it is nullopt, so a selection without one is passed to the
    // runtime as such.
    runtime().setAnswerChart(selection.chart);
    const WaitPointer busy(*this);
    // Matched by the call with false near the end. Nothing returns in between, and an early return
    // added there would leave the screen updates delayed.
    delayScreenUpdates(true);
    std::vector<query::LeftOutRow> leftOut;
    // Only `kept` is written to the table; `leftOut` collects the other rows for the closing
    // message.
    const auto kept = availableRows(session(), rows, leftOut);
    EmptySourceTable(*this);
    host::data::TCursor cursor(session());
    const bool opened = cursor.open(IncludedSourceTable);
    // A failed open does not return, because the field list still has to be refreshed and the
    // delayed screen updates let go.
    if (!opened) {
        msgStop("File Error",
            "Unable to open the Included Fields Table:" + std::string(IncludedSourceTable));
    } else if (cursor.edit()) {
        for (const SelectionRow& row : kept)
            query::appendIncludedRow(cursor, row.table, row.field, row.filter);
        cursor.endEdit();
    }
    // The chosen table lists its fields again, less those the selection includes; then
    // the frame shows the rows as an include shows them.
    NewCurrentTable(get<host::ui::Field>(TableDescription).text());
    // Both calls work on the cursor, so they are left out when it could not be opened.
    if (opened) {
        applyScrollRule(cursor);
        UpdateLists(cursor);
    }
    delayScreenUpdates(false);
    message("Selection opened:" + shown + (leftOut.empty() ? "" : "; " + leftOutText(leftOut)));
}

// A failure here is only a message: the save or open that came before it has already succeeded and
// stands.
void VeltaForm::rememberSelection(const std::filesystem::path& file)
{
    std::string error;
    if (!RecentSelections(session().aliases()).add(file, error))
        message("Unable to keep the list of recent selections: " + error);
}

// Writes the file that the Last Selection item opens. It does not go through rememberSelection, so
// it never shows up among the recent files. Its failures don't stop the user with a box:
// unreadable rows are passed over, and a failed write gives a message.
void VeltaForm::saveLastSelection()
{
    postPendingFilter();
    const auto rows = readIncludedRows(session());
    // An empty selection keeps the last one: the form opened and closed again loses nothing.
    if (!rows || rows->empty())
        return;
    std::string error;
    if (!writeSelectionFile(
            lastSelectionFile(session().aliases()), *rows, error, runtime().answerChart()))
        message("Unable to save the last selection: " + error);
}

} // namespace query
