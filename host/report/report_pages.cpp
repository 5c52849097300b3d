// The sheet and rows per page from the layout's heights and the column layout, and the
// boxes, rules and texts of one page.
#include "host/report/report_pages.h"

#include "host/report/row_sample.h"
#include "host/report/text_wrap.h"

#include <algorithm>

namespace host::report {

namespace {

constexpr Rgb GridColor {96, 96, 96};
constexpr Rgb RowRuleColor {208, 208, 208};
constexpr int GridThickness = 15; // a pixel on the screen
constexpr int RowRuleThickness = 9;

std::string withPageNumbers(std::string text, int64_t page, int64_t pages)
{
    const auto replace = [&text](std::string_view name, int64_t number) {
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            const std::string digits = std::to_string(number);
            text.replace(at, name.size(), digits);
            at += digits.size();
        }
    };
    replace("{page}", page);
    replace("{pages}", pages);
    return text;
}

/// A label's font follows its height: a title of 480 twips reads at 12 points.
double labelPoints(int height)
{
    return std::clamp(height / 40.0, 8.0, 16.0);
}

} // namespace

ReportPages::ReportPages(
    const Report& report, const TextMeasure& measure, const ReportObject* frame)
    : m_report(report)
    , m_measure(measure)
    , m_frame(frame ? frame : report.frame())
    , m_cursor(report.session())
{
}

bool ReportPages::open()
{
    if (!m_frame || m_frame->kind() != ObjectKind::TableFrame) {
        m_error = "the report has no table frame";
        return false;
    }
    m_header = m_report.headerOf(*m_frame);
    if (!m_cursor.open(m_frame->tableName())) {
        m_error = "the table " + m_frame->tableName()
            + " can't be opened: " + m_cursor.status().message();
        return false;
    }
    const data::TableSchema& schema = m_cursor.schema();
    m_fields = schema.fields;
    std::size_t repeated = 0;
    if (!schema.key.empty())
        repeated = schema.indexOf(schema.key.front()).value_or(0);
    std::vector<std::vector<std::string>> sample;
    if (!sampleRows(m_cursor, sample)) {
        m_error = m_cursor.status().message();
        return false;
    }
    const PageSetup& page = m_report.page();
    m_columns = layoutColumns(m_fields, sample, m_measure,
        {page.width - 2 * page.margin, page.height - 2 * page.margin}, repeated);

    // A table measured whole pages by the heights of its own rows.
    m_rowLines.clear();
    m_pageStarts.clear();
    if (m_columns.rowLines > 1 && static_cast<int64_t>(sample.size()) == m_cursor.nRecords()) {
        const int room = roomForRows();
        int used = 0;
        for (const auto& row : sample) {
            m_rowLines.push_back(linesOfRow(m_columns, m_fields, row, m_measure));
            const int height = rowHeight(m_rowLines.back());
            if (m_pageStarts.empty() || used + height > room) {
                m_pageStarts.push_back(static_cast<int64_t>(m_rowLines.size()));
                used = 0;
            }
            used += height;
        }
    }
    return true;
}

PageSetup ReportPages::sheet() const
{
    PageSetup sheet = m_report.page();
    if (m_columns.landscape)
        std::swap(sheet.width, sheet.height);
    return sheet;
}

int64_t ReportPages::rowCount()
{
    return m_cursor.isOpen() ? m_cursor.nRecords() : 0;
}

int ReportPages::bandHeight() const
{
    return m_header ? m_header->height() + (m_columns.headerLines - 1) * m_measure.lineHeight() : 0;
}

int ReportPages::rowHeight(int lines) const
{
    const int one = m_frame ? std::max(1, m_frame->height()) : 1;
    return one + (lines - 1) * m_measure.lineHeight();
}

int ReportPages::roomForRows() const
{
    const PageSetup page = sheet();
    int room = page.height - 2 * page.margin - bandHeight();
    for (const auto& object : m_report.objects()) {
        if (object.kind() == ObjectKind::Label)
            room -= object.height();
    }
    return room;
}

bool ReportPages::rowsMeasured()
{
    return !m_pageStarts.empty() && static_cast<int64_t>(m_rowLines.size()) == rowCount();
}

int ReportPages::rowsPerPage() const
{
    return std::max(1, roomForRows() / rowHeight(m_columns.rowLines));
}

int64_t ReportPages::pageCount()
{
    const int64_t perPage = rowsPerPage();
    const int64_t down = rowsMeasured()
        ? static_cast<int64_t>(m_pageStarts.size())
        : std::max<int64_t>(1, (rowCount() + perPage - 1) / perPage);
    return down * pagesAcross();
}

std::pair<int64_t, int64_t> ReportPages::rowsOn(int64_t page)
{
    const int64_t down = page / std::max(1, pagesAcross());
    const int64_t count = rowCount();
    if (rowsMeasured()) {
        const auto index = static_cast<std::size_t>(down);
        if (index >= m_pageStarts.size())
            return {count + 1, 0};
        const int64_t next = index + 1 < m_pageStarts.size() ? m_pageStarts[index + 1] : count + 1;
        return {m_pageStarts[index], next - m_pageStarts[index]};
    }
    const int64_t first = down * rowsPerPage() + 1;
    return {first, std::clamp<int64_t>(count - first + 1, 0, rowsPerPage())};
}

