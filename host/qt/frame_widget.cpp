// Table frames: the header labels and the rows in view, fetched from the frame's
// table as they are shown.
#include "host/base/text.h"
#include "host/qt/classic_paint.h"
#include "host/qt/control_widgets.h"
#include "host/qt/form_view.h"
#include "host/ui/runtime.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace host::qt {

using namespace host::ui;

namespace {
const QColor GridLine(192, 192, 192);
const QColor HeaderLine(128, 128, 128);
const QColor RowWhite(255, 255, 255);
} // namespace

// The bar counts from 0 and rows from 1, so value 0 asks for row 1. m_syncing tells the user's
// scrolling from the changes sync() makes to the bar, which also emit valueChanged and would
// otherwise send the model's own position back to the runtime.
FrameWidget::FrameWidget(FormView& view, TableFrame& frame, QWidget* parent)
    : ControlWidget(view, frame, parent)
    , m_scroll(makeControlScrollBar(this))
{
    // Scrolling by the bar is the user's: the runtime scrolls the frame and keeps its
    // current row in view.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        TableFrame* table = this->frame();
        if (m_syncing || !table)
            return;
        m_view.deliver([this, table, value] { m_view.runtime().scrollFrame(*table, value + 1); });
    });
}

// The cast holds because the constructor accepts nothing but a TableFrame. The result can be null,
// so callers test it before use.
TableFrame* FrameWidget::frame() const
{
    return static_cast<TableFrame*>(control());
}

// `rowInView` counts from 0 at the top of the view and is not a row number of the table. Needs a
// frame that is not null. Both side edges are converted from twips separately, and the width is
// their difference: two columns that meet at one twip position meet at the same pixel, with no gap
// from rounding. Rows are multiples of one rounded height, the same that cellAt() divides by.
QRect FrameWidget::cellRect(int rowInView, const Field& column) const
{
    TableFrame* table = frame();
    const TwipScale& scale = m_view.scale();
    const Rect record = table->record().rect();
    const int top = scale.px(table->headerHeight()) + rowInView * scale.px(table->rowHeight());
    const int left = scale.px(record.x + column.rect().x);
    const int right = scale.px(record.x + column.rect().x + column.rect().width);
    return QRect(left, top, right - left, scale.px(table->rowHeight()));
}

