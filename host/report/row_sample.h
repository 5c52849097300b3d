// The rows a report measures its columns on: every row of a small table, else the first
// pages' rows and blocks spread evenly down to the last row, so that opening a report
// reads a bounded number of rows however large the table.
#pragma once

#include "host/data/cursor/tcursor.h"

#include <string>
#include <vector>

namespace host::report {

/// The display texts of the sampled rows, in field order. False when a row can't be read.
bool sampleRows(data::TCursor& cursor, std::vector<std::vector<std::string>>& rows);

} // namespace host::report
