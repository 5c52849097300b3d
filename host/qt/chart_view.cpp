// The chart's controls, its redraw from the answer's rows, and the change handed on.
#include "host/qt/chart_view.h"

#include "host/qt/chart_render.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace host::qt {

namespace {

using host::report::ChartKind;

// With no default case, a kind not listed here reaches the end and gets an empty label in the
// combo box.
QString kindLabel(ChartKind kind)
{
    switch (kind) {
    case ChartKind::Bar:
        return QStringLiteral("Bar");
    case ChartKind::StackedBar:
        return QStringLiteral("Stacked Bar");
    case ChartKind::Line:
        return QStringLiteral("Line");
    case ChartKind::Area:
        return QStringLiteral("Area");
    case ChartKind::Pie:
        return QStringLiteral("Pie");
    case ChartKind::Scatter:
        return QStringLiteral("Scatter");
    }
    return {};
}

} // namespace

// Builds the controls, fills the combo boxes, connects the signals and only then applies the spec.
// The field list is copied, but the session is kept by reference and must outlive the view.
ChartView::ChartView(host::data::Session& session, std::string table,
    const std::vector<host::data::FieldDef>& fields, host::report::ChartSpec spec, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_table(std::move(table))
    , m_fields(fields)
    , m_spec(std::move(spec))
{
    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(8, 4, 8, 4);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("ChartKind"));
    // The enum value travels as item data: the handler below casts it back and fillControls()
    // looks it up. Labels and their order can therefore change freely.
    for (const ChartKind kind : host::report::chartKinds())
        m_kind->addItem(kindLabel(kind), static_cast<int>(kind));
    m_x = new QComboBox(this);
    m_x->setObjectName(QStringLiteral("ChartCategories"));
    // The item's text is the field's exact name, because the handler below reads it back as the
    // spec's category field.
    for (const auto& field : m_fields)
        m_x->addItem(QString::fromStdString(field.name));
    m_series = new QToolButton(this);
    m_series->setObjectName(QStringLiteral("ChartSeries"));
    m_series->setText(QStringLiteral("Series"));
    m_series->setPopupMode(QToolButton::InstantPopup);
    // The menu stays empty until fillControls() fills it. setMenu() takes no ownership, so the
    // button is given as the menu's parent.
    m_series->setMenu(new QMenu(m_series));
    controls->addWidget(new QLabel(QStringLiteral("Chart:"), this));
    controls->addWidget(m_kind);
    controls->addWidget(new QLabel(QStringLiteral("Categories:"), this));
    controls->addWidget(m_x);
    controls->addWidget(m_series);
    auto* exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("ChartExport"));
    exportButton->setText(QStringLiteral("Export Chart..."));
    connect(exportButton, &QToolButton::clicked, this, [this] { exportChart(); });
    controls->addWidget(exportButton);
    m_problem = new QLabel(this);
    controls->addWidget(m_problem, 1);
    m_view = new QChartView(this);
    m_view->setRenderHint(QPainter::Antialiasing);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(controls);
    column->addWidget(m_view, 1);

    // Shared by both combo boxes: rebuilds the spec from what they show, on top of the current
    // one.
    const auto changed = [this] {
        // fillControls() moves the combo boxes itself, which emits the same signals. Without this
        // test setSpec() would be entered again from within its own refresh, with the controls
        // half filled.
        if (m_filling)
            return;
        host::report::ChartSpec next = m_spec;
        next.kind = static_cast<ChartKind>(m_kind->currentData().toInt());
        if (next.x != m_x->currentText().toStdString()) {
            next.x = m_x->currentText().toStdString();
            next.y.clear(); // the series follow the new categories
        }
        // A pie shows one series, so the first is kept: going from Bar with {A, B, C} to Pie
        // leaves {A}.
        if (next.kind == ChartKind::Pie && next.y.size() > 1)
            next.y.resize(1);
        // setSpec() comes before the callback because it may fill in defaults: the listener must
        // get m_spec as resolved, not the bare choice.
        setSpec(std::move(next));
        if (onChanged)
            onChanged(m_spec);
    };
    // Connected after the items were added: the first item added to an empty combo box becomes
    // current and would otherwise already count as a user's change.
    connect(m_kind, &QComboBox::currentIndexChanged, this, changed);
    connect(m_x, &QComboBox::currentIndexChanged, this, changed);
    // Toggles the series picked. The name is copied out first, since setSpec() rebuilds the menu
    // and clearing it deletes the action.
    connect(m_series->menu(), &QMenu::triggered, this, [this](QAction* action) {
        host::report::ChartSpec next = m_spec;
        const std::string name = action->text().toStdString();
        const auto at = std::find(next.y.begin(), next.y.end(), name);
        // A pie swaps its one series for the one picked. For other kinds, with {A, B} shown,
        // picking C gives {A, B, C} and picking B gives {A}. Picking A once more leaves {A}, as
        // the last series can't be removed; the rebuilt menu then shows it checked again.
        if (next.kind == ChartKind::Pie)
            next.y = {name};
        else if (at == next.y.end())
            next.y.push_back(name);
        else if (next.y.size() > 1)
            next.y.erase(at);
        setSpec(std::move(next));
        if (onChanged)
            onChanged(m_spec);
    });
    // Draws the first chart and settles the defaults without calling onChanged, since the user has
    // changed nothing yet.
    setSpec(m_spec);
}

