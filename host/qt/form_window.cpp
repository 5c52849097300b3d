// The subwindow of one form: title, place and size, scroll bars and close box.
#include "host/qt/form_window.h"

#include "host/qt/application_icon.h"
#include "host/qt/form_view.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <QCloseEvent>
#include <QScrollArea>

namespace host::qt {

FormWindow::FormWindow(QtDriver& driver, FormView* view, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_driver(driver)
    , m_view(view)
{
    // A window made smaller than its form scrolls the form instead of clipping it.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setWidgetResizable(true);
    scroller->setWidget(view);
    setWidget(scroller);
    setWindowIcon(applicationIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);
    setOption(QMdiSubWindow::RubberBandResize, false);
}

void FormWindow::sync()
{
    host::ui::Form* form = m_view->form();
    if (!form)
        return;
    const QString title
        = QString::fromStdString(form->title().empty() ? form->moduleName() : form->title());
    if (windowTitle() != title)
        setWindowTitle(title);
    // The model's place wins only when it changed: a window the user moved stays there.
    const host::ui::Rect place = form->position();
    if (place == m_placed)
        return;
    m_placed = place;
    const TwipScale& scale = m_view->scale();
    // A control that reaches past the form's size still shows whole.
    const QSize client = scale.size(place.width, place.height).expandedTo(m_view->pageSize());
    m_view->setMinimumSize(client);
    ensurePolished();
    resize(formSize());
    move(scale.px(place.x), scale.px(place.y));
}

QSize FormWindow::formSize() const
{
    // The form's size is its client area: the frame and title bar come on top.
    const QSize client = m_view->minimumSize();
    const QMargins frame = contentsMargins();
    return {client.width() + frame.left() + frame.right(),
        client.height() + frame.top() + frame.bottom()};
}

void FormWindow::detach()
{
    m_detached = true;
}

void FormWindow::closeEvent(QCloseEvent* event)
{
    if (m_detached || !m_view->form()) {
        event->accept();
        return;
    }
    // The close box is a user action: the runtime runs the form's close handlers and
    // the window goes when the form has closed.
    event->ignore();
    host::ui::Form* form = m_view->form();
    m_driver.deliver([this, form] { m_driver.runtime().closeBox(*form); });
}

} // namespace host::qt
