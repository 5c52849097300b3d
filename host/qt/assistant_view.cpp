// The assistant's status bar section and its list of suggested values.
#include "host/qt/assistant_view.h"

#include "host/qt/control_widgets.h"
#include "host/qt/form_view.h"
#include "host/qt/form_window.h"
#include "host/qt/qt_driver.h"
#include "host/ui/runtime.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QStatusBar>

#include <algorithm>

namespace host::qt {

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
    m_list->hide();
    QObject::connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = m_list->row(item) + 1;
        m_driver.deliver([this, row] { m_driver.runtime().takeSuggestion(row); });
    });
}

void AssistantView::refresh()
{
    const auto& assistant = m_driver.runtime().assistant();
    QStringList lines;
    for (const auto& line : assistant.lines())
        lines << QString::fromStdString(line);
    m_section->setText(lines.join(QStringLiteral("  \u00b7  ")));
    if (!assistant.suggestionField()) {
        m_list->hide();
        return;
    }
    m_list->clear();
    for (const auto& value : assistant.suggestions())
        m_list->addItem(QString::fromStdString(value));
    m_list->setCurrentRow(assistant.highlighted() - 1);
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
        cell = widget->cellRect(static_cast<int>(frame->currentRow() - frame->topRow()), field);
        owner = widget;
    } else if (auto* widget = window->view().widgetFor(field)) {
        cell = widget->rect();
        owner = widget;
    }
    if (!owner || cell.isEmpty())
        return false;
    const QPoint below = owner->mapTo(&m_window, cell.bottomLeft() + QPoint(0, 1));
    const int rows = std::min(m_list->count(), 8);
    const int height = m_list->sizeHintForRow(0) * rows + 2 * m_list->frameWidth();
    m_list->setGeometry(below.x(), below.y(), std::max(cell.width(), 180), height);
    return true;
}

} // namespace host::qt
