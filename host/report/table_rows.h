// Reading a whole table in table order, in batches, for the views that need every row
// (a chart's values, a grouped report).
#pragma once

#include "host/data/cursor/tcursor.h"

#include <functional>
#include <vector>

namespace host::report {

/// Calls `visit` with each row of the cursor's table in field order; stops when it
/// returns false. False when a row can't be read (the reason in the cursor's status()).
bool forEachRow(
    data::TCursor& cursor, const std::function<bool(const std::vector<data::Value>&)>& visit);

} // namespace host::report
