// The query report's layout, its frame's table and its colours.
#include "query/answer_report.h"

#include "query/names.h"

namespace query {

bool loadAnswerReport(host::report::Report& report, std::string_view table)
{
    if (!report.load(ReportLayout))
        return false;
    if (auto* frame = report.object("GTF")) {
        frame->setColor(host::report::colors::White);
        frame->setTableName(table);
    }
    if (auto* header = report.object("GTFHeader"))
        header->setColor(host::report::colors::Gray);
    return true;
}

} // namespace query
