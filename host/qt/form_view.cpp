// The page of one form: its control widgets, kept in step with the model, and its keys.
#include "host/qt/form_view.h"

#include "host/qt/classic_paint.h"
#include "host/qt/control_widgets.h"
#include "host/qt/key_translation.h"
#include "host/qt/qt_driver.h"
#include "host/ui/mnemonics.h"
#include "host/ui/runtime.h"

#include <QKeyEvent>
#include <QPainter>

namespace host::qt {

using namespace host::ui;

namespace {

// All the control widgets are created below the view, so the font set on it here is what they
// inherit unless they set their own.
QFont formFont()
{
    // A narrow sans at 8 points: the forms were laid out for such a face.
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.0);
    return font;
}

} // namespace

// The call to refresh() comes last because it builds the first control widgets, which reach back
// into this view for its form, scale and driver. The form is held by pointer, not by reference, so
// that detach() can clear it.
FormView::FormView(QtDriver& driver, Form& form, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
    , m_form(&form)
    , m_scale(TwipScale::forScreen(screen()))
{
    setFocusPolicy(Qt::StrongFocus);
    setFont(formFont());
    // A form waiting on another takes no input but keeps its look: no greyed controls.
    QPalette look = palette();
    // Copying every Active colour over its Disabled counterpart covers all roles, so a disabled
    // view paints exactly as an enabled one.
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto which = static_cast<QPalette::ColorRole>(role);
        look.setColor(QPalette::Disabled, which, look.color(QPalette::Active, which));
    }
    setPalette(look);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    refresh();
}

FormView::~FormView() = default;

Runtime& FormView::runtime() const
{
    return m_driver.runtime();
}

// Once detach() has cleared the form, actions are dropped here. Widgets can therefore go on
// sending their events without asking first whether the form is still open.
void FormView::deliver(const std::function<void()>& action)
{
    if (m_form)
        m_driver.deliver(action);
}

namespace {
// Pushes `right` and `bottom` outwards and never inwards. A control at x 5000 that is 2000 wide
// moves a right edge of 6000 to 7000, while one that ends at 4000 changes nothing. A hidden box is
// skipped together with all it holds; only boxes are searched for further controls.
void growToHold(const Control& container, int& right, int& bottom)
{
    for (const auto& child : container.children()) {
        if (!child->isVisible())
            continue;
        const Rect place = child->pageRect();
        right = std::max(right, place.x + place.width);
        bottom = std::max(bottom, place.y + place.height);
        if (child->objectClass() == ObjectClass::Box)
            growToHold(*child, right, bottom);
    }
}
} // namespace

// Works in the model's units and converts once at the end. Without a form or page the result is an
// invalid QSize, which is -1 by -1, so expandedTo() in the form's window is not affected by it.
QSize FormView::pageSize() const
{
    if (!m_form || !m_form->page())
        return {};
    const Rect page = m_form->page()->rect();
    int right = page.width;
    int bottom = page.height;
    growToHold(*m_form->page(), right, bottom);
    return m_scale.size(right, bottom);
}

// Safe to repeat on a page that already has widgets: a control found in m_widgets keeps its
// widget, and only new ones are made. Boxes are entered either way, so a control added to an
// existing box is found too. A box comes before its contents in m_order, and its widget is the Qt
// parent of theirs.
void FormView::build(Control& container, QWidget* parent)
{
    for (const auto& child : container.children()) {
        ControlWidget* widget = nullptr;
        if (auto it = m_widgets.find(child.get()); it != m_widgets.end()) {
            widget = it->second;
        } else {
            widget = makeWidget(*child, parent);
            if (!widget)
                continue;
            m_widgets[child.get()] = widget;
            m_order.push_back(widget);
            // Qt does not show a child that is added to a parent already on screen, so a widget
            // made by a later refresh has to be shown here.
            widget->show();
        }
        if (child->objectClass() == ObjectClass::Box)
            build(*child, widget);
    }
}

