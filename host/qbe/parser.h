// Parses a whole QBE text: QUERY, an optional ANSWER:, SORT: and FIELDORDER: line,
// table blocks (a header line and its rows), ENDQUERY. Lines end with CR LF or LF.
#pragma once

#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"

#include <string_view>

namespace host::qbe {

/// False, with `error` set to the first fault and its place, when the text does not parse.
bool parseQueryText(std::string_view text, QueryText& query, QueryError& error);

} // namespace host::qbe
