// Rows read in batches: a batch costs one look for other processes' commits.
#include "host/report/table_rows.h"

#include <algorithm>

namespace host::report {

// Walks the table from its first record in batches, handing each row to `visit`. The row count is
// taken once at the start, and a stop asked for by `visit` still returns true.
bool forEachRow(
    data::TCursor& cursor, const std::function<bool(const std::vector<data::Value>&)>& visit)
{
    constexpr int64_t BatchRows = 256;
    const int64_t count = cursor.nRecords();
    if (count > 0 && !cursor.home())
        return false;
    std::vector<std::vector<data::Value>> rows;
    for (int64_t row = 0; row < count;) {
        if (row > 0 && !cursor.nextRecord())
            return false;
        if (!cursor.readRows(std::min(BatchRows, count - row), rows))
            return false;
        for (const auto& values : rows) {
            if (!visit(values))
                return true;
        }
        row += static_cast<int64_t>(rows.size());
        // An empty batch wouldn't advance `row`, so the loop would never end.
        if (rows.empty())
            break;
    }
    return true;
}

} // namespace host::report
