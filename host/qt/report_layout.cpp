/*
 * Turns table rows and a list of page parts into painted pages. The constructor settles the fonts,
 * the column positions and the rows per page once, in the units of one device; pageCount and
 * rowsOn then divide the rows by that number, and paintPage asks rowsOn for its share and walks
 * the parts in their order. The row count is asked for anew on every call, while the column widths
 * stay as the constructor left them. The rows and the device are held by reference and have to
 * outlive the layout.
 */
#include "report_layout.h"

#include "host/qt/answer_rows.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace host::qt {

using host::data::FieldType;
using Part = ReportSpec::Part;

namespace {

/// How many characters a column of this field wants.
int characters(const host::data::FieldDef& field)
{
    int wanted = 10;
    switch (field.type) {
    case FieldType::Alpha:
        // A field of width 1 still gets 4 characters and one of width 200 gets 30 here; the
        // constructor may widen it later when the page has room.
        wanted = std::clamp(field.width, 4, 30);
        break;
    case FieldType::Number:
    case FieldType::Money:
        wanted = 12;
        break;
    case FieldType::Short:
        wanted = 6;
        break;
    case FieldType::Long:
    case FieldType::AutoIncrement:
        wanted = 9;
        break;
    case FieldType::Date:
        wanted = 10;
        break;
    case FieldType::Time:
        wanted = 8;
        break;
    case FieldType::Timestamp:
        wanted = 19;
        break;
    case FieldType::Logical:
        wanted = 5;
        break;
    case FieldType::Memo:
    case FieldType::FormattedMemo:
        wanted = 30;
        break;
    case FieldType::Binary:
        wanted = 8;
        break;
    }
    // A long name widens the column past what its type wants, so that the heading has room: a
    // Logical field called DepartmentOpen asks for 14, not 5.
    return std::max<int>(wanted, static_cast<int>(field.name.size()));
}

bool isNumeric(FieldType type)
{
    return type == FieldType::Number || type == FieldType::Money || type == FieldType::Short
        || type == FieldType::Long || type == FieldType::AutoIncrement;
}

QFont reportFont(double points, bool bold, const QPaintDevice& device)
{
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Bound to the device, the point size resolves to that device's dots an inch.
    return QFont(font, &device);
}

} // namespace

ReportSpec ReportSpec::standard(const QString& title, QColor header, QColor frame)
{
    ReportSpec spec;
    spec.title = title;
    spec.parts = {
        {Part::Kind::Label, title, Qt::white, 480},
        {Part::Kind::Header, {}, header, 360},
        {Part::Kind::Rows, {}, frame, 300},
        {Part::Kind::Label, QStringLiteral("Page {page} of {pages}"), Qt::white, 300},
    };
    return spec;
}

int64_t ReportSpec::rowsPerPage() const
{
    int fixed = 0;
    int row = 300;
    for (const Part& part : parts) {
        if (part.kind == Part::Kind::Rows)
            row = std::max(1, part.height);
        else
            fixed += part.height;
    }
    // The standard parts on an A4 page leave 16838 - 1440 - 1140 = 14258 twips, which hold 47 rows
    // of 300; the part of a row left over is dropped.
    return std::max<int64_t>(1, (pageHeight - 2 * margin - fixed) / row);
}

