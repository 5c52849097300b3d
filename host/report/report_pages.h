// The pages of a report's table frame: the column layout, the sheet it needs (turned
// when the columns want it), how many rows fit a page, and what each page shows. Rows
// are read through a cursor when their page is asked for, so that a table of any size
// opens at once. The preview, the printer and the PDF file show the same pages.
//
// Pages run across before they run down: when the columns need more than one page's
// width, the pages across of one run of rows follow each other, each starting with the
// repeated column (the table's first key field, or its first field).
//
// A row is as tall as its tallest wrapped cell on that page across when the whole table
// was measured (a table of up to a few thousand rows), and a row taller than a page
// continues on the next. On a larger one every row takes the lines of the sample's
// tallest (at most MaxCellLines), so that any page is found without reading the rows
// before it, and a longer text is set smaller until it fits.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/report/column_layout.h"
#include "host/report/page_content.h"
#include "host/report/page_source.h"
#include "host/report/report.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host::report {

class ReportPages final : public PageSource {
public:
    /// The pages of `frame` (the report's first table frame when null), measured with
    /// `measure`; both must outlive the pages.
    ReportPages(
        const Report& report, const TextMeasure& measure, const ReportObject* frame = nullptr);

    /// Opens a cursor on the rows to show; false, with the reason in the cursor's
    /// lastError(), when they can't be read.
    using TableOpener = std::function<bool(data::TCursor&)>;
    /// Opens the frame's table (through `openTable` when given: the rows of an answer
    /// that another run may have replaced under its name since) and lays its columns out
    /// on a sample of its rows. False when the report has no frame or the table can't be
    /// read (reason in lastError()).
    [[nodiscard]] bool open(const TableOpener& openTable = {});
    const ReportObject* frame() const { return m_frame; }
    const Report& report() const { return m_report; }
    /// Every field of the table, in field order.
    const std::vector<data::FieldDef>& fields() const { return m_fields; }
    const ColumnLayout& columns() const { return m_columns; }
    /// The layout's page, turned when the columns need it.
    PageSetup sheet() const override;

    int64_t rowCount();
    /// Rows below the labels and the header band on one page when each row takes the
    /// lines of the sample's tallest (at least one), on every page across.
    int rowsPerPage() const;
    /// The rows on page `page` (from 0): the first (from 1) and how many. A page that
    /// continues a row taller than a page holds that row.
    std::pair<int64_t, int64_t> rowsOn(int64_t page);
    /// Pages side by side that one run of rows takes.
    int pagesAcross() const { return static_cast<int>(m_columns.bands.size()); }
    /// Pages the rows need; an empty table still has its header page(s).
    int64_t pageCount() override;
    /// The rows that page `page` (from 0) shows, each in field order. False when the page
    /// is past the last or a row can't be read.
    [[nodiscard]] bool rows(int64_t page, std::vector<std::vector<data::Value>>& rows);
    /// The row (from 1) shown at `y` twips down page `page`; -1 when no row is there.
    int64_t rowAt(int64_t page, int y);
    /// What page `page` shows. False as for rows().
    [[nodiscard]] bool content(int64_t page, PageContent& content) override;
    /// The text a cell of field `field` shows for `value`: its display text, a number with
    /// its column's decimals.
    std::string cellText(std::size_t field, const data::Value& value) const;

    const std::string& lastError() const override { return m_error; }

    // The parts of a page that other page makers (the grouped report) share.
    /// Starts page `page` of `pages` on `band`: the sheet, the labels and the header band.
    /// Returns where the rows start; `bottom` is where they must end. The labels at the
    /// foot go to `footer` when given, for the caller to add after the rows.
    int placeChrome(int64_t page, int64_t pages, std::size_t band, PageContent& out, int& bottom,
        std::vector<TextBlock>* footer = nullptr) const;
    /// The grid of `band` from `tableTop` to `y`, the rule under the header at
    /// `headerBottom` (none when negative).
    void placeGrid(std::size_t band, int tableTop, int headerBottom, int y, PageContent& out) const;
    /// Places a cell's text in `box` of `band`'s column `column`: `lines` lines of it from
    /// line `from` (a text that needs more than `lines` from the start is set smaller).
    void placeCell(const ColumnBand& band, std::size_t column, Box box, const std::string& text,
        bool header, int from, int lines, bool shrink, PageContent& out) const;
    /// The height of a row of `lines` lines.
    int rowHeight(int lines) const;
    const TextMeasure& measure() const { return m_measure; }
    const ReportObject* header() const { return m_header; }
    int bandHeight(std::size_t band) const;

private:
    /// Where a page stands: its run of rows, its page across, and which part of a row
    /// taller than a page it shows (0 for every other page).
    struct PageSpot {
        int64_t first = 1; // the run's first row (from 1)
        int64_t count = 0; // rows in the run
        std::size_t band = 0;
        int slice = 0;
    };
    PageSpot spotOf(int64_t page);
    int roomForRows(std::size_t band) const;
    /// Lines of one row that fit one page in `band`.
    int linesPerPage(std::size_t band) const;
    /// Lines every row takes in `band` while the rows' own heights are not known.
    int fixedLines(std::size_t band) const;
    /// The pages of the measured rows: runs that fit a page on every page across.
    void pageMeasuredRows();
    /// True while the rows' own heights hold: the whole table was measured and has as
    /// many rows still.
    bool rowsMeasured();
    /// Lines of row `row` (from 1) in `band`, as measured or as every row takes them.
    int linesOf(int64_t row, std::size_t band, bool measured) const;
    /// Places the rows of `spot` from `top` in `out`; returns the height they take.
    int placeRows(const PageSpot& spot, const std::vector<std::vector<data::Value>>& values,
        bool measured, int top, PageContent& out) const;

    const Report& m_report;
    const TextMeasure& m_measure;
    const ReportObject* m_frame;
    const ReportObject* m_header = nullptr;
    data::TCursor m_cursor;
    std::vector<data::FieldDef> m_fields;
    ColumnLayout m_columns;
    /// When the whole table was measured: each row's lines on each page across (row r's
    /// in band b at (r - 1) * bands + b), and the pages they make.
    std::vector<int> m_rowLines;
    int64_t m_measuredRows = 0;
    std::vector<PageSpot> m_spots;
    std::string m_error;
};

} // namespace host::report
