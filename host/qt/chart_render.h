// Drawing a chart of an answer with Qt Charts: the chart itself, on a painter (a page of
// the report, a printer, a PDF) and into PNG and SVG files.
#pragma once

#include "host/report/chart.h"

#include <QRectF>
#include <QString>

class QChart;
class QPainter;

namespace host::qt {

/// A new chart of `data`, with a legend and axis titles from the field names. The caller
/// owns it (or hands it to a view).
QChart* makeChart(const host::report::ChartData& data);

/// Paints the chart of `data` into `target` on the painter.
void paintChart(QPainter& painter, const host::report::ChartData& data, const QRectF& target);

/// Writes the chart of `data` to `path`: SVG when it ends in ".svg", else PNG. False, with
/// the reason, when the file can't be written.
bool saveChart(const host::report::ChartData& data, const QString& path, QString& error);

} // namespace host::qt