ReportLayout::ReportLayout(AnswerRows& rows, ReportSpec spec, const QPaintDevice& device)
    : m_rows(rows)
    , m_spec(std::move(spec))
    , m_device(device)
    , m_unitsPerTwip(device.logicalDpiY() / 1440.0)
    , m_font(reportFont(9, false, device))
    , m_bold(reportFont(9, true, device))
    , m_rowsPerPage(m_spec.rowsPerPage())
{
    m_page = QRectF(0, 0, units(m_spec.pageWidth), units(m_spec.pageHeight));
    const double margin = units(m_spec.margin);
    m_body = m_page.adjusted(margin, margin, -margin, -margin);

    // Columns as wide as their fields want, narrowed together when the page is too small.
    const QFontMetricsF metrics(m_font, &device);
    const double charWidth = metrics.averageCharWidth();
    // Matches paintPage, which keeps 0.4 of a line height free on either side of a cell's text.
    // Change both together.
    const double padding = metrics.height() * 0.8;
    double total = 0;
    for (const auto& field : m_rows.fields()) {
        Column column;
        column.width = characters(field) * charWidth + padding;
        column.numeric = isNumeric(field.type);
        total += column.width;
        m_columns.push_back(column);
    }
    // Room left on the page goes to the text columns that want more, up to their width.
    if (total < m_body.width()) {
        std::vector<double> more;
        double wanted = 0;
        for (const auto& field : m_rows.fields()) {
            int chars = 0;
            if (field.type == FieldType::Alpha)
                chars = std::min(field.width, 80);
            else if (field.type == FieldType::Memo || field.type == FieldType::FormattedMemo)
                chars = 60;
            // The list grows by one entry a field, so its size is the index of the field's own
            // column. Fields that want nothing extra add 0 to keep the two lists in step.
            const double extra
                = std::max(0.0, chars * charWidth + padding - m_columns[more.size()].width);
            more.push_back(extra);
            wanted += extra;
        }
        // With 100 units free and 400 wanted, each column gets a quarter of its extra; with more
        // free than wanted each gets all of it and the rest of the page stays empty.
        const double share = wanted > 0 ? std::min(1.0, (m_body.width() - total) / wanted) : 0;
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            m_columns[c].width += more[c] * share;
            total += more[c] * share;
        }
    }
    // Columns 1200 units wide in total on a body of 900 all shrink to 0.75 of their width.
    const double factor = total > m_body.width() ? m_body.width() / total : 1.0;
    double left = m_body.left();
    for (Column& column : m_columns) {
        column.width *= factor;
        column.left = left;
        left += column.width;
    }
}

int ReportLayout::pageCount() const
{
    const int64_t rows = m_rows.rowCount();
    // Rounds up: 95 rows at 47 a page give (95 + 46) / 47 = 3 pages. An empty table still has one
    // page.
    return static_cast<int>(std::max<int64_t>(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage));
}

std::pair<int64_t, int64_t> ReportLayout::rowsOn(int index) const
{
    const int64_t first = static_cast<int64_t>(index) * m_rowsPerPage + 1;
    // For 95 rows at 47 a page, index 2 starts at row 95 and holds 1 row; an index past the end
    // gives a count of 0 rather than a negative one.
    const int64_t count = std::clamp<int64_t>(m_rows.rowCount() - first + 1, 0, m_rowsPerPage);
    return {first, count};
}

QFont ReportLayout::labelFont(const Part& part, bool above) const
{
    // A label's size follows its height: a title of 480 twips reads at 12 points.
    const double points = std::clamp(part.height / 40.0, 8.0, 16.0);
    // The 300 twips of the standard page number give 7.5, raised to 8 points.
    return reportFont(points, above, m_device);
}

