#include "report_layout.h"

#include "host/qt/answer_rows.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>

namespace host::qt {

using host::data::FieldType;

namespace {

/// How many characters a column of this field wants.
int characters(const host::data::FieldDef& field)
{
    int wanted = 10;
    switch (field.type) {
    case FieldType::Alpha:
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
    return std::max<int>(wanted, static_cast<int>(field.name.size()));
}

bool isNumeric(FieldType type)
{
    return type == FieldType::Number || type == FieldType::Money || type == FieldType::Short
        || type == FieldType::Long || type == FieldType::AutoIncrement;
}

QFont reportFont(double points, bool bold)
{
    QFont font(QStringLiteral("Nimbus Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

ReportLayout::ReportLayout(
    AnswerRows& rows, ReportStyle style, const QPaintDevice& device, QRectF page)
    : m_rows(rows)
    , m_style(std::move(style))
    , m_page(page)
    , m_font(reportFont(9, false), &device)
    , m_bold(reportFont(9, true), &device)
    , m_titleFont(reportFont(12, true), &device)
{
    const double inch = device.logicalDpiY();
    const double margin = 0.5 * inch;
    m_body = page.adjusted(margin, margin, -margin, -margin);
    const QFontMetricsF metrics(m_font, &device);
    const QFontMetricsF titleMetrics(m_titleFont, &device);
    m_titleHeight = titleMetrics.height() * 1.8;
    m_headerHeight = metrics.height() * 1.6;
    m_rowHeight = metrics.height() * 1.35;
    m_footerHeight = metrics.height() * 2.0;
    const double rowsArea = m_body.height() - m_titleHeight - m_headerHeight - m_footerHeight;
    m_rowsPerPage = std::max<int64_t>(1, static_cast<int64_t>(rowsArea / m_rowHeight));

    // Columns as wide as their fields want, narrowed together when the page is too small.
    const double charWidth = metrics.averageCharWidth();
    const double padding = metrics.height() * 0.8;
    double total = 0;
    for (const auto& field : m_rows.fields()) {
        Column column;
        column.width = characters(field) * charWidth + padding;
        column.numeric = isNumeric(field.type);
        total += column.width;
        m_columns.push_back(column);
    }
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
    return static_cast<int>(std::max<int64_t>(1, (rows + m_rowsPerPage - 1) / m_rowsPerPage));
}

std::pair<int64_t, int64_t> ReportLayout::rowsOn(int index) const
{
    const int64_t first = static_cast<int64_t>(index) * m_rowsPerPage + 1;
    const int64_t count = std::clamp<int64_t>(m_rows.rowCount() - first + 1, 0, m_rowsPerPage);
    return {first, count};
}

void ReportLayout::paintPage(QPainter& painter, int index) const
{
    painter.save();
    painter.fillRect(m_page, Qt::white);
    const double width = m_columns.empty()
        ? m_body.width()
        : m_columns.back().left + m_columns.back().width - m_body.left();
    const double pen = std::max(1.0, painter.device()->logicalDpiY() / 96.0);

    // Title line.
    painter.setFont(m_titleFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(m_body.left(), m_body.top(), m_body.width(), m_titleHeight),
        Qt::AlignLeft | Qt::AlignTop, m_style.title);

    // Header band.
    const QRectF header(m_body.left(), m_body.top() + m_titleHeight, width, m_headerHeight);
    painter.fillRect(header, m_style.headerColor);
    painter.setFont(m_bold);
    const auto names = m_rows.header();
    const double pad = m_rowHeight * 0.25;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column& column = m_columns[c];
        const QRectF cell(column.left + pad, header.top(), column.width - 2 * pad, header.height());
        painter.drawText(cell, (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
            QString::fromStdString(names[c]));
    }

    // The rows of this page in the frame.
    const auto [first, count] = rowsOn(index);
    const QRectF frame(
        header.left(), header.bottom(), width, m_rowHeight * std::max<int64_t>(count, 1));
    painter.fillRect(frame, m_style.frameColor);
    painter.setFont(m_font);
    const QFontMetricsF metrics(m_font, painter.device());
    for (int64_t i = 0; i < count; ++i) {
        const auto& row = m_rows.row(first + i);
        const double top = frame.top() + i * m_rowHeight;
        for (std::size_t c = 0; c < m_columns.size() && c < row.size(); ++c) {
            const Column& column = m_columns[c];
            const QRectF cell(column.left + pad, top, column.width - 2 * pad, m_rowHeight);
            const QString text
                = metrics.elidedText(QString::fromStdString(row[c]), Qt::ElideRight, cell.width());
            painter.drawText(
                cell, (column.numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
        }
        if (i > 0) {
            painter.setPen(QPen(QColor(210, 210, 210), pen * 0.6));
            painter.drawLine(QPointF(frame.left(), top), QPointF(frame.right(), top));
            painter.setPen(Qt::black);
        }
    }
    painter.setPen(QPen(QColor(96, 96, 96), pen));
    for (std::size_t c = 1; c < m_columns.size(); ++c) {
        const double x = m_columns[c].left;
        painter.drawLine(QPointF(x, header.top()), QPointF(x, frame.bottom()));
    }
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(header);
    painter.drawRect(QRectF(header.topLeft(), frame.bottomRight()));

    // Page number.
    painter.setPen(Qt::black);
    painter.drawText(
        QRectF(m_body.left(), m_body.bottom() - m_footerHeight, m_body.width(), m_footerHeight),
        Qt::AlignHCenter | Qt::AlignBottom,
        QStringLiteral("Page %1 of %2").arg(index + 1).arg(pageCount()));
    painter.restore();
}

} // namespace host::qt