// Takes a snapshot of the rows in view, which painting and the mouse handlers then use, and sets
// the scroll bar to match. The snapshot is built in a local and moved into m_shown when complete.
void FrameWidget::sync()
{
    ControlWidget::sync();
    TableFrame* table = frame();
    if (!table)
        return;
    Shown shown;
    Binding* binding = table->ownBinding();
    shown.top = table->topRow();
    shown.current = table->currentRow();
    // The current row can lie past the counted ones. With 10 rows and row 11 current, the last row
    // is 11, so that it is shown and can be scrolled to.
    shown.last = std::max(table->rowCount(), shown.current);
    // With room for 8 rows, the top at 5 and the last at 10, this gives 6. A top beyond the last
    // row gives 0 and not a negative count.
    const int inView = static_cast<int>(
        std::max<int64_t>(0, std::min<int64_t>(table->rowsInView(), shown.last - shown.top + 1)));
    const auto rows = binding ? binding->rows(shown.top, inView)
                              : std::vector<std::vector<host::data::Value>> {};
    const auto names = binding ? binding->fieldNames() : std::vector<std::string> {};
    const auto columns = table->columns();
    // The form's active control may be no column of this frame, in which case no cell is marked
    // active. The same goes for a current row scrolled out of view.
    const auto focused = std::find(columns.begin(), columns.end(), table->form().active());
    const bool currentInView = shown.current >= shown.top && shown.current < shown.top + inView;
    if (focused != columns.end() && currentInView)
        shown.activeColumn = static_cast<int>(focused - columns.begin());
    for (int i = 0; i < inView; ++i) {
        std::vector<QString> cells;
        for (Field* column : columns) {
            // The text stays empty for an unbound column, for a name the table lacks and for a row
            // that came back short. Each row in view still gets one entry per column, so the
            // indexes of `cells` and `columns` agree.
            QString text;
            const auto row = static_cast<std::size_t>(i);
            for (std::size_t f = 0; column->isBound() && f < names.size(); ++f) {
                if (host::equalsIgnoreCase(names[f], column->column()) && row < rows.size()
                    && f < rows[row].size())
                    text = QString::fromStdString(rows[row][f].display());
            }
            cells.push_back(text);
        }
        shown.cells.push_back(std::move(cells));
    }
    m_shown = std::move(shown);
    // Both indexes are in range here, since an active column is set only when the current row is
    // in view. With the top at 5 and row 7 current, the line comes from cells[2].
    if (m_shown.activeColumn >= 0)
        m_activeCell.set(m_shown.cells[static_cast<std::size_t>(m_shown.current - m_shown.top)]
                                      [static_cast<std::size_t>(m_shown.activeColumn)],
            columns[static_cast<std::size_t>(m_shown.activeColumn)]->caret());
    else
        m_activeCell.set({}, std::nullopt);

    m_syncing = true;
    const int rowsInView = table->rowsInView();
    // The rows that do not fit are the bar's whole travel. With 100 rows and room for 8, the range
    // is 0 to 92, and value 92 puts row 93 at the top and row 100 at the bottom. Rows are 64-bit
    // and the bar takes an int, hence the caps.
    const int64_t hidden = std::max<int64_t>(0, m_shown.last - rowsInView);
    m_scroll->setRange(0, static_cast<int>(std::min<int64_t>(hidden, INT32_MAX)));
    m_scroll->setPageStep(rowsInView);
    m_scroll->setValue(static_cast<int>(std::min<int64_t>(m_shown.top - 1, INT32_MAX)));
    m_scroll->setVisible(hidden > 0);
    placeScrollBar();
    m_syncing = false;
}

// The bar runs beside the rows only, below the header, and leaves a pixel at the right and bottom
// for the frame's outline. In a frame 200 pixels wide it covers 183 to 198. Called from sync() as
// well as on a resize, since the header and row heights come from the model.
void FrameWidget::placeScrollBar()
{
    TableFrame* table = frame();
    if (!table)
        return;
    const TwipScale& scale = m_view.scale();
    const int top = scale.px(table->headerHeight());
    const int height = table->rowsInView() * scale.px(table->rowHeight());
    const int width = std::min(16, std::max(0, this->width() - 2));
    m_scroll->setGeometry(
        this->width() - 1 - width, top, width, std::min(height, this->height() - top - 1));
}

void FrameWidget::resizeEvent(QResizeEvent*)
{
    placeScrollBar();
}

// The active cell gives back m_activeCell, which has the caret; any other cell gets a fresh line
// without one. A row above the view wraps to a huge index and an unknown column gets the index
// past the end, so both fail the range test and give an empty line.
TextLine FrameWidget::lineAt(const Cell& cell) const
{
    TableFrame* table = frame();
    if (!table || cell.row == 0 || !cell.column)
        return {};
    const auto columns = table->columns();
    const auto column = static_cast<std::size_t>(
        std::find(columns.begin(), columns.end(), cell.column) - columns.begin());
    const auto row = static_cast<std::size_t>(cell.row - m_shown.top);
    if (cell.row == m_shown.current && static_cast<int>(column) == m_shown.activeColumn)
        return m_activeCell;
    TextLine line;
    if (row < m_shown.cells.size() && column < m_shown.cells[row].size())
        line.set(m_shown.cells[row][column], std::nullopt);
    return line;
}