void ReportLayout::paintPage(QPainter& painter, int index) const
{
    painter.save();
    painter.fillRect(m_page, Qt::white);
    const double width = m_columns.empty()
        ? m_body.width()
        : m_columns.back().left + m_columns.back().width - m_body.left();
    const double line = std::max(1.0, m_device.logicalDpiY() / 96.0);
    const auto [first, count] = rowsOn(index);
    const QFontMetricsF metrics(m_font, &m_device);
    const double pad = metrics.height() * 0.4;
    const auto pageText = [&](QString text) {
        // The closing brace is part of the searched text, so replacing {page} leaves {pages} whole
        // for the second step.
        return text.replace(QStringLiteral("{page}"), QString::number(index + 1))
            .replace(QStringLiteral("{pages}"), QString::number(pageCount()));
    };

    // Labels below the rows stand at the foot of the page.
    double footerHeight = 0;
    bool below = false;
    // A first pass adds up the labels below the rows, since the second needs their total height
    // before it can place the first of them.
    for (const Part& part : m_spec.parts) {
        if (part.kind == Part::Kind::Rows)
            below = true;
        else if (below)
            footerHeight += units(part.height);
    }
    double y = m_body.top();
    double footerY = m_body.bottom() - footerHeight;
    below = false;
    double headerTop = -1;
    double headerBottom = -1;
    double rowsBottom = -1;
    for (const Part& part : m_spec.parts) {
        const double height = units(part.height);
        switch (part.kind) {
        case Part::Kind::Label: {
            QRectF area(m_body.left(), below ? footerY : y, m_body.width(), height);
            painter.setFont(labelFont(part, !below));
            painter.setPen(Qt::black);
            painter.drawText(area, (below ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                pageText(part.text));
            if (below)
                footerY += height;
            else
                y += height;
            break;
        }
        case Part::Kind::Header: {
            const QRectF band(m_body.left(), y, width, height);
            painter.fillRect(band, part.color);
            painter.setFont(m_bold);
            painter.setPen(Qt::black);
            const auto names = m_rows.header();
            for (std::size_t c = 0; c < m_columns.size(); ++c) {
                const Column& column = m_columns[c];
                const QRectF cell(column.left + pad, band.top(), column.width - 2 * pad, height);
                painter.drawText(cell,
                    (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                    QFontMetricsF(m_bold, &m_device)
                        .elidedText(
                            QString::fromStdString(names[c]), Qt::ElideRight, cell.width()));
            }
            headerTop = y;
            y += height;
            headerBottom = y;
            break;
        }
        case Part::Kind::Rows: {
            below = true;
            // A page without rows keeps a frame one row high, so the table doesn't vanish.
            const QRectF frame(m_body.left(), y, width, height * std::max<int64_t>(count, 1));
            painter.fillRect(frame, part.color);
            painter.setFont(m_font);
            for (int64_t i = 0; i < count; ++i) {
                const auto& row = m_rows.row(first + i);
                const double top = frame.top() + i * height;
                if (i > 0) {
                    painter.setPen(QPen(QColor(208, 208, 208), line * 0.6));
                    painter.drawLine(QPointF(frame.left(), top), QPointF(frame.right(), top));
                }
                painter.setPen(Qt::black);
                // A row with fewer values than columns leaves the remaining cells blank.
                for (std::size_t c = 0; c < m_columns.size() && c < row.size(); ++c) {
                    const Column& column = m_columns[c];
                    const QRectF cell(column.left + pad, top, column.width - 2 * pad, height);
                    painter.drawText(cell,
                        (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        metrics.elidedText(
                            QString::fromStdString(row[c]), Qt::ElideRight, cell.width()));
                }
            }
            // Without a header band the grid starts at the top of the rows.
            if (headerTop < 0)
                headerTop = y;
            rowsBottom = frame.bottom();
            y = frame.bottom();
            break;
        }
        }
    }
    // The grid comes last because the fills of the band and the rows would cover lines drawn
    // earlier. Both marks start at -1, so a layout without a rows part gets no grid.
    if (rowsBottom > headerTop && headerTop >= 0) {
        painter.setPen(QPen(QColor(96, 96, 96), line));
        painter.setBrush(Qt::NoBrush);
        // The first column is skipped: its left edge belongs to the outer rectangle.
        for (std::size_t c = 1; c < m_columns.size(); ++c) {
            const double x = m_columns[c].left;
            painter.drawLine(QPointF(x, headerTop), QPointF(x, rowsBottom));
        }
        painter.drawRect(QRectF(m_body.left(), headerTop, width, rowsBottom - headerTop));
        if (headerBottom > headerTop)
            painter.drawLine(
                QPointF(m_body.left(), headerBottom), QPointF(m_body.left() + width, headerBottom));
    }
    painter.restore();
}

} // namespace host::qt
