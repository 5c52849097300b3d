// The rule for the field names that the query forms can carry.
#include "host/base/field_names.h"

#include "host/base/text.h"

namespace host {

std::string queryFieldNameFault(std::string_view name)
{
    if (utf8Length(name) > MaxQueryFieldNameLength)
        return "a field name can't have more than " + std::to_string(MaxQueryFieldNameLength)
            + " characters";
    if (name.find('|') != std::string_view::npos)
        return "a field name can't hold \"|\"";
    if (name.find_first_of("\r\n") != std::string_view::npos)
        return "a field name can't hold a line break";
    if (!name.empty() && (name.front() == ' ' || name.back() == ' '))
        return "a field name can't start or end with a blank";
    return {};
}

} // namespace host
