// The report's pages and the charts drawn for the command line, inside an application
// of their own when the caller has none.
#include "host/qt/offscreen_output.h"

#include "host/qt/chart_render.h"
#include "host/qt/report_export.h"
#include "host/qt/report_measure.h"
#include "host/report/grouped_pages.h"
#include "host/report/report_book.h"

#include <QApplication>

#include <memory>

namespace host::qt {

namespace {

/// The application a drawing needs (fonts; a chart's scene needs widgets): the one that
/// runs, or one of our own on the offscreen platform for as long as this lives.
class OffscreenApplication {
public:
    OffscreenApplication()
    {
        if (QCoreApplication::instance())
            return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

private:
    int m_argc = 1;
    char m_name[6] = "velta";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

} // namespace

bool printReportToPdf(const host::report::Report& report, const std::string& path,
    std::string& error, const host::report::ReportPages::TableOpener& openTable,
    const PrintChoices& choices)
{
    const OffscreenApplication application;
    const QtTextMeasure measure;
    host::report::ReportPages pages(report, measure);
    if (!pages.open(openTable)) {
        error = pages.lastError();
        return false;
    }
    host::report::GroupedPages grouped(pages);
    if (!choices.groupBy.empty() && !grouped.build(choices.groupBy, openTable)) {
        error = grouped.lastError();
        return false;
    }
    host::report::ReportBook book(pages, measure);
    if (!choices.groupBy.empty())
        book.setBody(grouped);
    if (const auto& answer = report.answer()) {
        book.setAbout(host::report::aboutLines(*answer, pages.rowCount()), choices.aboutFirst);
        host::data::TCursor cursor(report.session());
        host::report::ChartData chart;
        if (answer->chart
            && (openTable ? openTable(cursor) : cursor.open(pages.frame()->tableName()))
            && host::report::chartData(cursor, *answer->chart, chart, error))
            book.setChart(std::move(chart));
        else if (answer->chart)
            return false; // a chart that the answer can't show is no report of it
    }
    QString reason;
    if (!exportPdf(book, QString::fromStdString(report.page().title), QString::fromStdString(path),
            {}, reason)) {
        error = reason.toStdString();
        return false;
    }
    return true;
}

bool writeChartFile(
    const host::report::ChartData& data, const std::filesystem::path& path, std::string& error)
{
    const OffscreenApplication application;
    QString reason;
    if (saveChart(data, QString::fromStdString(path.string()), reason))
        return true;
    error = path.string() + " can't be written: " + reason.toStdString();
    return false;
}

} // namespace host::qt
