// Totals that a join repeats: a sum, an average or a "count all" of a field whose table
// is joined one to many (its side of the join is its whole key, or holds no value twice
// where it has no key; the other side is not) takes each of that table's rows once for
// every row it meets on the other side. Found when a query runs, and said with the
// counts: "Sum of Total counts each INVOICE.DB row once for each of its INVLINE.DB rows:
// 2,240 INVLINE.DB rows for 412 INVOICE.DB rows". "calc sum per INVOICE.DB" counts each
// once.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/qbe/qbe_error.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::qbe {

/// The warnings of the query `text` (one for each total a join repeats); none when no
/// total is repeated. False with `error` when the text is refused or a count fails.
bool repeatedTotals(data::Session& session, std::string_view text, data::WorkProgress& progress,
    std::vector<std::string>& warnings, QueryError& error);

} // namespace host::qbe
