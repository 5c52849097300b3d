// The assistant's status bar section and its list of suggested values.
#include "host/qt/assistant_view.h"

#include "host/qt/control_widgets.h"
#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

namespace host::qt {

// Mirrors the runtime's assistant into a status bar label and a list laid over the window. wake()
// only posts an event; event() receives it on the UI thread and runs what the worker posted.
// refresh() refills both widgets from the assistant, so they hold no state of their own to keep in
// step. A click goes the other way, through the driver to the runtime.
AssistantView::AssistantView(QtDriver& driver, QMainWindow& window)
    : QObject(&window)
    , m_driver(driver)
    , m_window(window)
    , m_section(new QLabel(&window))
    , m_list(new QListWidget(&window))
{
    m_section->setObjectName(QStringLiteral("AssistantSection"));
    m_section->setContentsMargins(8, 0, 4, 0);
    m_section->setTextFormat(Qt::PlainText);
    window.statusBar()->addPermanentWidget(m_section);
    m_list->setObjectName(QStringLiteral("SuggestedValues"));
    // The keys stay with the field being edited; the runtime moves the list's item.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->hide();
    QObject::connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The runtime counts suggestions from 1, so the first item is sent as 1. The number is
        // captured rather than the item, which clear() deletes at the next refresh.
        const int row = m_list->row(item) + 1;
        m_driver.deliver([this, row] { m_driver.runtime().takeSuggestion(row); });
    });
}

namespace {

/// The event the worker's findings arrive with.
const auto FindingsPosted = static_cast<QEvent::Type>(QEvent::User + 30);

} // namespace

void AssistantView::wake()
{
    // Posting is safe from any thread; the event loop delivers it on the UI thread.
    QCoreApplication::postEvent(this, new QEvent(FindingsPosted));
}

bool AssistantView::event(QEvent* event)
{
    if (event->type() != FindingsPosted)
        return QObject::event(event);
    m_driver.runtime().assistant().runPosted();
    return true;
}

void AssistantView::refresh()
{
    const auto& assistant = m_driver.runtime().assistant();
    QStringList lines;
    for (const auto& line : assistant.lines())
        lines << QString::fromStdString(line);
    m_section->setText(lines.join(QStringLiteral("  \u00b7  ")));
    // This return must come before placeList(), which dereferences the suggestion field unchecked.
    if (!assistant.suggestionField()) {
        m_list->hide();
        return;
    }
    m_list->clear();
    for (const auto& value : assistant.suggestions())
        m_list->addItem(QString::fromStdString(value));
    // The assistant's highlight is 1-based: 3 selects row 2, and 0 gives -1, which leaves no
    // current row.
    m_list->setCurrentRow(assistant.highlighted() - 1);
    // Placing comes after filling, because the list's size is measured from its items.
    if (!placeList()) {
        m_list->hide();
        return;
    }
    m_list->show();
    m_list->raise();
}

bool AssistantView::placeList()
{
    host::ui::Field& field = *m_driver.runtime().assistant().suggestionField();
    FormWindow* window = m_driver.windowFor(field.form());
    if (!window || !window->isVisible())
        return false;
    QRect cell;
    QWidget* owner = nullptr;
    if (auto* frame = host::ui::frameOf(field)) {
        auto* widget = dynamic_cast<FrameWidget*>(window->view().widgetFor(*frame));
        if (!widget)
            return false;
        // The cell is asked for by its row on the screen: current row 12 with top row 10 gives 2.
        cell = widget->cellRect(static_cast<int>(frame->currentRow() - frame->topRow()), field);
        owner = widget;
    } else if (auto* widget = window->view().widgetFor(field)) {
        cell = widget->rect();
        owner = widget;
    }
    if (!owner || cell.isEmpty())
        return false;
    // bottomLeft() is still inside the cell, so one pixel more puts the list just under it.
    const QPoint below = owner->mapTo(&m_window, cell.bottomLeft() + QPoint(0, 1));
    // At most 8 rows show; 20 values of 18 pixels give 144 plus the frame.
    const int rows = std::min(m_list->count(), 8);
    const int height = m_list->sizeHintForRow(0) * rows + 2 * m_list->frameWidth();
    // As wide as its longest value, at least as the cell, at most as the window.
    const int wide = m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + 8;
    // The window's limit is applied last and wins: a cell of 80, a value of 150 and 100 pixels
    // left give 100.
    const int width = std::min(std::max(cell.width(), wide), m_window.width() - below.x());
    m_list->setGeometry(below.x(), below.y(), width, height);
    return true;
}

} // namespace host::qt
