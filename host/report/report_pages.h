// The pages of a report's table frame: the column layout, the sheet it needs (turned
// when the columns want it), how many rows fit a page, and what each page shows. Rows
// are read through a cursor when their page is asked for, so that a table of any size
// opens at once. The preview, the printer and the PDF file show the same pages.
//
// Pages run across before they run down: when the columns need more than one page's
// width, the pages across of one run of rows follow each other, each starting with the
// repeated column (the table's first key field, or its first field).
//
// A row is as tall as its tallest wrapped cell when the whole table was measured (a
// table of up to a few thousand rows); on a larger one every row takes the lines of the
// sample's tallest, so that any page is found without reading the rows before it.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/report/column_layout.h"
#include "host/report/page_content.h"
#include "host/report/report.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host::report {

class ReportPages {
public:
    /// The pages of `frame` (the report's first table frame when null), measured with
    /// `measure`; both must outlive the pages.
    ReportPages(
        const Report& report, const TextMeasure& measure, const ReportObject* frame = nullptr);

    /// Opens the frame's table and lays its columns out on a sample of its rows. False
    /// when the report has no frame or the table can't be read (reason in lastError()).
    [[nodiscard]] bool open();
    const ReportObject* frame() const { return m_frame; }
    /// Every field of the table, in field order.
    const std::vector<data::FieldDef>& fields() const { return m_fields; }
    const ColumnLayout& columns() const { return m_columns; }
    /// The layout's page, turned when the columns need it.
    PageSetup sheet() const;

    int64_t rowCount();
    /// Rows below the labels and the header band on one page when each row takes the
    /// tallest row's lines (at least one).
    int rowsPerPage() const;
    /// The rows on page `page` (from 0): the first (from 1) and how many.
    std::pair<int64_t, int64_t> rowsOn(int64_t page);
    /// Pages side by side that one run of rows takes.
    int pagesAcross() const { return static_cast<int>(m_columns.bands.size()); }
    /// Pages the rows need; an empty table still has its header page(s).
    int64_t pageCount();
    /// The rows that page `page` (from 0) shows, each in field order. False when the page
    /// is past the last or a row can't be read.
    [[nodiscard]] bool rows(int64_t page, std::vector<std::vector<data::Value>>& rows);
    /// What page `page` shows. False as for rows().
    [[nodiscard]] bool content(int64_t page, PageContent& content);

    const std::string& lastError() const { return m_error; }

private:
    int bandHeight() const;
    int rowHeight(int lines) const;
    int roomForRows() const;
    /// True while the rows' own heights hold: the whole table was measured and has as
    /// many rows still.
    bool rowsMeasured();

    const Report& m_report;
    const TextMeasure& m_measure;
    const ReportObject* m_frame;
    const ReportObject* m_header = nullptr;
    data::TCursor m_cursor;
    std::vector<data::FieldDef> m_fields;
    ColumnLayout m_columns;
    std::vector<int> m_rowLines; // each row's lines, when the whole table was measured
    std::vector<int64_t> m_pageStarts; // then the first row of each page down
    std::string m_error;
};

} // namespace host::report
