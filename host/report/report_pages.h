// The pages of a report's table frame: how many rows fit a page, how many pages the
// table gives, and the rows of one page, read through a cursor when the page is shown
// so that a table of any size opens at once. The desktop preview and the PDF export
// lay out the same pages.
#pragma once

#include "host/data/field.h"
#include "host/data/tcursor.h"
#include "host/data/value.h"
#include "host/report/report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::report {

struct ReportColumn {
    data::FieldDef field;
    int widthChars = 0; // room the column wants: its header or its widest value
};

class ReportPages {
public:
    /// The pages of `frame` (the report's first table frame when null).
    explicit ReportPages(const Report& report, const ReportObject* frame = nullptr);

    /// Opens the frame's table. False when the report has no frame or the table can't be
    /// opened (reason in lastError()).
    [[nodiscard]] bool open();
    const ReportObject* frame() const { return m_frame; }
    /// Every field of the table, in field order.
    const std::vector<ReportColumn>& columns() const { return m_columns; }

    int64_t rowCount();
    /// Rows below the labels and the header band on one page (at least one).
    int rowsPerPage() const;
    /// Pages the rows need; an empty table still has one page (its header).
    int64_t pageCount();
    /// The rows of page `page` (from 0), each in field order. False when the page is
    /// past the last or a row can't be read.
    [[nodiscard]] bool rows(int64_t page, std::vector<std::vector<data::Value>>& rows);

    const std::string& lastError() const { return m_error; }

private:
    const Report& m_report;
    const ReportObject* m_frame;
    data::TCursor m_cursor;
    std::vector<ReportColumn> m_columns;
    std::string m_error;
};

} // namespace host::report
