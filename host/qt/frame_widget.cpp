// Table frames: the header labels and the rows in view, fetched from the frame's
// table as they are shown.
#include "host/base/text.h"
#include "host/qt/classic_paint.h"
#include "host/qt/control_widgets.h"
#include "host/qt/form_view.h"
#include "host/ui/runtime.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace host::qt {

using namespace host::ui;

namespace {
const QColor GridLine(192, 192, 192);
const QColor HeaderLine(128, 128, 128);
const QColor RowWhite(255, 255, 255);
} // namespace

TableFrame* FrameWidget::frame() const
{
    return static_cast<TableFrame*>(control());
}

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
    shown.last = std::max(table->rowCount(), shown.current);
    const int inView = static_cast<int>(
        std::max<int64_t>(0, std::min<int64_t>(table->rowsInView(), shown.last - shown.top + 1)));
    const auto rows = binding ? binding->rows(shown.top, inView)
                              : std::vector<std::vector<host::data::Value>> {};
    const auto names = binding ? binding->fieldNames() : std::vector<std::string> {};
    const auto columns = table->columns();
    for (int i = 0; i < inView; ++i) {
        std::vector<QString> cells;
        for (Field* column : columns) {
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
}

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
    const int rowHeight = std::max(1, scale.px(table->rowHeight()));
    if (pos.y() < header)
        return cell;
    const int inView = (pos.y() - header) / rowHeight;
    if (inView >= table->rowsInView())
        return cell;
    const int64_t row = m_shown.top + inView;
    if (row <= m_shown.last)
        cell.row = row;
    return cell;
}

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
        cell.setTop(0);
        cell.setHeight(header);
        paintButtonBevel(painter, cell, palette(), false);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QString::fromStdString(column->header()));
    }

    // The rows in view, as read at the last sync; the rest of the view stays blank.
    for (int i = 0; i < table->rowsInView(); ++i) {
        for (Field* column : columns)
            painter.fillRect(cellRect(i, *column), RowWhite);
    }
    Control* active = table->form().active();
    const QColor currentColor = colorOr(record.color(), RowWhite);
    const QColor otherColor = colorOr(record.otherRowsColor(), RowWhite);
    for (std::size_t i = 0; i < m_shown.cells.size(); ++i) {
        const int64_t row = m_shown.top + static_cast<int64_t>(i);
        const bool isCurrent = row == m_shown.current;
        for (std::size_t c = 0; c < columns.size() && c < m_shown.cells[i].size(); ++c) {
            const QRect cell = cellRect(static_cast<int>(i), *columns[c]);
            painter.fillRect(cell, isCurrent ? currentColor : otherColor);
            painter.setPen(GridLine);
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            painter.drawLine(cell.topRight(), cell.bottomRight());
            const QString& text = m_shown.cells[i][c];
            painter.setPen(palette().color(QPalette::Text));
            const QRect textArea = cell.adjusted(3, 0, -3, 0);
            painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
            if (isCurrent && active == columns[c]) {
                painter.setPen(QPen(Qt::black, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cell.adjusted(0, 0, -1, -1));
                const int x = std::min(textArea.right(),
                    textArea.left() + painter.fontMetrics().horizontalAdvance(text));
                paintCaret(painter, x, cell.top() + 2, cell.bottom() - 2);
            }
        }
    }
    painter.setPen(HeaderLine);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void FrameWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    TableFrame* table = frame();
    if (!table)
        return;
    const Cell cell = cellAt(event->position().toPoint());
    if (cell.row == 0)
        return;
    m_view.deliver([this, table, cell] {
        Runtime& runtime = m_view.runtime();
        if (cell.row != table->currentRow() && !runtime.moveToRow(*table, cell.row))
            return;
        if (cell.column && cell.column->canFocus())
            runtime.focus(*cell.column);
    });
}

void FrameWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Cell cell = cellAt(event->position().toPoint());
    if (cell.row == 0 || !cell.column)
        return;
    Field* column = cell.column;
    m_view.deliver([this, column] { m_view.runtime().doubleClick(*column, 0); });
}

void FrameWidget::wheelEvent(QWheelEvent* event)
{
    TableFrame* table = frame();
    if (!table)
        return;
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    m_view.deliver([this, table, steps] {
        const int64_t row = std::clamp<int64_t>(
            table->currentRow() - steps, 1, std::max<int64_t>(1, table->rowCount()));
        if (row != table->currentRow())
            m_view.runtime().moveToRow(*table, row);
    });
}

} // namespace host::qt
