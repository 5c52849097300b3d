// The series and axes of each kind of chart, and its pictures.
#include "host/qt/chart_render.h"

#include "host/data/file/output_file.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QFile>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <memory>

namespace host::qt {

namespace {

using host::report::ChartData;
using host::report::ChartKind;

/// The size a chart file is drawn at, in pixels.
constexpr QSize ChartFileSize(1000, 640);

// Turns chart data into a Qt Charts chart, and the chart into pictures. makeChart() picks a
// builder by kind: one for both bar kinds, one for pies, one for lines, areas and scatters.
// paintChart() builds a chart of its own for each painting and scales it into the target.
// saveChart() paints through it onto an SVG generator or an image, and commits the output only
// after the writing has succeeded.
QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

void addBars(QChart& chart, const ChartData& data)
{
    // Both bar kinds share this base class, so the rest of the function serves either; the cast
    // gives the two branches one type.
    QAbstractBarSeries* series = data.kind == ChartKind::StackedBar
        ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
        : new QBarSeries;
    for (const auto& values : data.series) {
        auto* set = new QBarSet(text(values.name));
        for (const double value : values.values)
            set->append(value);
        series->append(set);
    }
    // The series must be in the chart before attachAxis(), as must each axis; otherwise the
    // attachment fails and the bars are not scaled to the axis.
    chart.addSeries(series);
    auto* categories = new QBarCategoryAxis;
    for (const auto& name : data.categories)
        categories->append(text(name));
    categories->setTitleText(text(data.xTitle));
    // Names stand aslant when there are many, so that each is read whole.
    if (data.categories.size() > 6) {
        categories->setLabelsAngle(-60);
        // The first name reaches left of its bar.
        chart.setMargins(QMargins(60, 10, 10, 10));
    }
    // Without this, Qt Charts shortens names that don't fit.
    categories->setTruncateLabels(false);
    chart.addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis;
    values->setTitleText(text(data.yTitle));
    values->setLabelFormat(QStringLiteral("%g"));
    chart.addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    // Rounding works on the range the axis has at this moment, so it follows attachAxis(), which
    // brings in the range of the data; 0 to 97 becomes 0 to 100.
    values->applyNiceNumbers();
}

// Draws the first series only and needs at least one, since front() is undefined on an empty list;
// makeChart() returns early in that case.
void addPie(QChart& chart, const ChartData& data)
{
    auto* series = new QPieSeries;
    series->setName(text(data.series.front().name));
    const auto& values = data.series.front().values;
    // Stops at the shorter list: 5 values with 4 categories give 4 slices.
    for (std::size_t i = 0; i < values.size() && i < data.categories.size(); ++i) {
        QPieSlice* slice = series->append(text(data.categories[i]), values[i]);
        slice->setLabelVisible(true);
    }
    chart.addSeries(series);
    chart.setTitle(text(data.series.front().name + " by " + data.xTitle));
}

/// The x axis of a line, area or scatter chart: categories by position, dates in time
/// order, or numbers.
QAbstractAxis* pointAxis(const ChartData& data)
{
    // QDateTimeAxis reads x values as milliseconds since the epoch, so `xs` must hold those for a
    // time axis.
    if (data.axis == ChartData::Axis::Time) {
        auto* axis = new QDateTimeAxis;
        axis->setFormat(QStringLiteral("yyyy-MM-dd"));
        axis->setTitleText(text(data.xTitle));
        return axis;
    }
    if (data.axis == ChartData::Axis::Number) {
        auto* axis = new QValueAxis;
        axis->setTitleText(text(data.xTitle));
        return axis;
    }
    auto* axis = new QBarCategoryAxis;
    for (const auto& name : data.categories)
        axis->append(text(name));
    axis->setTitleText(text(data.xTitle));
    return axis;
}

void addPoints(QChart& chart, const ChartData& data)
{
    // One pair of axes is made before the loop and shared by the series, so they are drawn to the
    // same scale.
    QAbstractAxis* xAxis = pointAxis(data);
    chart.addAxis(xAxis, Qt::AlignBottom);
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(text(data.yTitle));
    yAxis->setLabelFormat(QStringLiteral("%g"));
    chart.addAxis(yAxis, Qt::AlignLeft);
    const bool categories = data.axis == ChartData::Axis::Category;
    for (const auto& values : data.series) {
        QXYSeries* line = data.kind == ChartKind::Scatter
            ? static_cast<QXYSeries*>(new QScatterSeries)
            : new QLineSeries;
        // A category axis centres category i on x = i, so the third value goes to 2 whatever `xs`
        // holds. On the other axes `xs` is read at the same index and must be at least as long as
        // the series.
        for (std::size_t i = 0; i < values.values.size(); ++i)
            line->append(categories ? static_cast<double>(i) : data.xs[i], values.values[i]);
        QAbstractSeries* shown = line;
        if (data.kind == ChartKind::Area) {
            // The line becomes the upper edge of the area. Only the area is added to the chart, so
            // the line is made its child to be deleted with it. The cast holds because only a
            // scatter chart makes something other than a QLineSeries.
            auto* area = new QAreaSeries(static_cast<QLineSeries*>(line));
            line->setParent(area);
            shown = area;
        } else if (auto* scatter = qobject_cast<QScatterSeries*>(line)) {
            scatter->setMarkerSize(8);
        }
        // The name goes on the series that was added, the area rather than its edge, because the
        // legend reads it there.
        shown->setName(text(values.name));
        chart.addSeries(shown);
        shown->attachAxis(xAxis);
        shown->attachAxis(yAxis);
    }
    // Areas of several series fill from zero, so the value axis starts there.
    if (data.kind == ChartKind::Area)
        yAxis->setMin(std::min(0.0, yAxis->min()));
    // Rounding follows the change of minimum, so that it covers the widened range: 12 to 47 is
    // first 0 to 47, then 0 to 50.
    yAxis->applyNiceNumbers();
}

} // namespace

QChart* makeChart(const ChartData& data)
{
    auto* chart = new QChart;
    // paintChart() renders the chart at once, so an animation would be caught at its start.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(data.kind == ChartKind::Pie ? Qt::AlignRight : Qt::AlignBottom);
    // No series gives a chart without axes or title, and keeps addPie() from reading a first
    // series that isn't there.
    if (data.series.empty())
        return chart;
    switch (data.kind) {
    case ChartKind::Bar:
    case ChartKind::StackedBar:
        addBars(*chart, data);
        break;
    case ChartKind::Pie:
        addPie(*chart, data);
        break;
    case ChartKind::Line:
    case ChartKind::Area:
    case ChartKind::Scatter:
        addPoints(*chart, data);
        break;
    }
    return chart;
}

void paintChart(QPainter& painter, const ChartData& data, const QRectF& target)
{
    // A chart draws itself through a scene, at the size it is laid out for; the picture
    // is scaled into the target from a size that keeps the texts readable.
    QGraphicsScene scene;
    QChart* chart = makeChart(data);
    // The scene takes ownership, so the chart is deleted when the scene goes out of scope.
    scene.addItem(chart);
    // Keeps the target's proportions within 1000 by 640: a target of 500 by 500 is laid out at 640
    // by 640 and then scaled down, one of 2000 by 640 at 1000 by 320.
    const QSizeF laidOut = target.size().scaled(ChartFileSize, Qt::KeepAspectRatio);
    chart->setGeometry(QRectF(QPointF(0, 0), laidOut));
    scene.setSceneRect(chart->geometry());
    scene.render(&painter, target, scene.sceneRect());
}

bool saveChart(const ChartData& data, const QString& path, QString& error)
{
    auto output = host::data::files::OutputFile::begin(path.toStdString());
    if (!output.ok()) {
        error = QString::fromStdString(output.status().message());
        return false;
    }
    // The picture is written to the path the output object gives, not to `path` itself; each
    // failure below returns without reaching commit().
    QFile file(QString::fromStdString(output->path().string()));
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    const QRectF area(QPointF(0, 0), QSizeF(ChartFileSize));
    // The ending is matched without case, so "Sales.SVG" is SVG; a name with another ending, even
    // ".jpg", gets PNG data.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(ChartFileSize);
        svg.setViewBox(area);
        svg.setTitle(text(data.yTitle + " by " + data.xTitle));
        QPainter painter(&svg);
        paintChart(painter, data, area);
        // Ending the painter completes the SVG document, so it must come before the file is
        // closed.
        painter.end();
    } else {
        QImage image(ChartFileSize, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so the fill must come before painting.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paintChart(painter, data, area);
        painter.end();
        if (!image.save(&file, "PNG")) {
            error = QStringLiteral("the picture can't be written");
            return false;
        }
    }
    // Closing flushes what is still buffered, so a failure to write that remainder shows in
    // error() only afterwards. It also comes before commit(), so that the file is complete by
    // then.
    file.close();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    if (const host::data::Status committed = output->commit(); !committed.ok()) {
        error = QString::fromStdString(committed.message());
        return false;
    }
    return true;
}

} // namespace host::qt
