// The rules for the field and table names that the query forms can carry.
#include "host/base/field_names.h"

#include "host/base/text.h"

namespace host {

namespace {

/// What a header line of the query text can't carry of a name: "|", which ends its cell,
/// a line break, which ends the line, and blanks at either end, which it drops.
std::string headerFault(std::string_view name, const std::string& what)
{
    if (name.find('|') != std::string_view::npos)
        return what + " can't hold \"|\"";
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return what + " can't hold a line break";
    if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        return what + " can't start or end with a blank";
    return {};
}

} // namespace

std::string queryFieldNameFault(std::string_view name)
{
    if (utf8Length(name) > MaxQueryFieldNameLength)
        return "a field name can't have more than " + std::to_string(MaxQueryFieldNameLength)
            + " characters";
    return headerFault(name, "a field name");
}

std::string queryTableNameFault(std::string_view name)
{
    return headerFault(name, "a table name");
}

} // namespace host
