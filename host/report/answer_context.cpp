// The time an answer is stamped with, and the role a filter gives its field.
#include "host/report/answer_context.h"

#include "host/qbe/cell_parser.h"

#include <ctime>

namespace host::report {

std::string timeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

FieldRole roleOf(const AnswerField& field)
{
    const host::qbe::scan::Line line {1, field.filter};
    host::qbe::Cell cell;
    host::qbe::QueryError error;
    if (!host::qbe::parseCell(line, {field.filter, 0}, cell, error) || !cell.calc)
        return FieldRole::Group;
    return cell.calc->summary == host::qbe::Summary::None ? FieldRole::Calculation
                                                          : FieldRole::Summary;
}

} // namespace host::report
