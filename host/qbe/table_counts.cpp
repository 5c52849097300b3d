// The assistant's counts: a one-field query read as the engine reads it, its table's
// rows kept by the query's conditions counted in one statement, on a workspace that
// attaches the table (or asks the engine that holds it).
#include "host/qbe/table_counts.h"

#include "host/data/sql/sql.h"
#include "host/data/table_reader.h"
#include "host/qbe/condition_words.h"
#include "host/qbe/images.h"
#include "host/qbe/parser.h"
#include "host/qbe/planner.h"
#include "host/qbe/sql_functions.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace host::qbe {

using data::Value;
using data::sql::quoteIdentifier;

namespace {

/// Samples a large table is estimated from: this many runs of SampleRun row numbers,
/// spread evenly over the table.
constexpr int64_t SampleRuns = 64;
constexpr int64_t SampleRun = 1024;

QueryError cancelledError()
{
    QueryError error;
    error.code = ErrorCode::Cancelled;
    return error;
}

QueryError workspaceError(std::string detail)
{
    QueryError error;
    error.code = ErrorCode::CannotOpenTable;
    error.detail = std::move(detail);
    return error;
}

QueryError workspaceError(const data::Status& cause)
{
    QueryError error = workspaceError(cause.text());
    error.cause = cause;
    return error;
}

/// An estimate said to two significant digits: 1,234,567 as 1,200,000.
int64_t roundEstimate(double value)
{
    if (value < 100)
        return std::llround(value);
    const double scale = std::pow(10.0, std::floor(std::log10(value)) - 1);
    return static_cast<int64_t>(std::llround(value / scale) * static_cast<int64_t>(scale));
}

/// The query the main form composes for one field and its filter, with every row kept.
std::string oneFieldQuery(std::string_view table, std::string_view field, std::string_view filter)
{
    return "Query\r\n\r\n" + std::string(table) + " | " + std::string(field) + " |\r\n | checkplus "
        + std::string(filter) + " |\r\n\r\nEndQuery";
}

/// The next text after every text that starts with `prefix` in byte order; empty when
/// there is none (a prefix of 0xFF bytes only).
std::string afterPrefix(std::string prefix)
{
    while (!prefix.empty()) {
        auto& last = reinterpret_cast<unsigned char&>(prefix.back());
        if (last < 0xFF) {
            ++last;
            return prefix;
        }
        prefix.pop_back();
    }
    return prefix;
}

/// "SELECT" the lowest and the highest row number, each its own subquery: the engine finds
/// each at one end of the table, where both in one aggregate would read every row.
std::string rowidSpan(const std::string& rows)
{
    return "SELECT (SELECT min(_rowid_) FROM " + rows + "), (SELECT max(_rowid_) FROM " + rows
        + ")";
}

} // namespace

std::string keptRowsWords(const KeptRows& rows)
{
    return "keeps " + std::string(rows.keptEstimated ? "about " : "") + groupedNumber(rows.kept)
        + " of " + (rows.totalEstimated ? "about " : "") + groupedNumber(rows.total) + " rows";
}

TableCounts::TableCounts(data::Session& session, int64_t exactBound)
    : m_session(session)
    , m_exactBound(exactBound)
{
}

TableCounts::~TableCounts() = default;

bool TableCounts::failed(data::WorkProgress& progress, const data::Status& cause, QueryError& error)
{
    if (progress.cancelled() || cause.is(data::StatusCode::Cancelled))
        error = cancelledError();
    else if (!error)
        error = workspaceError(cause);
    // A statement that failed may have left the reader in any state, so the next count
    // starts a new one.
    m_reader.reset();
    return false;
}

bool TableCounts::open(std::string_view table, data::WorkProgress& progress, QueryError& error)
{
    if (progress.cancelled()) {
        error = cancelledError();
        return false;
    }
    auto resolved = m_session.resolve(table);
    if (!resolved || !resolved->exists) {
        error = workspaceError("There is no table " + std::string(table) + ".");
        return false;
    }
    if (!m_reader)
        m_reader = std::make_unique<data::TableReader>(m_session);
    const data::TableRef source = resolved->table();
    const bool fresh = m_reader->table() != source;
    if (data::Status opened = m_reader->open(source); !opened.ok())
        return failed(progress, opened, error);
    if (fresh && m_reader->functions()) {
        if (data::Status registered = registerSqlFunctions(*m_reader->functions());
            !registered.ok())
            return failed(progress, registered, error);
    }
    m_reader->watch(progress);
    return true;
}