// Null tells build() to go on without a widget. The control is then not recorded in m_widgets
// either, so widgetFor() gives null for it.
ControlWidget* FormView::makeWidget(Control& control, QWidget* parent)
{
    switch (control.objectClass()) {
    case ObjectClass::Box:
        return new BoxWidget(*this, control, parent);
    case ObjectClass::Text:
        return new TextWidget(*this, control, parent);
    case ObjectClass::Button:
        return new ButtonWidget(*this, control, parent);
    case ObjectClass::TableFrame:
        return new FrameWidget(*this, static_cast<TableFrame&>(control), parent);
    case ObjectClass::Field: {
        auto& field = static_cast<Field&>(control);
        switch (field.display()) {
        case FieldDisplay::ListBox:
            return new ListBoxWidget(*this, field, parent);
        case FieldDisplay::DropDown:
            return new DropDownWidget(*this, field, parent);
        case FieldDisplay::Memo:
            return new MemoWidget(*this, field, parent);
        case FieldDisplay::Plain:
            return new FieldWidget(*this, field, parent);
        }
        return nullptr;
    }
    case ObjectClass::Form:
    case ObjectClass::Page:
    case ObjectClass::List:
    case ObjectClass::Record:
        return nullptr; // drawn by the widget that holds them
    }
    return nullptr;
}

// The order matters: build() makes the missing widgets first, the accelerator letters are found
// next because drawnText() reads them, and only then does each widget sync with the model. The
// final update() repaints the page itself, whose colour may have changed.
void FormView::refresh()
{
    if (!m_form || !m_form->page())
        return;
    build(*m_form->page(), this);
    m_mnemonics = underlinedLetters(*m_form);
    for (ControlWidget* widget : m_order)
        widget->sync();
    update();
}

// The mark counts code points, but QString holds UTF-16 units, so the second half of a surrogate
// pair does not advance the count. For "R&D" with the mark at 2, the "&" is doubled and another
// goes before the "D", which gives "R&&&D": Qt draws "R&D" with the D underlined.
QString FormView::drawnText(const Control& object, const std::string& text) const
{
    const QString plain = QString::fromStdString(text);
    const auto mark = m_mnemonics.find(&object);
    QString drawn;
    std::size_t codePoint = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (!plain[i].isLowSurrogate()) {
            if (mark != m_mnemonics.end() && codePoint == mark->second)
                drawn += QLatin1Char('&');
            ++codePoint;
        }
        if (plain[i] == QLatin1Char('&'))
            drawn += QLatin1Char('&');
        drawn += plain[i];
    }
    return drawn;
}

// Clearing m_form is what stops input, since deliver(), event() and refresh() all test it. The
// widgets are only hidden, not deleted.
void FormView::detach()
{
    m_form = nullptr;
    for (ControlWidget* widget : m_order)
        widget->hide();
}

// A list without a source table has no partners: without the early return, all such lists would
// match each other on the empty name.
void FormView::scrollListsOf(const ListBoxWidget& list, int top)
{
    const std::string table = list.sourceTable();
    if (table.empty())
        return;
    for (ControlWidget* widget : m_order) {
        auto* other = dynamic_cast<ListBoxWidget*>(widget);
        if (other && other != &list && other->sourceTable() == table)
            other->scrollTo(top);
    }
}

ControlWidget* FormView::widgetFor(const Control& control) const
{
    auto it = m_widgets.find(&control);
    return it == m_widgets.end() ? nullptr : it->second;
}

bool FormView::event(QEvent* event)
{
    if (m_form && event->type() == QEvent::ShortcutOverride) {
        // Claiming every key keeps Qt's shortcuts (the menu bar's mnemonics, the
        // subwindow's Ctrl+F4) away: the form's key handlers see the key first.
        event->accept();
        // Qt sends an accepted override on as an ordinary key press, which the next branch
        // handles.
        return true;
    }
    if (m_form && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (auto press = translateKey(*keyEvent))
            deliver([this, key = *press] { runtime().pressKey(key); });
        // A key without a translation is swallowed as well, so that it does not travel up to the
        // parent widgets.
        return true;
    }
    return QWidget::event(event);
}

void FormView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Window);
    if (m_form && m_form->page())
        fill = colorOr(m_form->page()->color(), fill);
    painter.fillRect(rect(), fill);
}

void FormView::mousePressEvent(QMouseEvent* event)
{
    // Focus goes to the view and not to a control widget, because keys are handled in event()
    // above.
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

} // namespace host::qt
