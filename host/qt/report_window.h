// The report window: the pages of a report's table frame as they print, with page
// navigation (a page field among the buttons), print preview, print, export to PDF,
// CSV and XLSX, and Copy of the shown page's rows. Only the rows of the page shown are
// read, so it opens at once on any number of rows. Its Report menu groups the rows with
// subtotals (Group By) and places the About block; its Chart view shows a chart of the
// answer, which then prints as a page; a double click on a row of an answer with
// summaries (or on a group's line) opens the rows behind it in a window of their own.
#pragma once

#include "host/qt/report_measure.h"
#include "host/report/grouped_pages.h"
#include "host/report/page_content.h"
#include "host/report/report.h"
#include "host/report/report_book.h"
#include "host/report/report_pages.h"
#include "host/report/table_export.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QStackedWidget;

namespace host::qt {

class ChartView;
class QtDriver;

/// One page of the report at screen resolution.
class ReportPage : public QWidget {
public:
    ReportPage(host::report::PageSource& pages, QWidget* parent);
    /// Shows page `index` (0-based), kept within the pages there are.
    void showPage(int64_t index);
    int64_t index() const { return m_index; }
    const host::report::PageContent& content() const { return m_content; }
    /// Called after each paint (the benchmark times the first).
    std::function<void()> onPainted;
    /// Called on a double click, with the page and the place in twips down it.
    std::function<void(int64_t page, int y)> onDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    host::report::PageSource& m_pages;
    int64_t m_index = 0;
    host::report::PageContent m_content;
};

class ReportWindow : public QWidget {
public:
    /// A window on the report's first table frame.
    explicit ReportWindow(const host::report::Report& report, QWidget* parent = nullptr);

    /// Opens a window on the report in the driver's application window, cascaded from
    /// the window that is active; null when the report has no table frame.
    static ReportWindow* open(QtDriver& driver, const host::report::Report& report);

    /// False when the frame's table could not be read.
    bool isReadable() const { return m_readable; }
    host::report::ReportPages& pages() { return m_pages; }
    /// Every page it prints: the rows (in their groups), the chart, the About block.
    host::report::ReportBook& book() { return m_book; }
    const host::report::Report& report() const { return m_report; }
    ReportPage& page() const { return *m_page; }
    int64_t pageCount();
    void showPage(int64_t index);
    /// The shown page's rows as tab-separated lines, the field names first.
    std::string pageText();

    // The toolbar's commands.
    void copyPage();
    void preview();
    void print();
    void exportPdf();
    void exportCsv();
    void exportXlsx();

    // The Report menu and the Chart view.
    /// Groups the rows by these fields, outermost first (none: the plain rows). False,
    /// with a box, when a field can't group them.
    bool groupBy(std::vector<std::string> fields);
    const std::vector<std::string>& groupFields() const { return m_groupBy; }
    /// The pages in their groups; null while the rows are not grouped.
    host::report::GroupedPages* groupedPages() const { return m_grouped.get(); }
    void setAboutFirst(bool first);
    /// Shows the Chart view (making the chart part of the report) or the pages.
    void showChart(bool shown);
    ChartView* chartView() const { return m_chartView; }
    /// Opens the rows behind the row (or group line) at `y` twips down page `page`: false
    /// when nothing is there to drill into.
    bool drillAt(int64_t page, int y);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateNavigation();
    void closeWindow();
    /// Says on the application window's status line what an export or a print did.
    void tell(const QString& text) const;
    /// Asks where to save, offering a name made from the table; empty when cancelled.
    QString askSavePath(const QString& title, const QString& filter, const std::string& extension);
    /// Exports the whole table as `kind` ("CSV") with a progress box.
    void exportTable(host::report::ExportFormat format, const QString& kind, const QString& filter,
        const std::string& extension);
    /// Adds Group By, the About block's place and the Chart view to the Report menu.
    void addAnswerItems(QMenu& menu);
    void refreshPages();
    void updateAbout();
    void chartChanged(const host::report::ChartSpec& spec);

    host::report::Report m_report;
    QtTextMeasure m_measure;
    host::report::ReportPages m_pages;
    std::unique_ptr<host::report::GroupedPages> m_grouped;
    host::report::ReportBook m_book;
    std::vector<std::string> m_groupBy;
    bool m_aboutFirst = false;
    QtDriver* m_driver = nullptr;
    bool m_readable = false;
    ReportPage* m_page;
    QScrollArea* m_scroll;
    QStackedWidget* m_views;
    ChartView* m_chartView = nullptr;
    QAction* m_chartAction;
    QLineEdit* m_pageField;
    QLabel* m_pageCount;
    QAction* m_first;
    QAction* m_previous;
    QAction* m_next;
    QAction* m_last;
    std::function<void(const QString&)> m_tell;
};

} // namespace host::qt
