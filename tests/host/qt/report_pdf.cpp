// Exports the query report VELTARP on a table to a PDF file, as the report window's
// Export PDF does, for the scripts that render and check its pages.
//   report_pdf WORK_DIR APP_DIR TABLE OUT.pdf
#include "host/data/session.h"
#include "host/qt/application.h"
#include "host/qt/report_export.h"
#include "host/qt/report_measure.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: report_pdf WORK_DIR APP_DIR TABLE OUT.pdf\n";
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    host::qt::Application application(argc, argv);
    host::data::Session session(host::data::Aliases {argv[1], argv[1], argv[2]});
    host::report::Report report(session, nullptr);
    if (!report.load(":VELTA:VELTARP") || !report.object("GTF")->setTableName(argv[3])) {
        std::cerr << "report_pdf: " << report.lastError() << "\n";
        return 1;
    }
    // The colours the query form gives the report.
    report.object("GTF")->setColor(host::report::colors::White);
    report.object("GTFHeader")->setColor(host::report::colors::Gray);
    const host::qt::QtTextMeasure measure;
    host::report::ReportPages pages(report, measure);
    QString error;
    if (!pages.open()) {
        std::cerr << "report_pdf: " << pages.lastError() << "\n";
        return 1;
    }
    if (!host::qt::exportPdf(
            pages, QString::fromStdString(report.page().title), argv[4], {}, error)) {
        std::cerr << "report_pdf: " << error.toStdString() << "\n";
        return 1;
    }
    return 0;
}
