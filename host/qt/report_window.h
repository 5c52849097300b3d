// The report window: the pages of a report's table frame as they print, with page
// navigation (a page field among the buttons), print preview, print, export to PDF,
// CSV and XLSX, and Copy of the shown page's rows. Only the rows of the page shown are
// read, so it opens at once on any number of rows.
#pragma once

#include "host/qt/report_measure.h"
#include "host/report/page_content.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"
#include "host/report/table_export.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace host::qt {

class QtDriver;

/// One page of the report at screen resolution.
class ReportPage : public QWidget {
public:
    ReportPage(host::report::ReportPages& pages, QWidget* parent);
    /// Shows page `index` (0-based), kept within the pages there are.
    void showPage(int64_t index);
    int64_t index() const { return m_index; }
    const host::report::PageContent& content() const { return m_content; }
    /// Called after each paint (the benchmark times the first).
    std::function<void()> onPainted;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    host::report::ReportPages& m_pages;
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

    host::report::Report m_report;
    QtTextMeasure m_measure;
    host::report::ReportPages m_pages;
    bool m_readable = false;
    ReportPage* m_page;
    QScrollArea* m_scroll;
    QLineEdit* m_pageField;
    QLabel* m_pageCount;
    QAction* m_first;
    QAction* m_previous;
    QAction* m_next;
    QAction* m_last;
    std::function<void(const QString&)> m_tell;
};

} // namespace host::qt
