// The SQL functions the planned statements call: velta_fold(text), the text in lower
// case for case-blind patterns, and velta_soundex(text), its sound code.
#pragma once

#include "host/data/sql.h"

namespace host::qbe {

bool registerSqlFunctions(data::sql::Connection& connection);

} // namespace host::qbe
