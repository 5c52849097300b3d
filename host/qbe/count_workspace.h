// Counts over the tables of an analysed query (why no rows, totals that a join repeats):
// the tables read where they live through a table reader, counts and column values read
// there, stopped at once when the work they run in is cancelled.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/data/sql/dialect.h"
#include "host/data/table_reader.h"
#include "host/data/values/value.h"
#include "host/qbe/images.h"
#include "host/qbe/qbe_error.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host::qbe {

/// Where each example element is defined in the rows of the query's first alternative,
/// by the element's name in upper case: (image, field) pairs in text order.
using ElementPlaces = std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>>;
ElementPlaces elementPlaces(const Analysis& analysis);

class CountWorkspace {
public:
    CountWorkspace(data::Session& session, const Analysis& analysis, data::WorkProgress& progress);
    ~CountWorkspace();
    CountWorkspace(const CountWorkspace&) = delete;
    CountWorkspace& operator=(const CountWorkspace&) = delete;

    /// Makes the tables readable. False with `error` when they can't all be read in one
    /// place (held by engines that can't read each other's tables).

    bool open(QueryError& error);
    /// The SQL name of each table's rows, in image order; fewer than the images when the
    /// later ones are past what one engine reads at once.
    const std::vector<std::string>& rows() const { return m_reader.allRows(); }
    /// True when every image's rows are there.
    bool hasEveryTable() const { return rows().size() == m_analysis.images.size(); }
    const data::sql::Dialect& dialect() const { return m_reader.dialect(); }

    /// Runs `select` and reads the integers of its first row into `counts`.
    bool count(const std::string& select, const std::vector<data::Value>& parameters,
        std::vector<int64_t>& counts, QueryError& error);
    /// The same for one count.
    bool count(const std::string& select, const std::vector<data::Value>& parameters, int64_t& rows,
        QueryError& error);
    /// The same for a text written through the dialect, rendered with its values.
    bool count(const data::sql::Text& select, const std::vector<data::Value>& values, int64_t& rows,
        QueryError& error);
    /// The first column of every row of `select`.
    bool read(const std::string& select, const std::vector<data::Value>& parameters,
        std::vector<std::string>& values, QueryError& error);

private:
    bool fail(const data::Status& cause, QueryError& error);

    const Analysis& m_analysis;
    data::WorkProgress& m_progress;
    data::TableReader m_reader;
};

} // namespace host::qbe
