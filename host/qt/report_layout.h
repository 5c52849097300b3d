// The layout of a report page, from the report's own layout in twips: labels above the
// rows (the title), the header band with the column names in the band's colour, the
// rows in the frame's colour, and labels below them (the page number) at the foot of
// the page. The same layout paints the screen preview, the printer and the PDF file.
#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

namespace host::qt {

class AnswerRows;

/// What a report shows around its rows, in the order of its layout.
struct ReportSpec {
    struct Part {
        enum class Kind { Label, Header, Rows };
        Kind kind = Kind::Label;
        QString text; // a label's; "{page}" and "{pages}" are replaced
        QColor color {255, 255, 255}; // the band's or the frame's
        int height = 300; // twips: a label's, the band's, one row's
    };
    QString title = QStringLiteral("Report");
    int pageWidth = 11906; // twips (A4 portrait)
    int pageHeight = 16838;
    int margin = 720;
    std::vector<Part> parts;

    /// The usual report: a title, the header band, the rows, the page number.
    static ReportSpec standard(const QString& title, QColor header, QColor frame);
    /// Rows that fit on one page (at least one).
    int64_t rowsPerPage() const;
};

class ReportLayout {
public:
    /// Lays the rows out on pages of the described size in the units of `device`.
    ReportLayout(AnswerRows& rows, ReportSpec spec, const QPaintDevice& device);

    QSizeF pageSize() const { return m_page.size(); }
    int pageCount() const;
    int64_t rowsPerPage() const { return m_rowsPerPage; }
    /// The rows of page `index` (0-based): first row (1-based) and count.
    std::pair<int64_t, int64_t> rowsOn(int index) const;
    /// Paints page `index` (0-based), its top left corner at the painter's origin.
    void paintPage(QPainter& painter, int index) const;

private:
    struct Column {
        double left = 0;
        double width = 0;
        bool numeric = false;
    };
    double units(int twips) const { return twips * m_unitsPerTwip; }
    QFont labelFont(const ReportSpec::Part& part, bool above) const;

    AnswerRows& m_rows;
    ReportSpec m_spec;
    const QPaintDevice& m_device;
    double m_unitsPerTwip;
    QRectF m_page;
    QRectF m_body;
    QFont m_font;
    QFont m_bold;
    int64_t m_rowsPerPage = 1;
    std::vector<Column> m_columns;
};

} // namespace host::qt
