// The sheet, the runs of rows that fit a page on every page across, and which rows
// each page shows.
#include "host/report/report_pages.h"

#include "host/report/row_sample.h"

#include <algorithm>
#include <limits>

namespace host::report {

// Splits a table's rows into numbered pages and reads the rows of the page asked for. open() has
// to succeed first: it lays the columns out on a sample, and the resulting bands give the heights
// that paging works from. When the sample held the whole table and the layout gives rows more than
// one line, pages come from a list built once out of the rows' own heights; otherwise a page is
// found by division with one fixed row height. pageCount() and spotOf() both ask rowsMeasured()
// which way holds, so they agree on the numbering that rows() uses.
ReportPages::ReportPages(
    const Report& report, const TextMeasure& measure, const ReportObject* frame)
    : m_report(report)
    , m_measure(measure)
    , m_frame(frame ? frame : report.frame())
    , m_cursor(report.session())
{
}

bool ReportPages::open(const TableOpener& openTable)
{
    if (!m_frame || m_frame->kind() != ObjectKind::TableFrame) {
        m_error = "the report has no table frame";
        return false;
    }
    m_header = m_report.headerOf(*m_frame);
    if (!(openTable ? openTable(m_cursor) : m_cursor.open(m_frame->tableName()))) {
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
    m_spots.clear();
    m_measuredRows = 0;
    // An empty table adds no spots here, so pageCount() falls back to its minimum of one page for
    // each band.
    if (m_columns.rowLines > 1 && static_cast<int64_t>(sample.size()) == m_cursor.nRecords()) {
        m_measuredRows = static_cast<int64_t>(sample.size());
        pageMeasuredRows();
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

int ReportPages::bandHeight(std::size_t band) const
{
    if (!m_header)
        return 0;
    // Before open() there are no bands, and the header counts as one line.
    const int lines = band < m_columns.bands.size() ? m_columns.bands[band].headerLines : 1;
    return m_header->height() + (lines - 1) * m_measure.lineHeight();
}

int ReportPages::rowHeight(int lines) const
{
    const int one = m_frame ? std::max(1, m_frame->height()) : 1;
    return one + (lines - 1) * m_measure.lineHeight();
}

int ReportPages::roomForRows(std::size_t band) const
{
    // Uses the sheet as turned, so a landscape layout has less height for rows.
    const PageSetup page = sheet();
    int room = page.height - 2 * page.margin - bandHeight(band);
    for (const auto& object : m_report.objects()) {
        if (object.kind() == ObjectKind::Label)
            room -= object.height();
    }
    return room;
}

int ReportPages::linesPerPage(std::size_t band) const
{
    const int beyondFirst = roomForRows(band) - rowHeight(1);
    // The first line costs a whole row height, the rest only a line height: with room 2500, a
    // first line of 300 and lines of 220, 1 + 2200 / 220 = 11. The result is at least 1, so the
    // division into slices can't divide by zero.
    return 1 + std::max(0, beyondFirst / std::max(1, m_measure.lineHeight()));
}

int ReportPages::fixedLines(std::size_t band) const
{
    return std::min(m_columns.bands[band].rowLines, MaxCellLines);
}

int ReportPages::linesOf(int64_t row, std::size_t band, bool measured) const
{
    if (!measured)
        return fixedLines(band);
    const std::size_t bands = m_columns.bands.size();
    // Rows count from 1 and their bands lie side by side: with two bands, row 3 in band 1 is at 2
    // * 2 + 1 = 5.
    return m_columns.sampleLines[static_cast<std::size_t>(row - 1) * bands + band];
}

// Fills each run greedily until the next row would overflow any one band, so that all pages across
// of a run show the same rows.
void ReportPages::pageMeasuredRows()
{
    const std::size_t bands = m_columns.bands.size();
    std::vector<int> room;
    for (std::size_t b = 0; b < bands; ++b)
        room.push_back(roomForRows(b));
    std::vector<int> used(bands);
    for (int64_t row = 1; row <= m_measuredRows;) {
        const int64_t first = row;
        std::fill(used.begin(), used.end(), 0);
        bool tooTall = false; // a row taller than a page, alone in its run
        while (row <= m_measuredRows) {
            bool fits = true;
            for (std::size_t b = 0; b < bands; ++b)
                fits = fits && used[b] + rowHeight(linesOf(row, b, true)) <= room[b];
            // The first row of a run is taken even when it doesn't fit; otherwise the run would
            // stay empty and the outer loop would never advance.
            if (!fits && row > first)
                break;
            for (std::size_t b = 0; b < bands; ++b)
                used[b] += rowHeight(linesOf(row, b, true));
            ++row;
            if (!fits) {
                tooTall = true;
                break;
            }
        }
        // Pages across, then the next part of a row too tall for one page.
        for (int slice = 0;; ++slice) {
            bool placed = false;
            for (std::size_t b = 0; b < bands; ++b) {
                const int perPage = linesPerPage(b);
                // Rounded up: 25 lines at 10 a page need (25 + 9) / 10 = 3 slices. Bands can
                // differ, so later slices list only the bands that still have lines left.
                const int slices = tooTall ? (linesOf(first, b, true) + perPage - 1) / perPage : 1;
                if (slice < slices) {
                    m_spots.push_back({first, row - first, b, slice});
                    placed = true;
                }
            }
            if (!placed)
                break;
        }
    }
}

bool ReportPages::rowsMeasured()
{
    // A changed row count makes the list stale, and paging goes back to the fixed height.
    return !m_spots.empty() && m_measuredRows == rowCount();
}

int ReportPages::rowsPerPage() const
{
    int rows = std::numeric_limits<int>::max();
    // The tightest band decides, so that a run of rows fits on every page across.
    for (std::size_t b = 0; b < m_columns.bands.size(); ++b)
        rows = std::min(rows, roomForRows(b) / rowHeight(fixedLines(b)));
    return std::max(1, rows);
}

int64_t ReportPages::pageCount()
{
    if (rowsMeasured())
        return static_cast<int64_t>(m_spots.size());
    const int64_t perPage = rowsPerPage();
    // 100 rows at 30 a page make (100 + 29) / 30 = 4 runs, which is 8 pages with two bands.
    return std::max<int64_t>(1, (rowCount() + perPage - 1) / perPage) * pagesAcross();
}

ReportPages::PageSpot ReportPages::spotOf(int64_t page)
{
    const int64_t count = rowCount();
    if (rowsMeasured()) {
        if (page < 0 || page >= static_cast<int64_t>(m_spots.size()))
            return {count + 1, 0, 0, 0};
        return m_spots[static_cast<std::size_t>(page)];
    }
    const int64_t across = std::max(1, pagesAcross());
    // The division comes first, dropping the page across: with two bands and 30 rows a page, page
    // 7 gives 7 / 2 * 30 + 1 = 91 and band 1. Of 100 rows the clamp then leaves 10.
    const int64_t first = page / across * rowsPerPage() + 1;
    return {first, std::clamp<int64_t>(count - first + 1, 0, rowsPerPage()),
        static_cast<std::size_t>(page % across), 0};
}

std::pair<int64_t, int64_t> ReportPages::rowsOn(int64_t page)
{
    const PageSpot spot = spotOf(page);
    return {spot.first, spot.count};
}

bool ReportPages::rows(int64_t page, std::vector<std::vector<data::Value>>& out)
{
    out.clear();
    if (page < 0 || page >= pageCount()) {
        m_error = "there is no page " + std::to_string(page + 1);
        return false;
    }
    const auto [first, count] = rowsOn(page);
    // The header page of an empty table is a success with no rows.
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

std::string ReportPages::cellText(std::size_t field, const data::Value& value) const
{
    const int decimals = field < m_columns.decimals.size() ? m_columns.decimals[field] : 0;
    return decimals > 0 && !value.isBlank() ? withDecimals(value.display(), decimals)
                                            : value.display();
}

} // namespace host::report
