// The answer fields that "calc" gives: the type of every node of an expression, the
// type a summary gives (count a long integer, sum of money money, average a number),
// the checks that each operand fits, and the default names ("Sum of Total").
#pragma once

#include "host/data/values/field.h"
#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"

#include <map>
#include <string>
#include <vector>

namespace host::qbe {

/// The field an example element stands for: that of its first defining occurrence, by
/// the element's name in upper case.
using ElementFields = std::map<std::string, data::FieldDef>;

/// The type of every node of `expression`, by node index. False, with `error` at the
/// operator, when an operand does not fit (text with "-", a date with "+", ...).
bool expressionTypes(const Expression& expression, const ElementFields& elements,
    std::vector<data::FieldDef>& types, QueryError& error);

/// The answer field of the calc in a cell under `field`: its type and name (the calc's
/// "as NAME", else `checkName`, else the default). False, with `error` at the calc, when
/// the summary does not fit its values ("calc sum needs a number field; Title is A40").
bool calcField(const Calc& calc, const data::FieldDef& field, const std::string& checkName,
    const ElementFields& elements, data::FieldDef& def, QueryError& error);

/// "count", "sum", ... as written after "calc".
std::string summaryWord(Summary summary);

} // namespace host::qbe
