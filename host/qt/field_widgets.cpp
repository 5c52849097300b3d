// Fields: plain and calculated fields with their captions, list boxes, drop-downs and
// memo fields.
#include "host/base/text.h"
#include "host/qt/classic_paint.h"
#include "host/qt/control_widgets.h"
#include "host/qt/form_view.h"
#include "host/ui/runtime.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace host::qt {

using namespace host::ui;

namespace {

// Draws a form's fields and turns mouse input on them into runtime calls. Each sync() brings over
// what the widget keeps of the model, such as text or scroll range, and painting works from that
// and the model itself. Presses hand the keyboard focus to the form view, not to the widget, and
// changes to the model go through m_view.deliver. Item numbers count from 1, with 0 for no item,
// while scroll positions count from 0.
const QColor FieldWhite(255, 255, 255);
const QColor InactiveSelection(192, 192, 192);

} // namespace

// Plain and calculated fields.

void FieldWidget::sync()
{
    // Only the field with the model's focus passes a caret on; the others pass nullopt, so their
    // line is set without one.
    ControlWidget::sync();
    if (auto* field = static_cast<Field*>(control()))
        m_line.set(QString::fromStdString(field->text()),
            hasModelFocus() ? std::optional(field->caret()) : std::nullopt);
}

// The sunken part that holds the value: the whole widget without a caption, else the model's
// rectangle, else what the caption leaves over. With a width of 200 and a caption ending at 55,
// the panel starts at 59 and is 135 wide, which leaves 6 pixels free at the right, as at the left
// of the caption.
QRect FieldWidget::valuePanel() const
{
    auto* field = static_cast<Field*>(control());
    if (!field || field->caption().empty())
        return rect();
    const QRect valueArea = m_view.scale().rect(field->valueRect());
    if (!valueArea.isEmpty())
        return valueArea;
    return QRect(captionArea().right() + 4, 3, width() - captionArea().right() - 10, height() - 6);
}

// Needs a live control, since it doesn't test for null; valuePanel() and paintEvent() test before
// they call it. An empty rectangle in the model means that the caption is measured in the current
// font instead.
QRect FieldWidget::captionArea() const
{
    auto* field = static_cast<Field*>(control());
    const QRect area = m_view.scale().rect(field->captionRect());
    if (!area.isEmpty())
        return area;
    const int width = fontMetrics().horizontalAdvance(QString::fromStdString(field->caption())) + 8;
    return QRect(6, 3, width, height() - 6);
}

// Painting and the mouse handlers share this rectangle, so a click finds the character drawn under
// it. Change it here rather than in one of them.
QRect FieldWidget::textArea() const
{
    // Inside the panel's bevel, with a little room at either end.
    return valuePanel().adjusted(4, 2, -4, -2);
}

void FieldWidget::paintEvent(QPaintEvent*)
{
    auto* field = static_cast<Field*>(control());
    if (!field)
        return;
    QPainter painter(this);
    if (field->caption().empty()) {
        paintSunkenPanel(painter, rect(), colorOr(field->color(), FieldWhite));
        m_line.paint(painter, textArea(), palette());
        return;
    }
    // A caption inside the field: the caption on the field's own ground, the value in a
    // sunken panel beside it.
    painter.fillRect(rect(), colorOr(field->color(), palette().color(QPalette::Window)));
    paintEtchedFrame(painter, rect());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(captionArea(),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
        m_view.drawnText(*field, field->caption()));
    paintSunkenPanel(painter, valuePanel(), FieldWhite);
    m_line.paint(painter, textArea(), palette());
}

void FieldWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        pastePrimarySelection(event->position().toPoint().x());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    auto* field = static_cast<Field*>(control());
    if (!field)
        return;
    const std::size_t at
        = m_line.caretAt(fontMetrics(), textArea(), event->position().toPoint().x());
    // Shift extends the selection only in the field that is active already; elsewhere the click
    // starts a new one. With the anchor at 2, a Shift click at 7 drags from 2 to 7, a plain click
    // from 7 to 7.
    const bool extend
        = event->modifiers().testFlag(Qt::ShiftModifier) && field->form().active() == field;
    // Kept for mouseMoveEvent(), which drags from the same fixed end until the next press.
    m_pressedAt = extend ? field->caret().anchor : at;
    // The focus may be refused, and then the text selection must stay as it is.
    m_view.deliver([this, field, at] {
        Runtime& runtime = m_view.runtime();
        if (runtime.focus(*field))
            runtime.dragText(*field, m_pressedAt, at);
    });
}

// Pastes the text selected last in any window at the clicked place, as X11 users expect of the
// middle button. On platforms without such a selection it does nothing.
void FieldWidget::pastePrimarySelection(int x)
{
    auto* field = static_cast<Field*>(control());
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!field || !clipboard->supportsSelection())
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    const std::size_t at = m_line.caretAt(fontMetrics(), textArea(), x);
    const std::string text = clipboard->text(QClipboard::Selection).toStdString();
    m_view.deliver([this, field, at, text] { m_view.runtime().pasteAt(*field, at, text); });
}

void FieldWidget::mouseMoveEvent(QMouseEvent* event)
{
    auto* field = static_cast<Field*>(control());
    // A press whose focus was refused leaves another control active, so moving on with the button
    // held selects nothing here.
    if (!field || !event->buttons().testFlag(Qt::LeftButton) || field->form().active() != field)
        return;
    const std::size_t at
        = m_line.caretAt(fontMetrics(), textArea(), event->position().toPoint().x());
    // Moves within the same character would repeat the last drag, so they aren't delivered.
    if (at != field->caret().position)
        m_view.deliver([this, field, at] { m_view.runtime().dragText(*field, m_pressedAt, at); });
}

void FieldWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    auto* field = static_cast<Field*>(control());
    if (!field || event->button() != Qt::LeftButton)
        return;
    // Characters are passed counting from 1, so that 0 can stand for a click in an empty line:
    // index 4 goes out as 5.
    const int character = m_line.text().isEmpty()
        ? 0
        : static_cast<int>(
              m_line.characterAt(fontMetrics(), textArea(), event->position().toPoint().x()))
            + 1;
    m_view.deliver([this, field, character] { m_view.runtime().doubleClick(*field, character); });
}

// List boxes.

ListBoxWidget::ListBoxWidget(FormView& view, Field& field, QWidget* parent)
    : ControlWidget(view, field, parent)
    , m_scroll(makeControlScrollBar(this))
{
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    // Lists of one table stand side by side row for row: they scroll together.
    connect(m_scroll, &QScrollBar::valueChanged, this,
        [this](int top) { m_view.scrollListsOf(*this, top); });
}

Field* ListBoxWidget::field() const
{
    return static_cast<Field*>(control());
}

// Everything before the last dot of the data source, in capitals so that the spelling's case makes
// no difference: "orders.name" gives "ORDERS". A source without a dot gives an empty string.
std::string ListBoxWidget::sourceTable() const
{
    const Field* list = field();
    if (!list || !list->list())
        return {};
    const std::string& source = list->list()->dataSource();
    const auto dot = source.rfind('.');
    return dot == std::string::npos ? std::string() : host::toUpper(source.substr(0, dot));
}

// The number of items scrolled off above, so at 0 the first item shown is item 1.
int ListBoxWidget::topItem() const
{
    return m_scroll->value();
}

void ListBoxWidget::scrollTo(int top)
{
    // A list that already stands there emits no valueChanged, so it doesn't send the scroll on to
    // the others again.
    if (m_scroll->value() != top)
        m_scroll->setValue(top);
}

int ListBoxWidget::itemHeight() const
{
    return fontMetrics().height() + 2;
}

QRect ListBoxWidget::inner() const
{
    QRect area = rect().adjusted(2, 2, -2, -2);
    if (m_scroll->isVisible())
        area.setRight(m_scroll->geometry().left() - 1);
    return area;
}

