// A field's filter as a reader of an answer needs it: whether it parses, whether it is
// a summary (which drill-down takes away), and what it asks for, in plain words. The
// About block of a report and the XLSX sheet "About" show these words beside the
// filter as typed; this is the one place that words them.
#pragma once

#include "host/qbe/syntax.h"

#include <string>
#include <string_view>

namespace host::qbe {

struct FilterMeaning {
    bool parsed = false; // false: `words` holds the parser's message
    Summary summary = Summary::None; // "calc count", "calc sum", ...
    bool calculation = false; // "calc" of an expression without a summary
    std::string words; // "Name starts with \"A\" (any case)"; empty for an empty filter
};

/// What the filter typed beside `field` means.
FilterMeaning readFilter(std::string_view field, std::string_view filter);

/// "count", "sum", "average", "min", "max" ("" for none).
std::string_view summaryName(Summary summary);

} // namespace host::qbe
