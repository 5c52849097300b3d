// The table frame and its record: rows of a bound table shown in columns, the edit of
// the current row, and the frame's scrolling.
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/control.h"
#include "host/ui/form.h"
#include "host/ui/post_failure.h"
#include "host/ui/runtime.h"

#include <algorithm>

namespace host::ui {

// A table frame holds one Record, and its columns are the Field children of that record. Reading,
// editing and moving go through the frame's own binding, while the frame itself keeps only the
// layout and the first visible row. A move first posts pending records, then sends Depart, moves,
// and sends Arrive, the two events only when the focus is inside the record. The top row is
// brought back into line with the current row when topRow() is asked for it, not when the row
// changes.
Record::Record(Form* form, Control* container, std::string name, Rect rect)
    : Control(ObjectClass::Record, form, container, std::move(name), rect)
{
}

TableFrame::TableFrame(
    Form* form, Control* container, std::string name, Rect rect, const std::string& tablePath)
    : Control(ObjectClass::TableFrame, form, container, std::move(name), rect)
{
    bindTable(tablePath);
    m_record = &adopt<Record>(form, this, "", Rect {0, m_headerHeight, rect.width, m_rowHeight});
}

Field& TableFrame::addColumn(
    std::string_view name, std::string_view column, int width, std::string_view header)
{
    // The new column starts at the rightmost edge of the existing ones: after widths 50 and 80 it
    // starts at 130.
    int x = 0;
    for (Field* existing : columns())
        x = std::max(x, existing->rect().x + existing->rect().width);
    Field& field = m_record->addField(name, Rect {x, 0, width, m_rowHeight});
    if (!column.empty())
        field.bindColumn(column);
    field.setHeader(std::string(header));
    return field;
}

std::vector<Field*> TableFrame::columns() const
{
    std::vector<Field*> out;
    for (const auto& child : m_record->children()) {
        if (auto* field = dynamic_cast<Field*>(child.get()))
            out.push_back(field);
    }
    return out;
}

void TableFrame::setRows(int rowsInView, int rowHeight, int headerHeight)
{
    m_rowsInView = rowsInView;
    m_rowHeight = rowHeight;
    m_headerHeight = headerHeight;
    m_record->setRect(Rect {0, headerHeight, rect().width, rowHeight});
}

int64_t TableFrame::topRow()
{
    const int64_t current = currentRow();
    if (current < 1)
        return m_topRow = 1;
    if (current < m_topRow)
        m_topRow = current;
    // Scrolls down just enough to make the current row the last visible one: with 5 rows in view
    // and row 7 current, the top becomes 3.
    if (current >= m_topRow + m_rowsInView)
        m_topRow = current - m_rowsInView + 1;
    const int64_t rows = rowCount();
    // Avoids blank space below the last row when rows have gone: with 10 rows, 5 in view, and both
    // top and current at 9, the top becomes 6. Taking the smaller of the two keeps the current row
    // from ending up above the top.
    if (m_topRow > 1 && m_topRow + m_rowsInView - 1 > rows)
        m_topRow = std::max<int64_t>(1, std::min(current, rows - m_rowsInView + 1));
    return m_topRow;
}

int64_t TableFrame::setTopRow(int64_t row)
{
    // The last top row that still fills the view: 6 for 10 rows with 5 in view. The floor of 1
    // covers tables shorter than the view and keeps the clamp's bounds in order.
    const int64_t fullFrom = std::max<int64_t>(1, rowCount() - m_rowsInView + 1);
    m_topRow = std::clamp<int64_t>(row, 1, fullFrom);
    changed();
    return m_topRow;
}

bool TableFrame::hasReadOnlyKeyColumn()
{
    const host::data::TableSchema& schema = ownBinding()->cursor().schema();
    // With no key in the schema, each column counts as part of the key.
    const auto isKey = [&schema](const std::string& column) {
        return schema.key.empty()
            || std::any_of(schema.key.begin(), schema.key.end(),
                [&column](const std::string& key) { return equalsIgnoreCase(key, column); });
    };
    const auto columns = this->columns();
    return std::any_of(columns.begin(), columns.end(),
        [&isKey](Field* f) { return f->isBound() && f->isReadOnly() && isKey(f->column()); });
}

bool TableFrame::isEdit() const
{
    return ownBinding()->isEdit();
}

bool TableFrame::edit()
{
    bool ok = ownBinding()->edit();
    changed();
    return ok;
}

bool TableFrame::endEdit()
{
    bool ok = ownBinding()->endEdit();
    changed();
    return ok;
}

int64_t TableFrame::currentRow()
{
    return ownBinding()->currentRow();
}

int64_t TableFrame::rowCount()
{
    return ownBinding()->rowCount();
}

bool TableFrame::moveToRow(int64_t row)
{
    // Staying on the same row posts nothing and sends no events; it fails only when there is no
    // current row.
    if (row == currentRow())
        return row > 0;
    // A record that can't be posted keeps this frame, and the frames that follow it,
    // where they stand.
    if (!postRecords(form().runtime(), *ownBinding()))
        return false;
    Control* active = form().active();
    bool focusHere = false;
    // The focus counts as here when the active object is the record or lies anywhere inside it.
    for (Control* c = active; c; c = c->container())
        focusHere = focusHere || c == m_record;
    if (focusHere) {
        Event depart(EventKind::Depart, m_record);
        form().dispatch(depart);
    }
    bool ok = ownBinding()->moveToRow(row);
    // Arrive is sent even if the move failed, so that it pairs with the Depart already sent.
    if (focusHere) {
        Event arrive(EventKind::Arrive, m_record);
        form().dispatch(arrive);
    }
    changed();
    return ok;
}

void TableFrame::follow(TableFrame& master, std::string_view masterField)
{
    ownBinding()->follow(*master.ownBinding(), std::string(masterField));
}

} // namespace host::ui
