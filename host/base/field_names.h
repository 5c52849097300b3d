// The field and table names that the query forms can carry: each included field is stored in the
// included-fields table (40 characters) and written into the header line of a block
// of the query text, which splits at "|", ends at a line break and drops blanks at
// either end of a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

/// The longest field name that the included-fields table holds.
inline constexpr std::size_t MaxQueryFieldNameLength = 40;

/// Why the query forms can't carry a field of this name ("a field name can't hold
/// \"|\""); empty when they can.
std::string queryFieldNameFault(std::string_view name);
/// Why the query text can't carry a table of this name, whose path heads a block before
/// its first "|" ("a table name can't hold \"|\""); empty when it can.
std::string queryTableNameFault(std::string_view name);

} // namespace host
