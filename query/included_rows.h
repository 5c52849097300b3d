// The included-fields table as a list of selection rows: reading it, appending to it as
// the include buttons do, and sorting the rows of a saved selection into those that the
// query can still take and those it can't.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"
#include "query/selection_file.h"

#include <optional>
#include <string>
#include <vector>

namespace query {

/// The rows of the included-fields table in their order; nullopt when it does not open.
std::optional<std::vector<SelectionRow>> readIncludedRows(host::data::Session& session);

/// Appends an included row after the last one of `cursor` (on the included-fields table,
/// in edit mode) and posts it. False when the row could not be written.
bool appendIncludedRow(host::data::TCursor& cursor, const std::string& table,
    const std::string& field, const std::string& filter = {});

/// A row of a selection that the query can't take, and why.
struct LeftOutRow {
    std::string name; ///< "TABLE:FIELD"
    std::string reason; ///< "no longer catalogued or no longer in its table", ...

    bool operator==(const LeftOutRow&) const = default;
};

/// The rows of `rows` that the query can take as they stand: a table that is catalogued
/// and a table in the working directory, a field it has and that the query can carry, a
/// filter the included-fields table holds. The others are left out, each in `leftOut`
/// with its reason.
std::vector<SelectionRow> availableRows(host::data::Session& session,
    const std::vector<SelectionRow>& rows, std::vector<LeftOutRow>& leftOut);

/// The rows left out, grouped by reason in the order each reason first comes: "left out,
/// REASON: A.DB:F, B.DB:G; left out, REASON: C.DB:H".
std::string leftOutText(const std::vector<LeftOutRow>& leftOut);

} // namespace query
