#include "report_export.h"

#include "host/qt/answer_rows.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace host::qt {

QByteArray csvLine(const std::vector<std::string>& fields)
{
    QByteArray line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& field = fields[i];
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += QByteArray::fromStdString(field);
            continue;
        }
        line += '"';
        for (char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    line += "\r\n";
    return line;
}

bool exportCsv(
    AnswerRows& rows, const QString& path, const ExportProgress& progress, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool ok = file.write(csvLine(rows.header())) >= 0;
    int64_t done = 0;
    const bool walked = ok && rows.forEach([&](const AnswerRows::Row& row) {
        if (file.write(csvLine(row)) < 0)
            return false;
        ++done;
        return (done != 1 && done % 4096 != 0) || !progress || progress(done);
    });
    if (!walked || !ok) {
        error = file.error() != QFileDevice::NoError ? file.errorString()
                                                     : QStringLiteral("The export was stopped.");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool printPages(AnswerRows& rows, const ReportSpec& spec, QPagedPaintDevice& device, int first,
    int last, const ExportProgress& progress)
{
    const QPageLayout page = device.pageLayout();
    const QRect full = page.fullRectPixels(device.logicalDpiX());
    const QRect paint = page.paintRectPixels(device.logicalDpiX());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter starts at the printable area; the layout measures from the sheet's edge.
    painter.translate(full.topLeft() - paint.topLeft());
    ReportLayout layout(rows, spec, device);
    last = std::min(last, layout.pageCount() - 1);
    for (int index = first; index <= last; ++index) {
        if (index > first && !device.newPage())
            return false;
        layout.paintPage(painter, index);
        if (progress && !progress(index - first + 1)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

QPageLayout pageLayoutOf(const ReportSpec& spec)
{
    const QPageSize size(QSizeF(spec.pageWidth / 1440.0, spec.pageHeight / 1440.0), QPageSize::Inch,
        QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool exportPdf(AnswerRows& rows, const ReportSpec& spec, const QString& path,
    const ExportProgress& progress, QString& error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool ok = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(spec.title);
        writer.setCreator(QStringLiteral("Velta"));
        writer.setResolution(300);
        writer.setPageLayout(pageLayoutOf(spec));
        ok = printPages(rows, spec, writer, 0, std::numeric_limits<int>::max(), progress);
    }
    if (!ok) {
        error = QStringLiteral("The export was stopped.");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace host::qt
