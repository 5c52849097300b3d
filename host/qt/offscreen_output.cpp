// The report's pages and the charts drawn for the command line, inside an application
// of their own when the caller has none.
#include "host/qt/offscreen_output.h"

#include "host/qt/chart_render.h"
#include "host/qt/report_export.h"
#include "host/qt/report_measure.h"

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
    std::string& error, const host::report::ReportPages::TableOpener& openTable)
{
    const OffscreenApplication application;
    const QtTextMeasure measure;
    host::report::ReportPages pages(report, measure);
    if (!pages.open(openTable)) {
        error = pages.lastError();
        return false;
    }
    QString reason;
    if (!exportPdf(pages, QString::fromStdString(report.page().title), QString::fromStdString(path),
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