// Reads the table anew on each call, then brings the message, the controls and the drawing into
// line with the result. It does not call onChanged; the handlers of the user's changes do that
// themselves.
void ChartView::setSpec(host::report::ChartSpec spec)
{
    m_spec = std::move(spec);
    std::string error;
    // Dropped before reading, so that a failure leaves no chart of the earlier spec to be drawn or
    // exported.
    m_data.reset();
    host::data::TCursor cursor(m_session);
    host::report::ChartData data;
    if (!cursor.open(m_table))
        error = cursor.status().message();
    else if (host::report::chartData(cursor, m_spec, data, error))
        m_data = std::move(data);
    // The defaults the chart took are the choice from now on.
    host::report::resolveChart(cursor.schema().fields, m_spec, error);
    // The message depends on m_data and not on whether the error is empty, because resolveChart()
    // is handed the same string after the chart's values were read.
    m_problem->setText(m_data ? QString() : QString::fromStdString(error));
    fillControls();
    redraw();
}

// Shows m_spec in the controls. The flag must be raised before the first combo box moves and
// lowered after the last step, or the handlers would take the refresh for a user's choice.
void ChartView::fillControls()
{
    m_filling = true;
    m_kind->setCurrentIndex(m_kind->findData(static_cast<int>(m_spec.kind)));
    m_x->setCurrentText(QString::fromStdString(m_spec.x));
    QMenu* menu = m_series->menu();
    // Rebuilt rather than rechecked, because a new category field changes which fields are
    // offered.
    menu->clear();
    for (const auto& field : m_fields) {
        // The field that gives the categories is not offered as a series.
        if (field.name == m_spec.x)
            continue;
        QAction* item = menu->addAction(QString::fromStdString(field.name));
        item->setCheckable(true);
        item->setChecked(std::find(m_spec.y.begin(), m_spec.y.end(), field.name) != m_spec.y.end());
    }
    m_filling = false;
}

// Saves the values already read, without going back to the table, so the file matches the chart on
// screen. With no chart, the reason is the message shown beside the controls.
bool ChartView::exportTo(const QString& path, QString& error) const
{
    if (!m_data) {
        error = m_problem->text();
        return false;
    }
    return saveChart(*m_data, path, error);
}

void ChartView::exportChart()
{
    QFileDialog dialog(this, QStringLiteral("Export Chart"), QDir::homePath(),
        QStringLiteral("PNG pictures (*.png);;SVG drawings (*.svg)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(QStringLiteral("Chart.png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().front();
    // The filter chosen gives a name typed without an extension its kind.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
        && !path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        path += dialog.selectedNameFilter().startsWith(QStringLiteral("SVG"))
            ? QStringLiteral(".svg")
            : QStringLiteral(".png");
    QString error;
    if (!exportTo(path, error))
        QMessageBox::warning(this, QStringLiteral("Export Chart"), error);
}

// setChart() takes the new chart and hands the old one back to the caller, so the old one is
// deleted here, after the swap. Without values an empty chart clears the view.
void ChartView::redraw()
{
    QChart* old = m_view->chart();
    m_view->setChart(m_data ? makeChart(*m_data) : new QChart);
    delete old;
}

} // namespace host::qt
