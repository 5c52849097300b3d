// The SQL functions the planned statements call: velta_fold(text), the text in lower
// case for case-blind patterns, velta_soundex(text), its sound code, and
// velta_round15(number), a calculated number to 15 significant digits, and the
// aggregates velta_sum and velta_avg, which add without rounding errors piling up.
#pragma once

#include "host/data/sql/functions.h"

namespace host::qbe {

data::Status registerSqlFunctions(data::sql::FunctionHost& engine);

} // namespace host::qbe
