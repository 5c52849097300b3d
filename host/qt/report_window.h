// The report window: the answer laid out page by page as it prints, with page
// navigation, print preview, print, and export to PDF and CSV. Only the rows of the
// page shown are read, so it opens at once on any number of rows.
#pragma once

#include "host/qt/answer_rows.h"
#include "host/qt/report_layout.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QScrollArea;

namespace host::data {
class Session;
}
namespace host::report {
class Report;
}

namespace host::qt {

class QtDriver;

/// One page of the report at screen resolution.
class ReportPage : public QWidget {
public:
    ReportPage(AnswerRows& rows, const ReportSpec& spec, QWidget* parent);
    const ReportLayout& layout() const { return *m_layout; }
    void showPage(int index);
    int index() const { return m_index; }
    /// Called after each paint (the benchmark times the first).
    std::function<void()> onPainted;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnswerRows& m_rows;
    std::unique_ptr<ReportLayout> m_layout;
    int m_index = 0;
};

class ReportWindow : public QWidget {
public:
    ReportWindow(host::data::Session& session, const std::string& tablePath, ReportSpec spec,
        QWidget* parent = nullptr);

    /// Opens a window on the report's answer in the driver's application window.
    static ReportWindow* open(QtDriver& driver, const host::report::Report& report);
    /// The same for a table and the layout around its rows.
    static ReportWindow* open(QtDriver& driver, const std::string& tablePath, ReportSpec spec);

    bool isReadable() const { return m_rows.isOpen(); }
    AnswerRows& rows() { return m_rows; }
    const ReportSpec& spec() const { return m_spec; }
    ReportPage& page() const { return *m_page; }
    int pageCount() const;
    void showPage(int index);

    // The toolbar's commands.
    void preview();
    void print();
    void exportPdf();
    void exportCsv();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updatePageLabel();

    AnswerRows m_rows;
    ReportSpec m_spec;
    ReportPage* m_page;
    QScrollArea* m_scroll;
    QLabel* m_pageLabel;
};

} // namespace host::qt
