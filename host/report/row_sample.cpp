// Which rows the sample reads, and reading them.
#include "host/report/row_sample.h"

#include <algorithm>
#include <cstdint>

namespace host::report {

namespace {

/// Tables up to this many rows are measured whole.
constexpr int64_t WholeTable = 5000;
/// On larger ones: the first pages' rows, and blocks of rows spread down to the last
/// (where a sorted answer keeps its widest numbers). Few enough that opening a report
/// on a million rows costs next to nothing beyond the first page.
constexpr int64_t FirstRows = 256;
constexpr int64_t SpreadBlocks = 16;
constexpr int64_t BlockRows = 8;

bool readRun(data::TCursor& cursor, int64_t first, int64_t count,
    std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::vector<data::Value>> read;
    if (!cursor.moveToRecord(first) || !cursor.readRows(count, read)
        || static_cast<int64_t>(read.size()) < count)
        return false;
    for (const auto& values : read) {
        std::vector<std::string> texts;
        texts.reserve(values.size());
        for (const auto& value : values)
            texts.push_back(value.display());
        rows.push_back(std::move(texts));
    }
    return true;
}

} // namespace

bool sampleRows(data::TCursor& cursor, std::vector<std::vector<std::string>>& rows)
{
    rows.clear();
    const int64_t count = cursor.nRecords();
    if (count == 0)
        return true;
    if (count <= WholeTable)
        return readRun(cursor, 1, count, rows);
    if (!readRun(cursor, 1, FirstRows, rows))
        return false;
    // Blocks end evenly spaced after the first rows, the last one at the last row.
    const int64_t rest = count - FirstRows;
    for (int64_t block = 1; block <= SpreadBlocks; ++block) {
        const int64_t last = FirstRows + rest * block / SpreadBlocks;
        const int64_t first = std::max(FirstRows + 1, last - BlockRows + 1);
        if (!readRun(cursor, first, last - first + 1, rows))
            return false;
    }
    return true;
}

} // namespace host::report