// Row and column are found independently. A point beside the columns can still have a row, and one
// in the header has a column but row 0, which callers take as no row.
FrameWidget::Cell FrameWidget::cellAt(const QPoint& pos) const
{
    Cell cell;
    TableFrame* table = frame();
    if (!table)
        return cell;
    const TwipScale& scale = m_view.scale();
    for (Field* column : table->columns()) {
        const QRect first = cellRect(0, *column);
        if (pos.x() >= first.left() && pos.x() <= first.right())
            cell.column = column;
    }
    const int header = scale.px(table->headerHeight());
    // At least 1, so that a row height that rounds to nothing does not divide by zero.
    const int rowHeight = std::max(1, scale.px(table->rowHeight()));
    if (pos.y() < header)
        return cell;
    // With a header of 20 pixels and rows of 18, y 60 gives (60 - 20) / 18 = 2; with row 5 at the
    // top that is row 7.
    const int inView = (pos.y() - header) / rowHeight;
    if (inView >= table->rowsInView())
        return cell;
    const int64_t row = m_shown.top + inView;
    if (row <= m_shown.last)
        cell.row = row;
    return cell;
}

// Cell texts come from the snapshot, so a repaint does not fetch rows from the table. Layers go
// from back to front: background, headers, blank cells, rows, outline.
void FrameWidget::paintEvent(QPaintEvent*)
{
    TableFrame* table = frame();
    if (!table)
        return;
    QPainter painter(this);
    const TwipScale& scale = m_view.scale();
    const Record& record = table->record();
    const auto columns = table->columns();
    painter.fillRect(rect(), colorOr(table->color(), palette().color(QPalette::Window)));

    // Header labels.
    const int header = scale.px(table->headerHeight());
    for (Field* column : columns) {
        QRect cell = cellRect(0, *column);
        // cellRect() is used for the sides only. The top is moved first, because setHeight()
        // measures from it.
        cell.setTop(0);
        cell.setHeight(header);
        paintButtonBevel(painter, cell, palette(), false);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(cell.adjusted(3, 0, -3, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
            m_view.drawnText(*column, column->header()));
    }

    // The rows in view, as read at the last sync; the rest of the view stays blank.
    for (int i = 0; i < table->rowsInView(); ++i) {
        for (Field* column : columns)
            painter.fillRect(cellRect(i, *column), RowWhite);
    }
    const QColor currentColor = colorOr(record.color(), RowWhite);
    const QColor otherColor = colorOr(record.otherRowsColor(), RowWhite);
    for (std::size_t i = 0; i < m_shown.cells.size(); ++i) {
        const int64_t row = m_shown.top + static_cast<int64_t>(i);
        const bool isCurrent = row == m_shown.current;
        // The columns are read now but the cells were read at the last sync, so both lengths bound
        // the loop.
        for (std::size_t c = 0; c < columns.size() && c < m_shown.cells[i].size(); ++c) {
            const QRect cell = cellRect(static_cast<int>(i), *columns[c]);
            painter.fillRect(cell, isCurrent ? currentColor : otherColor);
            painter.setPen(GridLine);
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topRight(), cell.bottomRight());
            // The active cell draws itself, including its caret, and gets a black outline; the
            // plain text below must not be drawn over it.
            if (isCurrent && static_cast<int>(c) == m_shown.activeColumn) {
                m_activeCell.paint(painter, textArea(cell), palette());
                painter.setPen(QPen(Qt::black, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                continue;
            }
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(textArea(cell), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                m_shown.cells[i][c]);
        }
    }
    // Drawn last so that the cells do not cover it. A one-pixel pen draws a pixel beyond the
    // rectangle's size, hence the -1.
    painter.setPen(HeaderLine);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// A left press moves to the row, focuses the column and starts a selection; a middle press pastes.
// The cell and the text position are worked out before deliver(), while the snapshot still matches
// what the user clicked on, and are captured by value.
void FrameWidget::mousePressEvent(QMouseEvent* event)
{
    const bool middle = event->button() == Qt::MiddleButton;
    if (event->button() != Qt::LeftButton && !middle)
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    TableFrame* table = frame();
    if (!table)
        return;
    const QPoint pos = event->position().toPoint();
    const Cell cell = cellAt(pos);
    if (cell.row == 0)
        return;
    std::size_t at = 0;
    if (cell.column) {
        const QRect area
            = textArea(cellRect(static_cast<int>(cell.row - m_shown.top), *cell.column));
        at = lineAt(cell).caretAt(fontMetrics(), area, pos.x());
    }
    if (middle) {
        // The X11 primary selection goes into the cell where the pointer is.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (!cell.column || !clipboard->supportsSelection())
            return;
        const std::string text = clipboard->text(QClipboard::Selection).toStdString();
        m_view.deliver([this, table, cell, at, text] {
            Runtime& runtime = m_view.runtime();
            // The move is tried only when the row is not already current, and nothing is pasted if
            // it fails.
            if (cell.row == table->currentRow() || runtime.moveToRow(*table, cell.row))
                runtime.pasteAt(*cell.column, at, text);
        });
        return;
    }
    // Shift extends a selection only within the cell that is already active. With the anchor at 2,
    // a Shift-click at 7 selects from 2 to 7; any other press sets the anchor where it lands.
    // m_pressedAt keeps it for the drag in mouseMoveEvent().
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier)
        && cell.row == m_shown.current && cell.column && table->form().active() == cell.column;
    m_pressedAt = extend ? cell.column->caret().anchor : at;
    m_view.deliver([this, table, cell, at] {
        Runtime& runtime = m_view.runtime();
        // A row the runtime will not leave or enter ends the action, with the focus untouched.
        if (cell.row != table->currentRow() && !runtime.moveToRow(*table, cell.row))
            return;
        // A press beside the columns, or on one that cannot take the focus, still changes the row
        // but goes no further.
        if (cell.column && cell.column->canFocus() && runtime.focus(*cell.column))
            runtime.dragText(*cell.column, m_pressedAt, at);
    });
}

// A drag stays with the active cell, even when the pointer leaves it: only the x position counts.
void FrameWidget::mouseMoveEvent(QMouseEvent* event)
{
    TableFrame* table = frame();
    if (!table || !event->buttons().testFlag(Qt::LeftButton) || m_shown.activeColumn < 0)
        return;
    Field* column = table->columns()[static_cast<std::size_t>(m_shown.activeColumn)];
    const QRect area = textArea(cellRect(static_cast<int>(m_shown.current - m_shown.top), *column));
    const std::size_t at
        = m_activeCell.caretAt(fontMetrics(), area, event->position().toPoint().x());
    // Many moves stay on the same character; skipping them saves a runtime call and a redraw each
    // time.
    if (at != column->caret().position)
        m_view.deliver([this, column, at] { m_view.runtime().dragText(*column, m_pressedAt, at); });
}

// The runtime gets a character counted from 1, which leaves 0 to stand for an empty cell.
void FrameWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const Cell cell = cellAt(pos);
    if (cell.row == 0 || !cell.column)
        return;
    const TextLine line = lineAt(cell);
    const QRect area = textArea(cellRect(static_cast<int>(cell.row - m_shown.top), *cell.column));
    const int character = line.text().isEmpty()
        ? 0
        : static_cast<int>(line.characterAt(fontMetrics(), area, pos.x())) + 1;
    Field* column = cell.column;
    m_view.deliver([this, column, character] { m_view.runtime().doubleClick(*column, character); });
}

// The wheel moves the current row, not just the view. Qt reports 120 for one notch, positive when
// turned away from the user, so one notch up goes from row 5 to row 4.
void FrameWidget::wheelEvent(QWheelEvent* event)
{
    TableFrame* table = frame();
    if (!table)
        return;
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    m_view.deliver([this, table, steps] {
        // Three notches up from row 2 would be row -1 and stop at 1. The inner max keeps the upper
        // bound from falling below the lower one when the table is empty, which std::clamp does
        // not allow.
        const int64_t row = std::clamp<int64_t>(
            table->currentRow() - steps, 1, std::max<int64_t>(1, table->rowCount()));
        if (row != table->currentRow())
            m_view.runtime().moveToRow(*table, row);
    });
}

} // namespace host::qt
