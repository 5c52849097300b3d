// The report's pages measured in the report font and written by the PDF export, with an
// application of its own when the caller has none.
#include "host/qt/pdf_print.h"

#include "host/qt/report_export.h"
#include "host/qt/report_measure.h"

#include <QGuiApplication>

#include <memory>

namespace host::qt {

bool printReportToPdf(const host::report::Report& report, const std::string& path,
    std::string& error, const host::report::ReportPages::TableOpener& openTable)
{
    // Fonts need an application; without a display the offscreen platform serves.
    static int argc = 1;
    static char name[] = "velta";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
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

} // namespace host::qt
