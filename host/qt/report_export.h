// Exports of a report: every row to a CSV file, the pages to a printer or a PDF file.
// Long runs report their progress and can be stopped; a stopped or failed export leaves
// no partial file behind.
#pragma once

#include "host/qt/report_layout.h"

#include <QString>

#include <cstdint>
#include <functional>

class QPageLayout;
class QPagedPaintDevice;

namespace host::qt {

class AnswerRows;

/// Called with the rows or pages done so far; returning false stops the export.
using ExportProgress = std::function<bool(int64_t done)>;

/// One CSV line (RFC 4180): fields quoted when they hold a comma, a quote or a line
/// break, quotes doubled, ended by CRLF.
QByteArray csvLine(const std::vector<std::string>& fields);
/// Writes the header and every row. False (with `error` set) on failure or when stopped.
bool exportCsv(
    AnswerRows& rows, const QString& path, const ExportProgress& progress, QString& error);
/// Paints pages first..last (0-based, inclusive) on `device`, one device page each.
bool printPages(AnswerRows& rows, const ReportSpec& spec, QPagedPaintDevice& device, int first,
    int last, const ExportProgress& progress);
/// The page size and zero margins of the page description, for a printer or a PDF writer.
QPageLayout pageLayoutOf(const ReportSpec& spec);
/// Writes every page to a PDF file.
bool exportPdf(AnswerRows& rows, const ReportSpec& spec, const QString& path,
    const ExportProgress& progress, QString& error);

} // namespace host::qt
