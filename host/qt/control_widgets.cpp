// The widgets that draw a form's controls and hand the user's input to the runtime.
#include "host/qt/control_widgets.h"

#include "host/qt/classic_paint.h"
#include "host/qt/form_view.h"
#include "host/qt/pictures.h"
#include "host/ui/mnemonics.h"
#include "host/ui/runtime.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

#include <cctype>

namespace host::qt {

using namespace host::ui;

namespace {

/// The name a screen reader says for `control`: its name in words, less an accelerator's
/// prefix ("AQ_QueryButton": "Query Button"); an unnamed one by the text it shows.
QString spokenName(const Control& control)
{
    // An empty name or one starting with '#' counts as unnamed; the text shown is then used
    // without its trailing colons, so "City:" is spoken as "City".
    const std::string& name = control.name();
    if (name.empty() || name.front() == '#') {
        QString shown = QString::fromStdString(shownText(control)).simplified();
        while (shown.endsWith(QLatin1Char(':')))
            shown.chop(1);
        return shown;
    }
    // The prefix is A, C or V, then one character of any kind, then an underscore. The length test
    // requires something after it, so a bare "AQ_" is kept whole.
    const bool prefixed
        = name.size() > 3 && name[2] == '_' && (name[0] == 'A' || name[0] == 'C' || name[0] == 'V');
    std::string words;
    for (std::size_t i = prefixed ? 3 : 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A capital starts a word only after a small letter or a digit: "Line2Total" becomes
        // "Line2 Total", while "VATCode" stays together.
        const bool wordStarts = std::isupper(c) && !words.empty()
            && (std::islower(static_cast<unsigned char>(words.back()))
                || std::isdigit(static_cast<unsigned char>(words.back())));
        if (wordStarts)
            words += ' ';
        // Underscores become spaces and the first letter is raised, so "order_no" is spoken as
        // "Order no".
        words += c == '_' ? ' ' : static_cast<char>(words.empty() ? std::toupper(c) : c);
    }
    return QString::fromStdString(words).simplified();
}

} // namespace

ControlWidget::ControlWidget(FormView& view, Control& control, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
    , m_control(&control)
{
    // The form's page holds the keyboard focus; the model says which control has it.
    setFocusPolicy(Qt::NoFocus);
    // Without hover tracking, the mouse entering or leaving causes no repaint by itself.
    setAttribute(Qt::WA_Hover, false);
}

// The stored pointer must not be used once the view has no form. Methods therefore go through here
// and test for null instead of reading m_control.
Control* ControlWidget::control() const
{
    return m_view.form() ? m_control : nullptr;
}

// Applies only what differs from the model, then repaints in any case, because the contents may
// have changed while the place did not.
void ControlWidget::sync()
{
    Control* object = control();
    if (!object)
        return;
    const QRect place = m_view.scale().rect(object->rect());
    if (geometry() != place)
        setGeometry(place);
    // Asks for visibility relative to the parent: isVisible() is also false while an ancestor is
    // hidden and would differ from the model for no reason.
    if (isVisibleTo(parentWidget()) != object->isVisible())
        setVisible(object->isVisible());
    describe();
    update();
}

void ControlWidget::describe()
{
    Control* object = control();
    if (!object)
        return;
    // Set only when different, so that repeated syncs don't send screen readers the same name
    // again.
    if (const QString name = spokenName(*object); accessibleName() != name)
        setAccessibleName(name);
    if (const QString hint = QString::fromStdString(object->hint());
        accessibleDescription() != hint)
        setAccessibleDescription(hint);
    // The form's page holds the keyboard: a screen reader hears where the model's focus went.
    const bool focused = hasModelFocus();
    // Announced only on the sync where the focus arrives, not on each one while it stays, and only
    // while the page really has the keyboard.
    if (focused && !m_hadModelFocus && m_view.hasFocus() && QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
    // Recorded even when nothing was announced, so the next call compares with the latest state.
    m_hadModelFocus = focused;
}

bool ControlWidget::hasModelFocus() const
{
    Control* object = control();
    return object && object->form().active() == object;
}

void ControlWidget::enterEvent(QEnterEvent* event)
{
    if (Control* object = control())
        m_view.deliver([this, object] { m_view.runtime().hover(*object); });
    QWidget::enterEvent(event);
}

void ControlWidget::leaveEvent(QEvent* event)
{
    if (control())
        m_view.deliver([this] { m_view.runtime().leave(); });
    QWidget::leaveEvent(event);
}

// Handles the left button only. ButtonWidget replaces this, so its double clicks don't come
// through here.
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (Control* object = control(); object && event->button() == Qt::LeftButton)
        m_view.deliver([this, object] { m_view.runtime().doubleClick(*object, 0); });
}

// Without a colour set, nothing is filled and what lies behind shows through. The frame comes
// last, or the fill would cover it.
void BoxWidget::paintEvent(QPaintEvent*)
{
    Control* box = control();
    if (!box)
        return;
    QPainter painter(this);
    if (box->color())
        painter.fillRect(rect(), toQColor(*box->color()));
    if (box->isFramed())
        paintEtchedFrame(painter, rect());
}

// Replaces the base version because the font and the size depend on each other: the model's height
// decides the font, and the font then decides how far the label must grow.
void TextWidget::sync()
{
    Control* text = control();
    if (!text)
        return;
    QRect place = m_view.scale().rect(text->rect());
    const QString label = QString::fromStdString(text->text());
    const bool oneLine = !label.contains('\n');
    // Measured with the view's font, since the label's own may already be enlarged. With a font 15
    // pixels high the limit is 33: a label 40 high becomes a heading with bold text of 22 pixels,
    // one 20 high stays plain.
    m_heading = oneLine && place.height() >= 2.2 * QFontMetrics(m_view.font()).height();
    QFont face = m_view.font();
    if (m_heading) {
        face.setPixelSize(static_cast<int>(place.height() * 0.55));
        face.setBold(true);
    }
    if (font() != face)
        setFont(face);
    // Only ever grows the label. The two spare pixels leave room for the one-pixel inset in
    // paintEvent(). Text of several lines keeps its rectangle and wraps in it.
    if (oneLine)
        place.setSize(place.size().expandedTo(
            QFontMetrics(face).size(Qt::TextSingleLine, label) + QSize(2, 0)));
    if (geometry() != place)
        setGeometry(place);
    if (isVisibleTo(parentWidget()) != text->isVisible())
        setVisible(text->isVisible());
    describe();
    update();
}

// Compares against this widget's geometry, so sync() must have placed it first.
bool TextWidget::isShadow() const
{
    // A later label of the same text that overlaps this one stands in front of it.
    Control* text = control();
    if (!text || !text->container())
        return false;
    bool later = false;
    // Siblings are walked in their stored order, and those before this label are passed over. Of
    // two overlapping labels with equal text, only the earlier one is the shadow.
    for (const auto& sibling : text->container()->children()) {
        if (sibling.get() == text) {
            later = true;
            continue;
        }
        if (later && sibling->objectClass() == ObjectClass::Text && sibling->text() == text->text()
            && m_view.scale().rect(sibling->rect()).intersects(geometry()))
            return true;
    }
    return false;
}

void TextWidget::paintEvent(QPaintEvent*)
{
    Control* text = control();
    if (!text)
        return;
    QPainter painter(this);
    if (text->color())
        painter.fillRect(rect(), toQColor(*text->color()));
    const QString label = QString::fromStdString(text->text());
    int flags = Qt::AlignLeft | Qt::AlignTop;
    if (m_heading)
        flags = Qt::AlignHCenter | Qt::AlignVCenter;
    else if (label.contains('\n'))
        flags |= Qt::TextWordWrap;
    // A shadow is grey, so that the copy in front of it stands out.
    painter.setPen(isShadow() ? QColor(128, 128, 128) : palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(1, 0, 0, 0), flags | Qt::TextShowMnemonic,
        m_view.drawnText(*text, text->text()));
}

void ButtonWidget::paintEvent(QPaintEvent*)
{
    // The cast is unchecked: this widget must be created for a Button object.
    auto* button = static_cast<Button*>(control());
    if (!button)
        return;
    QPainter painter(this);
    QRect inner = paintButtonBevel(painter, rect(), palette(), m_down);
    // The contents move down and right by a pixel with the push.
    if (m_down)
        inner.translate(1, 1);
    // The keyboard's focus: a dotted rectangle inside the bevel, as on a classic desktop.
    if (hasModelFocus()) {
        painter.save();
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        // The right and bottom are taken in by three because drawRect() reaches one pixel further;
        // the gap is then two pixels on each side.
        painter.drawRect(inner.adjusted(2, 2, -3, -3));
        painter.restore();
    }
    const QString caption = QString::fromStdString(button->text());
    // The caption is used for measuring and for the test for emptiness, while this text is what
    // gets painted.
    const QString drawn = m_view.drawnText(*button, button->text());
    const Picture picture = button->picture();
    const QFontMetrics metrics = fontMetrics();
    painter.setPen(palette().color(QPalette::ButtonText));
    if (picture == Picture::None) {
        painter.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, drawn);
        return;
    }
    if (caption.isEmpty()) {
        paintPicture(painter, QRectF(inner).adjusted(3, 3, -3, -3), picture);
        return;
    }
    const int textHeight = metrics.height();
    // With text 15 pixels high, an inner height of 46 or more counts as tall. At 46 the picture
    // gets 22 pixels, starting 3 below the top, and ends 2 above the caption.
    if (inner.height() >= 2 * textHeight + 16) {
        // Tall button: the picture above its caption.
        QRect text(inner.left(), inner.bottom() - textHeight - 3, inner.width(), textHeight);
        QRectF art(inner.left(), inner.top() + 3, inner.width(), text.top() - inner.top() - 5);
        paintPicture(painter, art, picture);
        painter.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, drawn);
        return;
    }
    // Wide button: the picture at the left of its caption, the pair centred.
    const int side = std::max(0, inner.height() - 6);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int gap = 6;
    // For an inner area of 100 by 24 and a caption 40 wide, the picture is 18 wide and the pair
    // starts at (100 - 18 - 6 - 40) / 2 = 18. A pair too wide to centre starts 3 pixels from the
    // left, so the picture stays in view.
    const int left = inner.left() + std::max(3, (inner.width() - side - gap - textWidth) / 2);
    paintPicture(painter, QRectF(left, inner.top() + 3, side, side), picture);
    painter.drawText(
        QRect(left + side + gap, inner.top(), inner.right() - left - side - gap, inner.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, drawn);
}

// Only pushes the button in; the click is handed on at release. The view is given the focus by
// hand, as this widget accepts none.
void ButtonWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !control())
        return;
    m_view.setFocus(Qt::MouseFocusReason);
    m_pressed = m_down = true;
    update();
}

// Dragging off the button raises it and dragging back lowers it again. m_pressed stays set
// throughout, so the press can still end as a click.
void ButtonWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    const bool down = rect().contains(event->position().toPoint());
    if (down != m_down) {
        m_down = down;
        update();
    }
}

// A release outside the button cancels the click.
void ButtonWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    const bool click = rect().contains(event->position().toPoint());
    // Cleared before the click is handed on, so the button no longer counts as pressed while the
    // runtime handles it. The control is asked for again below, since the form may have closed
    // since the press.
    m_pressed = m_down = false;
    update();
    if (Control* button = control(); button && click)
        m_view.deliver([this, button] { m_view.runtime().clickButton(*button); });
}

// Takes the place of the base handler, so the runtime gets a second clickButton() at the release
// and no doubleClick().
void ButtonWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click pushes the button again.
    mousePressEvent(event);
}

} // namespace host::qt