bool TableCounts::readCounts(const std::string& select, const std::vector<Value>& parameters,
    std::vector<int64_t>& counts, QueryError& error)
{
    bool read = false;
    const data::Status status
        = m_reader->forEachRow(select, parameters, [&](const std::vector<Value>& row) {
              for (std::size_t i = 0; i < counts.size() && i < row.size(); ++i)
                  counts[i] = row[i].integer();
              read = true;
              return false; // the first row is the counts
          });
    if (read)
        return true;
    error = status.ok() ? workspaceError("The table gave no counts.") : workspaceError(status);
    return false;
}

/// The stage of the one-field query over `rows`, as the reader's engine runs it.
static bool plannedStage(const Analysis& analysis, const data::sql::Dialect& dialect,
    const std::string& rows, data::AnswerWriter::Stage& stage, QueryError& error)
{
    if (planStage(analysis, 0, dialect, rows, true, stage, error))
        return true;
    if (error.code == ErrorCode::NotHere)
        error = workspaceError("The working database can't count this condition as Velta would.");

    return false;
}

bool TableCounts::countKept(std::string_view table, std::string_view field, std::string_view filter,
    data::WorkProgress& progress, const std::function<void(const KeptRows&)>& report,
    QueryError& error)
{
    error = QueryError {};
    const std::string text = oneFieldQuery(table, field, filter);
    QueryText query;
    Analysis analysis;
    if (!parseQueryText(text, query, error) || !analyseQuery(query, m_session, analysis, error))
        return false;
    if (!open(table, progress, error))
        return false;
    const auto finish = [&](bool counted) {
        m_reader->unwatch();
        return counted || failed(progress, data::Status(), error);
    };
    const std::string& tableRows = m_reader->rows();
    const data::sql::Dialect& dialect = m_reader->dialect();

    std::vector<int64_t> total(1);
    // The total of a file that has not changed since it was counted is that count.
    const std::filesystem::path file = m_reader->table().path();
    std::error_code modifiedError, sizeError;
    const auto modified = std::filesystem::last_write_time(file, modifiedError);
    const auto size = std::filesystem::file_size(file, sizeError);
    const bool stated = !modifiedError && !sizeError;
    auto known = m_totals.find(file);
    const bool totalKnown = stated && known != m_totals.end() && known->second.modified == modified
        && known->second.size == size;
    // A small table is counted exactly.
    std::vector<int64_t> span(3);
    if (!totalKnown
        && !readCounts(rowidSpan(tableRows) + ", (SELECT count(*) FROM (SELECT 1 FROM " + tableRows
                + " LIMIT " + std::to_string(m_exactBound + 1) + ") AS bounded)",
            {}, span, error))
        return finish(false);
    const bool large = totalKnown ? known->second.rows > m_exactBound : span[2] > m_exactBound;
    if (!large) {
        data::AnswerWriter::Stage stage;
        std::vector<int64_t> kept(2);
        if (!plannedStage(analysis, dialect, tableRows, stage, error)
            || !readCounts("SELECT (SELECT count(*) FROM (" + stage.rows.select
                    + ") AS kept), (SELECT count(*) FROM " + tableRows + ")",
                stage.rows.parameters, kept, error))
            return finish(false);
        report(KeptRows {kept[0], kept[1], false, false});
        return finish(true);
    }

    if (totalKnown) {
        std::vector<int64_t> rowids(2);
        if (!readCounts(rowidSpan(tableRows), {}, rowids, error))
            return finish(false);
        span[0] = rowids[0];
        span[1] = rowids[1];
    }
    // Runs of row numbers spread over the table: each is one seek and a short read.
    const int64_t first = span[0];
    const int64_t width = span[1] - span[0] + 1;
    // Each run takes at most half of its share of the row numbers.
    const int64_t runLength = std::clamp<int64_t>(width / (SampleRuns * 2), 1, SampleRun);
    std::string runs;
    for (int64_t run = 0; run < SampleRuns; ++run) {
        const int64_t from = first + width / SampleRuns * run;
        runs += std::string(run > 0 ? " OR " : "") + "(_rowid_ >= " + std::to_string(from)
            + " AND _rowid_ < " + std::to_string(from + runLength) + ")";
    }
    const std::string sampled = "(SELECT * FROM " + tableRows + " WHERE " + runs + ") AS sampled";
    data::AnswerWriter::Stage stage;
    std::vector<int64_t> sample(2);
    if (!plannedStage(analysis, dialect, sampled, stage, error)
        || !readCounts("SELECT (SELECT count(*) FROM (" + stage.rows.select
                + ") AS kept), (SELECT count(*) FROM " + sampled + ")",
            stage.rows.parameters, sample, error))
        return finish(false);
    const double share
        = sample[1] > 0 ? static_cast<double>(sample[0]) / static_cast<double>(sample[1]) : 0.0;
    const double sampledWidth = static_cast<double>(std::min(width, SampleRuns * runLength));
    KeptRows rows;
    rows.keptEstimated = true;
    if (totalKnown) {
        rows.total = known->second.rows;
    } else {
        rows.total = roundEstimate(
            static_cast<double>(sample[1]) / sampledWidth * static_cast<double>(width));
        rows.totalEstimated = true;
    }
    rows.kept = roundEstimate(share * static_cast<double>(rows.total));
    report(rows);
    if (totalKnown)
        return finish(true);
    // Then the table's own count, which a later count of the same table takes as it is.
    if (!readCounts("SELECT count(*) FROM " + tableRows, {}, total, error))
        return finish(false);
    if (stated)
        m_totals[file] = KnownTotal {modified, size, total[0]};
    rows.total = total[0];
    rows.totalEstimated = false;
    rows.kept = roundEstimate(share * static_cast<double>(rows.total));
    report(rows);
    return finish(true);
}

