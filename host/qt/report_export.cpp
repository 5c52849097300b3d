// Pages painted one after the other on a paged device.
#include "host/qt/report_export.h"

#include "host/data/file/output_file.h"
#include "host/qt/report_paint.h"

#include <QFile>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace host::qt {

namespace {

// Paints report pages one by one on a paged device, either one handed in by the caller or a PDF
// writer made here. The PDF export takes its layout from the report's sheet, runs all the pages
// through the same painting loop, and commits its output only once painting and closing the file
// have succeeded.
constexpr double TwipsPerInch = 1440;

} // namespace

bool printPages(host::report::PageSource& pages, QPagedPaintDevice& device, int64_t first,
    int64_t last, const ExportProgress& progress)
{
    const QPageLayout page = device.pageLayout();
    const QRect full = page.fullRectPixels(device.logicalDpiX());
    const QRect paint = page.paintRectPixels(device.logicalDpiX());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter starts at the printable area; the page measures from the sheet's edge.
    painter.translate(full.topLeft() - paint.topLeft());
    // At 300 dots an inch a twip is 300 / 1440, about 0.208 units, so 720 twips come to 150.
    const double unitsPerTwip = device.logicalDpiY() / TwipsPerInch;
    // With 5 pages the last index is at most 4; with none it is -1 and a loop from 0 never runs.
    last = std::min(last, pages.pageCount() - 1);
    host::report::PageContent content;
    for (int64_t index = first; index <= last; ++index) {
        // Beginning the painter already opened the first device page, so a new one is needed only
        // from the second on.
        if ((index > first && !device.newPage()) || !pages.content(index, content)) {
            painter.end();
            return false;
        }
        paintReportPage(painter, content, unitsPerTwip);
        if (progress && !progress(index - first + 1)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

QPageLayout pageLayoutOf(const host::report::PageSetup& sheet)
{
    // Qt takes the size upright and lets the orientation turn it: 16838 by 11906 twips becomes
    // about 8.27 by 11.69 inches, Landscape. A square sheet counts as Portrait.
    const double shorter = std::min(sheet.width, sheet.height) / TwipsPerInch;
    const double longer = std::max(sheet.width, sheet.height) / TwipsPerInch;
    const QPageSize size(
        QSizeF(shorter, longer), QPageSize::Inch, QString(), QPageSize::ExactMatch);
    return QPageLayout(size,
        sheet.width > sheet.height ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0));
}

bool exportPdf(host::report::PageSource& pages, const QString& title, const QString& path,
    const ExportProgress& progress, QString& error)
{
    auto output = host::data::files::OutputFile::begin(path.toStdString());
    if (!output.ok()) {
        error = QString::fromStdString(output.status().message());
        return false;
    }
    QFile file(QString::fromStdString(output->path().string()));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    bool stopped = false;
    const ExportProgress watched = host::report::noticingStop(progress, stopped);
    bool ok = false;
    {
        // The block destroys the writer before the file it writes to is closed.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Velta"));
        writer.setResolution(300);
        writer.setPageLayout(pageLayoutOf(pages.sheet()));
        ok = printPages(pages, writer, 0, pages.pageCount() - 1, watched);
    }
    if (!ok) {
        // A stop and a failure both come back as false; the flag tells them apart.
        error = stopped ? QStringLiteral("The export was stopped.")
                        : QString::fromStdString(pages.lastError());
        return false;
    }
    file.close();
    // Closing flushes buffered bytes, so a full disk may show only here, still ahead of the
    // commit.
    if (file.error() != QFileDevice::NoError) {
        error = path + QStringLiteral(" can't be written: ") + file.errorString();
        return false;
    }
    if (const host::data::Status committed = output->commit(); !committed.ok()) {
        error = QString::fromStdString(committed.message());
        return false;
    }
    return true;
}

} // namespace host::qt
