// Counts the condition assistant shows while a filter is typed: the rows of a table that
// a filter under one of its fields keeps (exactly up to a bound of rows, estimated from
// evenly spread samples past it), and the values of a text field that begin with what is
// typed, the most frequent first. The counts run on a workspace connection of their own,
// so that a thread of the caller's may run them while the user types, and stop at once
// when the work they run in is cancelled.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/data/values/value.h"
#include "host/qbe/qbe_error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {
class TableReader;
}

namespace host::qbe {

/// How many rows of a table a filter keeps.
struct KeptRows {
    int64_t kept = 0;
    int64_t total = 0;
    bool keptEstimated = false; // from samples of the rows
    bool totalEstimated = false; // from the spread of the rows' numbers
};

/// "keeps 1,234 of 3,503 rows"; estimates are marked "about".
std::string keptRowsWords(const KeptRows& rows);

class TableCounts {
public:
    /// Tables of at most this many rows are counted exactly.
    static constexpr int64_t ExactBound = 1'000'000;

    /// Counts on `session`; tables of more than `exactBound` rows are estimated.
    explicit TableCounts(data::Session& session, int64_t exactBound = ExactBound);
    ~TableCounts();
    TableCounts(const TableCounts&) = delete;
    TableCounts& operator=(const TableCounts&) = delete;

    /// Counts the rows of `table` (a table path) whose `field` meets `filter`, as the
    /// engine reads the filter. `report` receives the count; on a large table first an
    /// estimate of both figures, then the estimate with the table's exact row count.
    /// False with `error` (ErrorCode::Cancelled when `progress` was cancelled).
    bool countKept(std::string_view table, std::string_view field, std::string_view filter,
        data::WorkProgress& progress, const std::function<void(const KeptRows&)>& report,
        QueryError& error);

    /// At most `limit` distinct values of the text field that begin with `prefix` (as
    /// typed, case and all), the most frequent first, from at most SuggestionRows rows
    /// (read in the field's order where an index gives it).
    bool valuesStartingWith(std::string_view table, std::string_view field, std::string_view prefix,
        std::size_t limit, data::WorkProgress& progress, std::vector<std::string>& values,
        QueryError& error);
    static constexpr int64_t SuggestionRows = 200'000;

private:
    /// Opens the reader on `table` (it stays open for the next count of the same table)
    /// and lets `progress` stop it.
    bool open(std::string_view table, data::WorkProgress& progress, QueryError& error);
    /// Runs `select` and reads its first row's integers.
    bool readCounts(const std::string& select, const std::vector<data::Value>& parameters,
        std::vector<int64_t>& counts, QueryError& error);
    bool failed(data::WorkProgress& progress, const data::Status& cause, QueryError& error);

    data::Session& m_session;
    int64_t m_exactBound;
    std::unique_ptr<data::TableReader> m_reader;
    struct KnownTotal {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        int64_t rows = 0;
    };
    std::map<std::filesystem::path, KnownTotal> m_totals;
};

} // namespace host::qbe
