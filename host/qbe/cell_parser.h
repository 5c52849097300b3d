// Parses the text of one cell under a field: an optional check mark (with "as NAME"),
// bare example elements and conditions, the comma between them meaning "and".
#pragma once

#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"
#include "host/qbe/text_scan.h"

namespace host::qbe {

/// Parses the cell whose text is `span` of `line`. False, with `error` set, when it
/// does not parse.
bool parseCell(const scan::Line& line, scan::Span span, Cell& cell, QueryError& error);

/// True for a character that may follow the underscore of an example element.
bool isElementChar(char c);

} // namespace host::qbe
