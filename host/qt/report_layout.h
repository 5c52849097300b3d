// The layout of a report page: a title line, the header band with the column names in
// the header's colour, the rows in the frame's colour, and the page number. The same
// layout paints the screen preview, the printer and the PDF file.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;
class QPaintDevice;

namespace host::qt {

class AnswerRows;

struct ReportStyle {
    QString title;
    QColor headerColor {192, 192, 192};
    QColor frameColor {255, 255, 255};
};

class ReportLayout {
public:
    /// Lays the rows out on pages of `page` (device units of `device`, margins included).
    ReportLayout(AnswerRows& rows, ReportStyle style, const QPaintDevice& device, QRectF page);

    int pageCount() const;
    int64_t rowsPerPage() const { return m_rowsPerPage; }
    /// The rows of page `index` (0-based): first row (1-based) and count.
    std::pair<int64_t, int64_t> rowsOn(int index) const;
    /// Paints page `index` (0-based) with `painter` open on the device.
    void paintPage(QPainter& painter, int index) const;

private:
    struct Column {
        double left = 0;
        double width = 0;
        bool numeric = false;
    };
    AnswerRows& m_rows;
    ReportStyle m_style;
    QRectF m_page;
    QRectF m_body;
    QFont m_font;
    QFont m_bold;
    QFont m_titleFont;
    double m_titleHeight = 0;
    double m_headerHeight = 0;
    double m_rowHeight = 0;
    double m_footerHeight = 0;
    int64_t m_rowsPerPage = 1;
    std::vector<Column> m_columns;
};

} // namespace host::qt