bool ReportPages::rows(int64_t page, std::vector<std::vector<data::Value>>& out)
{
    out.clear();
    if (page < 0 || page >= pageCount()) {
        m_error = "there is no page " + std::to_string(page + 1);
        return false;
    }
    const auto [first, count] = rowsOn(page);
    if (count == 0)
        return true;
    if (!m_cursor.moveToRecord(first) || !m_cursor.readRows(count, out)) {
        m_error = m_cursor.status().message();
        return false;
    }
    if (static_cast<int64_t>(out.size()) < count) {
        m_error = "the table changed while its page was read";
        return false;
    }
    return true;
}

bool ReportPages::content(int64_t page, PageContent& out)
{
    std::vector<std::vector<data::Value>> values;
    if (!rows(page, values))
        return false;
    const int64_t pages = pageCount();
    const ColumnBand& band = m_columns.bands[static_cast<std::size_t>(page % pagesAcross())];
    const PageSetup setup = sheet();
    const int left = setup.margin;
    const int bodyWidth = setup.width - 2 * setup.margin;
    const int tableWidth = band.width();
    const int lineHeight = m_measure.lineHeight();
    out = PageContent {};
    out.width = setup.width;
    out.height = setup.height;
    out.fills.push_back({{0, 0, setup.width, setup.height}, colors::White});

    const auto cellText
        = [&](std::size_t column, int top, int height, std::string text, bool header, int lines) {
              const std::size_t field = band.fields[column];
              int x = left;
              for (std::size_t c = 0; c < column; ++c)
                  x += band.widths[c];
              TextBlock block;
              block.box = {x + CellPadding, top, band.widths[column] - 2 * CellPadding, height};
              block.lineHeight = lineHeight;
              block.bold = header;
              const CellKind kind = cellKind(m_fields[field].type);
              block.align = kind == CellKind::Number ? Align::Right : Align::Left;
              if (header || kind == CellKind::Text) {
                  block.lines = wrapText(text, block.box.width, m_measure, header, lines);
              } else {
                  const int wide = m_measure.width(text, false);
                  if (wide > block.box.width && wide > 0)
                      block.scale = static_cast<double>(std::max(1, block.box.width)) / wide;
                  block.lines.push_back(std::move(text));
              }
              out.texts.push_back(std::move(block));
          };

    // Labels after the frame in the layout stand at the foot of the page.
    int footer = 0;
    bool below = false;
    for (const auto& object : m_report.objects()) {
        if (&object == m_frame)
            below = true;
        else if (below && object.kind() == ObjectKind::Label)
            footer += object.height();
    }
    int y = setup.margin;
    int footerY = setup.height - setup.margin - footer;
    int tableTop = -1;
    int headerBottom = -1;
    below = false;
    const auto placeHeader = [&] {
        if (!m_header || headerBottom >= 0)
            return;
        const int height = bandHeight();
        out.fills.push_back({{left, y, tableWidth, height}, m_header->color()});
        for (std::size_t c = 0; c < band.fields.size(); ++c)
            cellText(c, y, height, m_fields[band.fields[c]].name, true, m_columns.headerLines);
        tableTop = y;
        y += height;
        headerBottom = y;
    };
    for (const auto& object : m_report.objects()) {
        if (object.kind() == ObjectKind::Label) {
            TextBlock label;
            label.box = {left, below ? footerY : y, bodyWidth, object.height()};
            label.lines = {withPageNumbers(object.text(), page + 1, pages)};
            label.lineHeight = object.height();
            label.align = below ? Align::Center : Align::Left;
            label.bold = !below;
            label.points = labelPoints(object.height());
            out.texts.push_back(std::move(label));
            (below ? footerY : y) += object.height();
        } else if (&object == m_header) {
            placeHeader();
        } else if (&object == m_frame) {
            // A band placed after its frame in the layout still heads it.
            placeHeader();
            below = true;
            if (tableTop < 0)
                tableTop = y;
            const bool measured = rowsMeasured();
            const int64_t first = rowsOn(page).first;
            std::vector<int> lines;
            int height = 0;
            for (std::size_t r = 0; r < values.size(); ++r) {
                lines.push_back(measured ? m_rowLines[static_cast<std::size_t>(first - 1) + r]
                                         : m_columns.rowLines);
                height += rowHeight(lines.back());
            }
            height = std::max(height, rowHeight(1)); // an empty table shows one blank row
            out.fills.push_back({{left, y, tableWidth, height}, object.color()});
            int top = y;
            for (std::size_t r = 0; r < values.size(); ++r) {
                if (r > 0)
                    out.rules.push_back(
                        {left, top, left + tableWidth, top, RowRuleColor, RowRuleThickness});
                const auto& row = values[r];
                for (std::size_t c = 0; c < band.fields.size(); ++c) {
                    const std::size_t field = band.fields[c];
                    cellText(c, top, rowHeight(lines[r]),
                        field < row.size() ? row[field].display() : "", false, lines[r]);
                }
                top += rowHeight(lines[r]);
            }
            y += height;
        }
    }

    // The grid: the outline, the column edges and the rule under the header.
    if (tableTop >= 0 && y > tableTop) {
        const auto rule = [&](int x1, int y1, int x2, int y2) {
            out.rules.push_back({x1, y1, x2, y2, GridColor, GridThickness});
        };
        int x = left;
        for (std::size_t c = 0; c + 1 < band.widths.size(); ++c) {
            x += band.widths[c];
            rule(x, tableTop, x, y);
        }
        rule(left, tableTop, left + tableWidth, tableTop);
        rule(left, y, left + tableWidth, y);
        rule(left, tableTop, left, y);
        rule(left + tableWidth, tableTop, left + tableWidth, y);
        if (headerBottom > tableTop)
            rule(left, headerBottom, left + tableWidth, headerBottom);
    }
    return true;
}

} // namespace host::report