// Counts whole rows inside the bevel, and at least one however low the widget is: 100 pixels with
// rows of 17 give 96 / 17 = 5.
int ListBoxWidget::visibleItems() const
{
    return std::max(1, (height() - 4) / itemHeight());
}

void ListBoxWidget::sync()
{
    ControlWidget::sync();
    Field* list = field();
    if (!list || !list->list())
        return;
    const int count = list->list()->count();
    const int visible = visibleItems();
    const bool scrolls = count > visible;
    m_scroll->setGeometry(width() - 2 - 16, 2, 16, height() - 4);
    m_scroll->setVisible(scrolls);
    // The range must be set before the selection is scrolled into view, because setValue() clamps
    // to it. With 20 items and 5 visible the last position is 15, which shows items 16 to 20.
    m_scroll->setRange(0, std::max(0, count - visible));
    m_scroll->setPageStep(visible);
    // Keep a new selection in view; the user's own scrolling stays otherwise.
    const int selection = list->list()->selection();
    // Scrolls no further than needed. With 5 rows visible from position 3 (items 4 to 8),
    // selecting item 12 moves to 7, so it becomes the last row; selecting item 2 moves to 1, so it
    // becomes the first.
    if (selection != m_shownSelection && selection > 0) {
        if (selection - 1 < m_scroll->value())
            m_scroll->setValue(selection - 1);
        else if (selection > m_scroll->value() + visible)
            m_scroll->setValue(selection - visible);
    }
    m_shownSelection = selection;
}

// The bar's place, its range and the number of visible rows all depend on the size, so the whole
// sync runs again.
void ListBoxWidget::resizeEvent(QResizeEvent*)
{
    sync();
}

// The counterpart of itemAt(); both must use the same row arithmetic. At scroll position 2, item 4
// lies in row 1, the second from the top. An item scrolled off above gets a negative row and lies
// outside the area.
QRect ListBoxWidget::itemRect(int item) const
{
    const QRect area = inner();
    const int row = item - 1 - m_scroll->value();
    return QRect(area.left(), area.top() + row * itemHeight(), area.width(), itemHeight());
}

// The item under a point, or 0 outside the inner area and in the blank space below the last item.
// With rows of 17 at position 3, a click 40 pixels down gives 40 / 17 + 1 + 3 = 6.
int ListBoxWidget::itemAt(const QPoint& pos) const
{
    Field* list = field();
    if (!list || !list->list() || !inner().contains(pos))
        return 0;
    const int item = (pos.y() - inner().top()) / itemHeight() + 1 + m_scroll->value();
    return item <= list->list()->count() ? item : 0;
}

void ListBoxWidget::paintEvent(QPaintEvent*)
{
    Field* list = field();
    if (!list || !list->list())
        return;
    QPainter painter(this);
    paintSunkenPanel(painter, rect(), colorOr(list->color(), FieldWhite));
    const QRect area = inner();
    painter.setClipRect(area);
    const bool focused = hasModelFocus();
    const List& items = *list->list();
    const int first = m_scroll->value() + 1;
    // One item more than fits whole, so that a row cut off at the bottom is drawn too; the clip
    // keeps it off the bevel.
    const int last = std::min(items.count(), first + visibleItems());
    for (int item = first; item <= last; ++item) {
        const QRect line = itemRect(item);
        const bool selected = item == items.selection();
        // The Active colours are named outright because the look follows the model's focus, not
        // the state Qt gives the widget or its window.
        if (selected)
            painter.fillRect(line,
                focused ? palette().color(QPalette::Active, QPalette::Highlight)
                        : InactiveSelection);
        painter.setPen(selected && focused
                ? palette().color(QPalette::Active, QPalette::HighlightedText)
                : palette().color(QPalette::Text));
        painter.drawText(line.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QString::fromStdString(items.item(item)));
    }
    if (focused) {
        // Without a selection the focus frame goes around the first row in view, so the focus
        // still shows.
        const int at = items.selection() > 0 ? items.selection() : first;
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws the right and bottom edges just outside the rectangle, hence one
        // pixel less each way.
        painter.drawRect(itemRect(at).adjusted(0, 0, -1, -1));
    }
}

void ListBoxWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    Field* list = field();
    if (!list)
        return;
    const int item = itemAt(event->position().toPoint());
    // A click on blank space still moves the focus but leaves the selection alone.
    if (item > 0)
        m_view.deliver([this, list, item] { m_view.runtime().selectItem(*list, item); });
    else
        m_view.deliver([this, list] { m_view.runtime().focus(*list); });
}

void ListBoxWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    Field* list = field();
    if (!list || event->button() != Qt::LeftButton)
        return;
    // The first click of the pair selected the item already.
    int item = itemAt(event->position().toPoint());
    // An item number is passed on only if it differs from the current selection; 0 also stands for
    // a double click on no item.
    if (list->list() && item == list->list()->selection())
        item = 0;
    m_view.deliver([this, list, item] { m_view.runtime().doubleClick(*list, item); });
}

void ListBoxWidget::wheelEvent(QWheelEvent* event)
{
    // A wheel notch is 120 units and moves three items: 120 goes three up, -240 six down. The bar
    // clamps the result at both ends.
    const int steps = event->angleDelta().y() / 120;
    m_scroll->setValue(m_scroll->value() - 3 * steps);
}

// Drop-downs.

void DropDownWidget::sync()
{
    ControlWidget::sync();
    if (auto* field = static_cast<Field*>(control()))
        m_text = QString::fromStdString(field->text());
}

void DropDownWidget::paintEvent(QPaintEvent*)
{
    auto* field = static_cast<Field*>(control());
    if (!field)
        return;
    QPainter painter(this);
    const QRect inner = paintSunkenPanel(painter, rect(), colorOr(field->color(), FieldWhite));
    // The button is 2 wider than the inner height but 18 at most: a height of 12 gives 14, a
    // height of 20 gives 18.
    const int side = std::min(inner.height() + 2, 18);
    const QRect button(inner.right() - side + 1, inner.top(), side, inner.height());
    const QRect arrowArea = paintButtonBevel(painter, button, palette(), false);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPointF c = QRectF(arrowArea).center();
    // Half the arrow's width, which is also its height; the lower limit of 2.5 keeps it visible on
    // a small button.
    const double half = std::max(2.5, arrowArea.width() / 3.2);
    painter.drawPolygon(QPolygonF({QPointF(c.x() - half, c.y() - half / 2),
        QPointF(c.x() + half, c.y() - half / 2), QPointF(c.x(), c.y() + half / 2)}));
    painter.setRenderHint(QPainter::Antialiasing, false);

    QRect textArea = inner.adjusted(1, 1, -side - 1, -1);
    const QString& value = m_text;
    const bool focused = hasModelFocus();
    if (focused) {
        // The highlight hugs the text with 2 pixels on either side, and stops before the button
        // when the text is too long.
        const int width = std::min(textArea.width(), fontMetrics().horizontalAdvance(value) + 4);
        painter.fillRect(QRect(textArea.left(), textArea.top(), width, textArea.height()),
            palette().color(QPalette::Active, QPalette::Highlight));
    }
    painter.setPen(focused ? palette().color(QPalette::Active, QPalette::HighlightedText)
                           : palette().color(QPalette::Text));
    painter.drawText(textArea.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, value);
}

void DropDownWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    if (Control* field = control())
        m_view.deliver([this, field] { m_view.runtime().focus(*field); });
    // The focus is delivered first; showList() then asks for the control anew and opens nothing
    // for a field without a list.
    showList();
}

