// A report's pages on a printer or in a PDF file, with their progress. A stopped or
// failed PDF export leaves no partial file behind.
#pragma once

#include "host/report/page_source.h"
#include "host/report/table_export.h"

#include <QPageLayout>
#include <QString>

#include <cstdint>

class QPagedPaintDevice;

namespace host::qt {

using host::report::ExportProgress;

/// Paints pages first..last (0-based, inclusive) on `device`, one device page each;
/// `progress` hears the pages done. False when painting fails or is stopped.
bool printPages(host::report::PageSource& pages, QPagedPaintDevice& device, int64_t first,
    int64_t last, const ExportProgress& progress);
/// The sheet's size and orientation with zero margins, for a printer or a PDF writer.
QPageLayout pageLayoutOf(const host::report::PageSetup& sheet);
/// Writes every page to a PDF file titled `title`.
bool exportPdf(host::report::PageSource& pages, const QString& title, const QString& path,
    const ExportProgress& progress, QString& error);

} // namespace host::qt
