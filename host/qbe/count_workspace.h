// A workspace for counts over the tables of an analysed query (why no rows, totals that
// a join repeats): the tables attached to a connection of its own (or the working
// database's server asked), counts and column values read there, stopped at once when
// the work it runs in is cancelled.
#pragma once

#include "host/data/long_work.h"
#include "host/data/query_storage.h"
#include "host/data/session.h"
#include "host/data/values/value.h"
#include "host/qbe/images.h"
#include "host/qbe/qbe_error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::qbe {

class CountWorkspace {
public:
    CountWorkspace(data::Session& session, const Analysis& analysis, data::WorkProgress& progress);
    ~CountWorkspace();
    CountWorkspace(const CountWorkspace&) = delete;
    CountWorkspace& operator=(const CountWorkspace&) = delete;

    /// Makes the tables readable. False with `error` when they can't all be read in one
    /// place (some on a server, some not).
    bool open(QueryError& error);
    /// The SQL name of each table's rows, in image order; fewer than the images when the
    /// later ones are past what one connection attaches.
    const std::vector<std::string>& rows() const { return m_rows; }
    /// True when every image's rows are there.
    bool hasEveryTable() const { return m_rows.size() == m_analysis.images.size(); }

    /// Runs `select` (its parameters bound in text order, see bindInTextOrder) and reads
    /// the integers of its first row into `counts`.
    bool count(const std::string& select, const std::vector<data::Value>& parameters,
        std::vector<int64_t>& counts, QueryError& error);
    /// The same for one count.
    bool count(const std::string& select, const std::vector<data::Value>& parameters, int64_t& rows,
        QueryError& error);
    /// The first column of every row of `select`.
    bool read(const std::string& select, const std::vector<data::Value>& parameters,
        std::vector<std::string>& values, QueryError& error);

private:
    /// Reads every row of `select` (its columns `columns` wide) as texts.
    bool readRows(const std::string& select, const std::vector<data::Value>& parameters,
        std::size_t columns, std::vector<std::vector<std::string>>& rows, QueryError& error);
    bool fail(QueryError& error);

    data::Session& m_session;
    const Analysis& m_analysis;
    data::WorkProgress& m_progress;
    data::AnswerWriter m_writer;
    bool m_onServer = false;
    std::vector<std::string> m_rows;
    int m_copies = 0;
};

} // namespace host::qbe