void DropDownWidget::showList()
{
    auto* field = static_cast<Field*>(control());
    if (!field || !field->list())
        return;
    // The list offers what its table holds now, another user's rows among them.
    m_view.deliver([this] { m_view.runtime().followData(); });
    // popup() returns while the menu is still open, so it can't live on the stack; it deletes
    // itself on closing.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(font());
    menu->setMinimumWidth(width());
    const List& items = *field->list();
    for (int item = 1; item <= items.count(); ++item) {
        QString text = QString::fromStdString(items.item(item));
        // In a menu a single ampersand marks the shortcut letter, so it is doubled to be shown:
        // "A&B" becomes "A&&B".
        QAction* action = menu->addAction(text.replace('&', QStringLiteral("&&")));
        if (item == items.selection())
            menu->setActiveAction(action);
        // The item goes by its number at the time the menu was filled. With this widget as
        // context, the connection ends when the widget is destroyed.
        connect(action, &QAction::triggered, this, [this, field, item] {
            m_view.deliver([this, field, item] { m_view.runtime().selectItem(*field, item); });
        });
    }
    menu->popup(mapToGlobal(QPoint(0, height())));
}

// Memo fields.

MemoWidget::MemoWidget(FormView& view, Field& field, QWidget* parent)
    : ControlWidget(view, field, parent)
    , m_scroll(makeControlScrollBar(this))
{
    m_document.setDocumentMargin(4);
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QRect MemoWidget::inner() const
{
    QRect area = rect().adjusted(2, 2, -2, -2);
    if (m_scroll->isVisible())
        area.setRight(m_scroll->geometry().left() - 1);
    return area;
}

void MemoWidget::sync()
{
    ControlWidget::sync();
    auto* field = static_cast<Field*>(control());
    if (!field)
        return;
    std::string text = field->text();
    // Parsing and the jump to the top happen only for a changed text, so other syncs keep the
    // user's scroll position.
    if (text != m_shownText) {
        m_shownText = std::move(text);
        m_document.setDefaultFont(font());
        m_document.setMarkdown(QString::fromStdString(m_shownText));
        m_scroll->setValue(0);
        layoutText();
    }
}

// Lays the text out at full width first and, if it is too high, again 16 pixels narrower to make
// room for the bar. The range has to come after that, since narrower text may wrap into more
// lines: 250 pixels of text in a height of 104 give 0 to 150.
void MemoWidget::layoutText()
{
    m_scroll->setGeometry(width() - 2 - 16, 2, 16, height() - 4);
    const int full = height() - 4;
    m_document.setTextWidth(width() - 4);
    bool scrolls = m_document.size().height() > full;
    if (scrolls)
        m_document.setTextWidth(width() - 4 - 16);
    m_scroll->setVisible(scrolls);
    m_scroll->setRange(0, std::max(0, static_cast<int>(m_document.size().height()) - full));
    m_scroll->setPageStep(full);
    m_scroll->setSingleStep(fontMetrics().height());
}

void MemoWidget::resizeEvent(QResizeEvent*)
{
    layoutText();
}

void MemoWidget::paintEvent(QPaintEvent*)
{
    auto* field = static_cast<Field*>(control());
    if (!field)
        return;
    QPainter painter(this);
    const QRect area = paintSunkenPanel(painter, rect(), colorOr(field->color(), FieldWhite));
    painter.setClipRect(inner());
    // Moves the document's origin up by the scrolled distance; the clip below is therefore in
    // document coordinates. At position 30 with an area 100 high, it covers 30 to 130.
    painter.translate(area.left(), area.top() - m_scroll->value());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = QRectF(0, m_scroll->value(), area.width(), area.height());
    m_document.documentLayout()->draw(&painter, context);
    if (hasModelFocus()) {
        // The focus frame is in widget coordinates, so without this reset it would scroll away
        // with the text.
        painter.resetTransform();
        painter.setClipping(false);
        QPen dotted(Qt::black, 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(inner().adjusted(0, 0, -1, -1));
    }
}

void MemoWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    if (Control* field = control())
        m_view.deliver([this, field] { m_view.runtime().focus(*field); });
}

void MemoWidget::wheelEvent(QWheelEvent* event)
{
    // The single step is one line of the font, so a notch scrolls three lines: with a height of
    // 15, 45 pixels.
    m_scroll->setValue(
        m_scroll->value() - event->angleDelta().y() / 120 * 3 * m_scroll->singleStep());
}

} // namespace host::qt