bool TableCounts::valuesStartingWith(std::string_view table, std::string_view field,
    std::string_view prefix, std::size_t limit, data::WorkProgress& progress,
    std::vector<std::string>& values, QueryError& error)
{
    values.clear();
    error = QueryError {};
    if (!open(table, progress, error))
        return false;
    const auto& schema = m_reader->schema();
    auto index = schema.indexOf(field);
    if (!index) {
        m_reader->unwatch();
        error
            = workspaceError(std::string(table) + " has no field \"" + std::string(field) + "\".");
        return false;
    }
    const std::string column = quoteIdentifier(schema.fields[*index].name);
    const std::string end = afterPrefix(std::string(prefix));
    const data::sql::Dialect& dialect = m_reader->dialect();
    // An empty text binds as blank: no prefix is a range of its own.
    std::vector<Value> parameters;
    std::string range = column + " IS NOT NULL";
    if (!prefix.empty()) {
        parameters.emplace_back(std::string(prefix));
        range = column + " >= " + dialect.parameter(static_cast<int>(parameters.size()));
    }
    if (!end.empty()) {
        parameters.emplace_back(end);
        range += " AND " + column + " < " + dialect.parameter(static_cast<int>(parameters.size()));
    }
    // At most SuggestionRows rows of the range, read from the field's index where it
    // has one; the most frequent values first.
    const std::string select = "SELECT " + column + ", count(*) FROM (SELECT " + column + " FROM "
        + m_reader->rows() + " WHERE " + range + " AND " + column + " <> '' LIMIT "
        + std::to_string(SuggestionRows) + ") AS typed GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT "
        + std::to_string(limit);
    const data::Status read
        = m_reader->forEachRow(select, parameters, [&](const std::vector<Value>& row) {
              values.push_back(row[0].display());
              return true;
          });
    m_reader->unwatch();
    return read.ok() || failed(progress, read, error);
}

} // namespace host::qbe
