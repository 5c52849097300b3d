// The report window's own Report menu (Group By, the About block's place, the Chart view)
// and drill-down into the rows behind a row or a group.
#include "host/qt/chart_view.h"
#include "host/qt/qt_driver.h"
#include "host/qt/report_window.h"
#include "host/report/about.h"
#include "host/report/drill.h"
#include "host/ui/runtime.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>

namespace host::qt {

void ReportWindow::addAnswerItems(QMenu& menu)
{
    QMenu* groups = menu.addMenu(QStringLiteral("&Group By"));
    // The fields in the order they were chosen are the levels, outermost first.
    connect(groups, &QMenu::aboutToShow, this, [this, groups] {
        // Rebuilt each time it opens, so the marks and level numbers follow m_groupBy even after a
        // grouping that failed.
        groups->clear();
        QAction* none = groups->addAction(QStringLiteral("&No Grouping"));
        none->setCheckable(true);
        none->setChecked(m_groupBy.empty());
        connect(none, &QAction::triggered, this, [this] { groupBy({}); });
        groups->addSeparator();
        for (const auto& field : m_pages.fields()) {
            const auto at = std::find(m_groupBy.begin(), m_groupBy.end(), field.name);
            const bool chosen = at != m_groupBy.end();
            QString label = QString::fromStdString(field.name);
            // Qt shows the text after a tab in the shortcut column; here it is the field's level,
            // so the second field chosen shows 2.
            if (chosen)
                label += QStringLiteral("\t%1").arg(at - m_groupBy.begin() + 1);
            QAction* item = groups->addAction(label);
            item->setCheckable(true);
            item->setChecked(chosen);
            // The name is captured by value, since the loop's reference is gone when the item is
            // clicked. The lambda changes a copy of the list, because groupBy may refuse it. With
            // Region and Year chosen, unchecking Region leaves Year as level 1.
            connect(item, &QAction::triggered, this, [this, name = field.name](bool on) {
                std::vector<std::string> next = m_groupBy;
                if (on)
                    next.push_back(name);
                else
                    next.erase(std::remove(next.begin(), next.end(), name), next.end());
                groupBy(std::move(next));
            });
        }
    });
    QAction* aboutFirst = menu.addAction(QStringLiteral("About This Answer at the &Start"));
    aboutFirst->setCheckable(true);
    connect(aboutFirst, &QAction::toggled, this, [this](bool on) { setAboutFirst(on); });
    m_chartAction = menu.addAction(QStringLiteral("&Chart View"));
    m_chartAction->setCheckable(true);
    m_chartAction->setEnabled(m_readable);
    // `toggled` also fires when code sets the mark, so showChart can be entered again from its own
    // setChecked.
    connect(m_chartAction, &QAction::toggled, this, [this](bool on) { showChart(on); });
}

bool ReportWindow::groupBy(std::vector<std::string> fields)
{
    if (!m_readable)
        return false;
    std::unique_ptr<host::report::GroupedPages> grouped;
    if (!fields.empty()) {
        // Built aside and taken over only on success, so a field that can't group leaves the
        // former grouping and pages as they were.
        grouped = std::make_unique<host::report::GroupedPages>(m_pages);
        // Grouping reads every row: the wait pointer shows meanwhile.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool built = grouped->build(fields);
        QApplication::restoreOverrideCursor();
        if (!built) {
            QMessageBox::warning(
                this, QStringLiteral("Group By"), QString::fromStdString(grouped->lastError()));
            return false;
        }
    }
    m_groupBy = std::move(fields);
    // This destroys the former grouped pages, which the book was given by reference. setBody must
    // follow at once, before anything asks the book for a page.
    m_grouped = std::move(grouped);
    m_book.setBody(m_grouped ? static_cast<host::report::PageSource&>(*m_grouped) : m_pages);
    refreshPages();
    return true;
}

void ReportWindow::setAboutFirst(bool first)
{
    m_aboutFirst = first;
    // The block has to move before refreshPages asks the book where the body begins.
    updateAbout();
    refreshPages();
}

void ReportWindow::updateAbout()
{
    // Without an answer there is no About block. The constructor calls this before the page widget
    // exists, so it must not refresh the display itself.
    if (const auto& answer = m_report.answer())
        m_book.setAbout(host::report::aboutLines(*answer, m_pages.rowCount()), m_aboutFirst);
}

void ReportWindow::refreshPages()
{
    // bookPage turns a body page into its number in the book, so the first page of rows or groups
    // is shown even when the About block stands before it.
    showPage(m_book.bookPage(0));
}

void ReportWindow::showChart(bool shown)
{
    if (shown && !m_chartView && m_readable) {
        host::report::ChartSpec spec;
        if (m_report.answer() && m_report.answer()->chart)
            spec = *m_report.answer()->chart;
        // Made on first use and then kept. m_chartView must be set before chartChanged runs, as
        // that reads the chart's data from it; the call by hand puts the initial chart into the
        // report.
        m_chartView = new ChartView(
            m_report.session(), m_pages.frame()->tableName(), m_pages.fields(), spec, this);
        m_chartView->onChanged
            = [this](const host::report::ChartSpec& chosen) { chartChanged(chosen); };
        m_views->addWidget(m_chartView);
        chartChanged(m_chartView->spec());
    }
    // Setting the mark calls this method again through `toggled`. The inner call finds the mark
    // already right, so it goes no deeper.
    if (m_chartAction->isChecked() != shown)
        m_chartAction->setChecked(shown);
    m_views->setCurrentWidget(shown && m_chartView ? static_cast<QWidget*>(m_chartView) : m_scroll);
}

void ReportWindow::chartChanged(const host::report::ChartSpec& spec)
{
    // The chart chosen is part of the report from now on: it prints as a page.
    m_book.setChart(m_chartView->data());
    // A copy of the answer is changed and then handed back through setAnswer.
    if (auto answer = m_report.answer()) {
        answer->chart = spec;
        if (answer->selectionChart && m_driver)
            m_driver->runtime().setAnswerChart(spec);
        m_report.setAnswer(std::move(*answer));
    }
    // The chart may have changed the number of pages, so the count and the buttons are brought up
    // to date.
    updateNavigation();
}

bool ReportWindow::drillAt(int64_t page, int y)
{
    const auto& answer = m_report.answer();
    host::report::AnswerDrill* drill = m_driver ? m_driver->runtime().answerDrill() : nullptr;
    const int64_t body = m_book.bodyPage(page);
    if (!answer || !drill || body < 0)
        return false;
    const bool summaries = host::report::hasSummaries(answer->fields);
    std::vector<host::report::GroupValue> values;
    if (m_grouped) {
        const int64_t at = m_grouped->lineAt(body, y);
        if (at < 0)
            return false;
        const auto& line = m_grouped->groups().lines()[static_cast<std::size_t>(at)];
        using Kind = host::report::GroupLine::Kind;
        // A grand total has no group to narrow the rows by, and without summaries a detail line
        // has no rows behind it.
        if (line.kind == Kind::GrandTotal || (line.kind == Kind::Detail && !summaries))
            return false;
        if (line.kind == Kind::Detail) {
            values = host::report::groupValuesOf(answer->fields, line.values);
        } else {
            // Only the fields down to the line's level count: with Region, Year and Month, a line
            // of level 2 uses Region and Year.
            const auto& fields = m_grouped->groups().groupFields();
            values = host::report::groupValuesOf(
                answer->fields, line.values, {fields.begin(), fields.begin() + line.level});
        }
    } else {
        const int64_t row = summaries ? m_pages.rowAt(body, y) : -1;
        std::vector<std::vector<host::data::Value>> rows;
        if (row < 0 || !m_pages.rows(body, rows))
            return false;
        // rowAt counts through the whole table, while `rows` holds just this page: row 130 on a
        // page that begins at 100 is entry 30.
        const auto first = m_pages.rowsOn(body).first;
        values = host::report::groupValuesOf(
            answer->fields, rows.at(static_cast<std::size_t>(row - first)));
    }
    // The drill fills a new report on the same session. It may be a local, because the window
    // opened on it keeps its own copy.
    host::report::Report report(m_report.session(), nullptr);
    std::string error;
    if (!drill->drill(*answer, values, report, error)) {
        QMessageBox::warning(this, QStringLiteral("Drill Down"), QString::fromStdString(error));
        return false;
    }
    return ReportWindow::open(*m_driver, report) != nullptr;
}

} // namespace host::qt
