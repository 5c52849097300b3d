// The SQL functions the planned statements call: velta_fold(text), the text in lower
// case for case-blind patterns, velta_soundex(text), its sound code, and
// velta_round15(number), a calculated number to 15 significant digits, and the
// aggregates velta_sum and velta_avg, which add without rounding errors piling up.
#pragma once

#include "host/data/sql/sql.h"

namespace host::qbe {

bool registerSqlFunctions(data::sql::Connection& connection);

} // namespace host::qbe
