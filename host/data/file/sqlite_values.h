// Values converted between Value and SQLite's own: a column or argument read, a
// function's result set. Inside the SQLite connection only.
#pragma once

#include "host/data/values/value.h"

#include <sqlite3.h>

namespace host::data::sql {

Value valueOf(sqlite3_value* value);
void setResult(sqlite3_context* context, const Value& value);

} // namespace host::data::sql
