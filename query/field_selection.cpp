// The buttons that move fields between the source list and the included-fields table,
// reorder the included rows and clear the selection.
#include "host/base/field_names.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/runtime.h"
#include "query/included_rows.h"
#include "query/names.h"
#include "query/velta_form.h"
#include "query/wait_pointer.h"
#include "query/working_tables.h"

#include <vector>

namespace query {

using host::data::TCursor;
using host::data::Value;
using host::ui::ActionId;
using host::ui::Field;
using host::ui::List;

namespace {

// Changes the included-fields table and the source list together, so that they stay in step. A
// handler first posts the filter being typed and gives up if that fails. It then opens a cursor of
// its own on Path, changes rows between edit and endEdit, and hands the cursor to UpdateLists;
// clearSelection empties the table through EmptySourceTable instead. The source list takes back a
// returned field when the row's table is m_currentTableName. A handler that calls
// delayScreenUpdates(true) must reach delayScreenUpdates(false) on its way out, early returns
// included.
const std::string Path(IncludedSourceTable);

/// Appends `name` to the list and selects it.
void appendToList(List& list, const std::string& name)
{
    // The selection goes one past the last item first, so that setValue writes a new item instead
    // of changing an old one: with 3 items the name becomes item 4.
    list.setSelection(list.count() + 1);
    list.setValue(name);
}

} // namespace

bool VeltaForm::postPendingFilter()
{
    // The handlers work through a second cursor, so a row still being edited in the frame has to
    // be posted before they touch the table. On false they return with nothing changed.
    return includedFrame().action(ActionId::DataPostRecord);
}

void VeltaForm::applyScrollRule(TCursor& cursor)
{
    const int64_t rows = cursor.nRecords();
    // Leaves the last MaxFieldToShow rows from the cursor to the end. If the limit were 10, 25
    // rows would give record 16, and rows 16 to 25 are ten. With fewer rows than the limit the
    // subtraction would give zero or less, hence record 1.
    cursor.moveToRecord(rows < MaxFieldToShow ? 1 : rows - (MaxFieldToShow - 1));
}

bool VeltaForm::appendIncludedRow(TCursor& cursor, const std::string& field)
{
    // The query:: prefix is needed: inside the class the plain name finds this two-argument member
    // and hides the free function. The filter is left at its empty default.
    return query::appendIncludedRow(cursor, m_currentTableName, field);
}

bool VeltaForm::includable(const std::string& field) const
{
    const std::string fault = host::queryFieldNameFault(field);
    // An empty fault means that the query can carry the name. The message comes up here, so
    // callers only decide what to do with the field, and includeAllFields shows one for each name
    // it refuses.
    if (!fault.empty())
        msgInfo(
            "Invalid Field Name", "Unable to include, " + field + ", in the query: " + fault + ".");
    return fault.empty();
}

void VeltaForm::focusIncludedFrame()
{
    auto& frame = includedFrame();
    // Climbs from the active object through its containers. Meeting the frame means the focus is
    // already inside it, and the user's column is kept; otherwise the first column takes the
    // focus.
    for (auto* c = active(); c; c = c->container()) {
        if (c == &frame)
            return;
    }
    auto columns = frame.columns();
    if (!columns.empty())
        columns.front()->moveTo();
}

void VeltaForm::includeSelectedField()
{
    if (!postPendingFilter())
        return;
    List& list = sourceList();
    int selected = list.selection();
    // With nothing selected the first item is taken. List positions count from 1, so 0 stands for
    // no selection.
    if (list.count() > 0 && selected == 0) {
        selected = 1;
        list.setSelection(1);
    }
    const std::string name = selected > 0 ? list.item(selected) : std::string();
    // Checked before the list or the screen is touched: a refused field stays in the source list,
    // and this return has no delayed updates to end.
    if (!name.empty() && !includable(name))
        return;
    delayScreenUpdates(true);
    if (selected > 0)
        list.removeItem(selected);

    TCursor cursor(session());
    if (!cursor.open(Path)) {
        msgStop("File Error", "Unable to open table cursor for:" + Path);
        delayScreenUpdates(false);
        return;
    }
    if (!name.empty() && cursor.edit()) {
        appendIncludedRow(cursor, name);
        cursor.endEdit();
        applyScrollRule(cursor);
    }
    UpdateLists(cursor);
    delayScreenUpdates(false);
}

void VeltaForm::includeAllFields()
{
    if (!postPendingFilter())
        return;
    const WaitPointer busy(*this);
    delayScreenUpdates(true);
    List& list = sourceList();
    const int count = list.count();
    std::vector<std::string> refused;
    TCursor cursor(session());
    if (!cursor.open(Path)) {
        msgStop("File Error", "Unable to open the " + Path + " Table.");
    } else {
        if (cursor.edit()) {
            // The list keeps its length during the loop, so positions 1 to count stay valid.
            // Selecting an item is what makes list.value() return it.
            for (int i = 1; i <= count; ++i) {
                list.setSelection(i);
                if (includable(list.value()))
                    appendIncludedRow(cursor, list.value());
                else
                    refused.push_back(list.value());
            }
            cursor.endEdit();
        }
        applyScrollRule(cursor);
        UpdateLists(cursor);
    }
    list.setCount(0);
    // Refused names go back into the emptied list: if B is refused among A, B and C, the list ends
    // up with B alone. appendToList selects what it adds, so the selection and the shown value are
    // cleared afterwards.
    for (const auto& name : refused)
        appendToList(list, name);
    if (!refused.empty()) {
        list.setSelection(0);
        get<Field>(SourceListBox).setValue(Value());
    }
    delayScreenUpdates(false);
}

void VeltaForm::returnCurrentRow()
{
    if (!postPendingFilter())
        return;
    const std::string field = currentRowText(FldNameColumn);
    const std::string table = currentRowText(TblNameColumn);
    delayScreenUpdates(true);
    TCursor cursor(session());
    if (!cursor.open(Path)) {
        msgStop("File Error", "Unable to open the Included Fields Table:" + Path);
    } else {
        if (!field.empty()) {
            // Table and field are both needed to find the row, since two tables may have a field
            // of the same name.
            if (!cursor.locate({{tables::TblName, table}, {tables::FldName, field}})) {
                msgStop("Delete Error", "Unable to remove, " + field + ", from the list.");
            } else if (cursor.edit()) {
                cursor.deleteRecord();
                cursor.endEdit();
            }
        }
        UpdateLists(cursor);
    }
    if (!field.empty() && !table.empty()) {
        // A field of another table has no place in the list shown now, so its removal is only
        // reported in a message.
        if (table == m_currentTableName)
            appendToList(sourceList(), field);
        else
            message(table + ":" + field + " was removed from the list.");
    }
    delayScreenUpdates(false);
    focusIncludedFrame();
}

void VeltaForm::returnRowsOfCurrentTable()
{
    if (!postPendingFilter())
        return;
    const WaitPointer busy(*this);
    delayScreenUpdates(true);
    TCursor cursor(session());
    if (!cursor.open(Path)) {
        msgStop("File Error - Source Add All Button",
            "Unable to open the Included Fields Table:" + Path);
    } else {
        List& list = sourceList();
        const int64_t rows = cursor.nRecords();
        if (cursor.edit()) {
            // The row count is taken before any deletion, so each original row is looked at once.
            // Deleting leaves the cursor on the following row, so only a kept row calls
            // nextRecord. With rows X, Y, X and X current: delete, step over Y, delete.
            for (int64_t i = 0; i < rows; ++i) {
                const std::string table = cursor.value(tables::TblName).display();
                const std::string field = cursor.value(tables::FldName).display();
                if (table.empty() || field.empty() || table != m_currentTableName) {
                    cursor.nextRecord();
                    continue;
                }
                cursor.deleteRecord();
                // A list whose single item is blank gets the field in that item, which would
                // otherwise stay as an empty line above the returned names.
                if (list.count() == 1 && list.item(1).empty()) {
                    list.setSelection(1);
                    list.setValue(field);
                } else {
                    appendToList(list, field);
                }
            }
            cursor.endEdit();
        }
        UpdateLists(cursor);
    }
    delayScreenUpdates(false);
}

void VeltaForm::moveCurrentRowUp()
{
    if (!postPendingFilter())
        return;
    delayScreenUpdates(true);
    const std::string table = currentRowText(TblNameColumn);
    const std::string field = currentRowText(FldNameColumn);
    TCursor cursor(session());
    if (!cursor.open(Path)) {
        msgStop("File Error - Up Button", "Unable to open the Included Fields Table:" + Path);
    } else if (!field.empty()) {
        if (!cursor.locate({{tables::TblName, table}, {tables::FldName, field}})) {
            msgStop("Move Error", "Unable to move, " + field + ", up the list.");
        } else {
            // The row above is moved below this one, rather than this one up. In A, B, C with C
            // current, B is copied and deleted, which leaves the cursor on C, and B is inserted
            // after it: A, C, B. The last priorRecord steps from B back to C, so UpdateLists gets
            // the moved row. The first row has nothing above it and stays.
            if (cursor.recNo() > 1) {
                std::vector<Value> above;
                cursor.priorRecord();
                cursor.copyToArray(above);
                if (cursor.edit()) {
                    cursor.deleteRecord();
                    cursor.insertAfterRecord();
                    cursor.copyFromArray(above);
                    cursor.endEdit();
                }
                cursor.priorRecord();
            }
            UpdateLists(cursor);
        }
    }
    get<Field>(FldFilterColumn).moveTo();
    delayScreenUpdates(false);
}

void VeltaForm::moveCurrentRowDown()
{
    if (!postPendingFilter())
        return;
    delayScreenUpdates(true);
    const std::string table = currentRowText(TblNameColumn);
    const std::string field = currentRowText(FldNameColumn);
    TCursor cursor(session());
    if (!cursor.open(Path)) {
        msgStop("File Error - Down Button", "Unable to open the Included Fields Table:" + Path);
    } else if (!field.empty()) {
        if (!cursor.locate({{tables::TblName, table}, {tables::FldName, field}})) {
            msgStop("Move Error", "Unable to move, " + table + ", Down the list.");
        } else {
            // Here the row itself is taken out and put back one place lower. In A, B, C with A
            // current, deleting A leaves the cursor on B, and inserting after it gives B, A, C.
            // The cursor already rests on the moved row, so no step back is needed.
            if (cursor.recNo() < cursor.nRecords()) {
                std::vector<Value> moved;
                cursor.copyToArray(moved);
                if (cursor.edit()) {
                    cursor.deleteRecord();
                    cursor.insertAfterRecord();
                    cursor.copyFromArray(moved);
                    cursor.endEdit();
                }
            }
            UpdateLists(cursor);
        }
    }
    get<Field>(FldFilterColumn).moveTo();
    delayScreenUpdates(false);
}

void VeltaForm::clearSelection()
{
    if (!postPendingFilter())
        return;
    // The table is emptied before this method opens its cursor, so UpdateLists reads it without
    // the old rows. NewCurrentTable comes last and gets the description shown now.
    EmptySourceTable(*this);
    TCursor cursor(session());
    if (!cursor.open(Path))
        msgStop("File Error - Clear Button", "Unable to open the Included Fields Table:" + Path);
    else
        UpdateLists(cursor);
    NewCurrentTable(get<Field>(TableDescription).text());
}

} // namespace query
