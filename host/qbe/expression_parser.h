// Parses the expression of a "calc": example elements, numbers and quoted texts joined
// by + - * / with the usual precedence, unary minus and parentheses.
#pragma once

#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"
#include "host/qbe/text_scan.h"

#include <cstddef>

namespace host::qbe {

/// Most nodes (operands and operators) one expression may have, and how deep its
/// parentheses and signs may nest: enough for any calculation a person types, and
/// within what one SQL statement takes.
inline constexpr std::size_t MaxExpressionNodes = 200;
inline constexpr int MaxExpressionNesting = 12;

/// Parses the expression at the start of `span` of `line`, which ends at the end of the
/// span, before a comparison (<, >, =) or before the word "as". `consumed` is the length read. An
/// empty expression is no error (`expression` stays empty). False, with `error` set, when it does
/// not parse.
bool parseExpression(const scan::Line& line, scan::Span span, Expression& expression,
    std::size_t& consumed, QueryError& error);

} // namespace host::qbe
