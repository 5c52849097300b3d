// Rows per page from the layout's heights, and the rows of one page through a cursor.
#include "report_pages.h"

#include "host/base/text.h"

#include <algorithm>

namespace host::report {

namespace {

int widthOf(const data::FieldDef& field)
{
    const int header = static_cast<int>(utf8Length(field.name));
    int values = 12;
    switch (field.type) {
    case data::FieldType::Alpha:
        values = std::min(field.width, 40);
        break;
    case data::FieldType::Short:
        values = 6;
        break;
    case data::FieldType::Date:
    case data::FieldType::Time:
        values = 10;
        break;
    case data::FieldType::Timestamp:
        values = 19;
        break;
    case data::FieldType::Logical:
        values = 5;
        break;
    case data::FieldType::Memo:
    case data::FieldType::FormattedMemo:
    case data::FieldType::Binary:
        values = 40;
        break;
    default:
        break;
    }
    return std::max(header, values);
}

} // namespace

ReportPages::ReportPages(const Report& report, const ReportObject* frame)
    : m_report(report)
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
    if (!m_cursor.open(m_frame->tableName())) {
        m_error = "the table " + m_frame->tableName() + " can't be opened: " + m_cursor.lastError();
        return false;
    }
    m_columns.clear();
    for (const auto& field : m_cursor.schema().fields)
        m_columns.push_back(ReportColumn {field, widthOf(field)});
    return true;
}

int64_t ReportPages::rowCount()
{
    return m_cursor.isOpen() ? m_cursor.nRecords() : 0;
}

int ReportPages::rowsPerPage() const
{
    const PageSetup& page = m_report.page();
    int room = page.height - 2 * page.margin;
    for (const auto& object : m_report.objects()) {
        if (object.kind() == ObjectKind::Label)
            room -= object.height();
    }
    if (m_frame) {
        if (const ReportObject* header = m_report.headerOf(*m_frame))
            room -= header->height();
    }
    const int rowHeight = m_frame ? std::max(1, m_frame->height()) : 1;
    return std::max(1, room / rowHeight);
}

int64_t ReportPages::pageCount()
{
    const int64_t count = rowCount();
    const int64_t perPage = rowsPerPage();
    return std::max<int64_t>(1, (count + perPage - 1) / perPage);
}

bool ReportPages::rows(int64_t page, std::vector<std::vector<data::Value>>& out)
{
    out.clear();
    const int64_t count = rowCount();
    const int64_t first = page * rowsPerPage() + 1;
    if (page < 0 || (page > 0 && first > count)) {
        m_error = "there is no page " + std::to_string(page + 1);
        return false;
    }
    if (count == 0)
        return true;
    if (!m_cursor.moveToRecord(first)) {
        m_error = m_cursor.lastError();
        return false;
    }
    const int64_t last = std::min(count, first + rowsPerPage() - 1);
    for (int64_t row = first; row <= last; ++row) {
        if (row > first && !m_cursor.nextRecord()) {
            m_error = m_cursor.lastError();
            return false;
        }
        std::vector<data::Value> values;
        if (!m_cursor.copyToArray(values)) {
            m_error = m_cursor.lastError();
            return false;
        }
        out.push_back(std::move(values));
    }
    return true;
}

} // namespace host::report
