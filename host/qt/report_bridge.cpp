// The report window on a report of the report model: its page, its labels, its first
// table frame with the header band, in the order of its layout.
#include "host/qt/report_window.h"
#include "host/report/report.h"

namespace host::qt {

namespace {

QColor toQColor(host::report::Rgb color)
{
    return QColor(color.red, color.green, color.blue);
}

} // namespace

ReportWindow* ReportWindow::open(QtDriver& driver, const host::report::Report& report)
{
    using host::report::ObjectKind;
    using Part = ReportSpec::Part;
    const host::report::ReportObject* frame = report.frame();
    if (!frame)
        return nullptr;
    const host::report::ReportObject* header = report.headerOf(*frame);
    ReportSpec spec;
    spec.title = QString::fromStdString(report.page().title);
    spec.pageWidth = report.page().width;
    spec.pageHeight = report.page().height;
    spec.margin = report.page().margin;
    bool headed = false;
    for (const auto& object : report.objects()) {
        if (object.kind() == ObjectKind::Label) {
            spec.parts.push_back({Part::Kind::Label, QString::fromStdString(object.text()),
                toQColor(object.color()), object.height()});
        } else if (&object == header && !headed) {
            spec.parts.push_back(
                {Part::Kind::Header, {}, toQColor(object.color()), object.height()});
            headed = true;
        } else if (&object == frame) {
            // A band placed after its frame in the layout still heads it.
            if (header && !headed) {
                spec.parts.push_back(
                    {Part::Kind::Header, {}, toQColor(header->color()), header->height()});
                headed = true;
            }
            spec.parts.push_back({Part::Kind::Rows, {}, toQColor(object.color()), object.height()});
        }
    }
    return open(driver, frame->tableName(), std::move(spec));
}

} // namespace host::qt
