// The assistant's counts: a one-field query read as the engine reads it, its table's
// rows kept by the query's conditions counted in one statement, on a workspace that
// attaches the table (or asks the working database's server).
#include "host/qbe/table_counts.h"

#include "host/data/query_storage.h"
#include "host/data/sql/sql.h"
#include "host/qbe/condition_words.h"
#include "host/qbe/images.h"
#include "host/qbe/parser.h"
#include "host/qbe/planner.h"
#include "host/qbe/sql_functions.h"
#include "host/qbe/text_fold.h"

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

/// Where the workspace's own file goes (it is never kept).
constexpr std::string_view WorkspaceName = "__VLTCNT.DB";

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

} // namespace

std::string keptRowsWords(const KeptRows& rows)
{
    return "keeps " + std::string(rows.keptEstimated ? "about " : "") + groupedNumber(rows.kept)
        + " of " + (rows.totalEstimated ? "about " : "") + groupedNumber(rows.total) + " rows";
}

struct TableCounts::Source {
    std::filesystem::path file;
    std::string rows; // the SQL name of its rows on the workspace, or on the server
    bool onServer = false;
    data::TableSchema schema;
};

TableCounts::TableCounts(data::Session& session, int64_t exactBound)
    : m_session(session)
    , m_exactBound(exactBound)
{
}

TableCounts::~TableCounts() = default;

bool TableCounts::failed(data::WorkProgress& progress, QueryError& error)
{
    if (progress.cancelled())
        error = cancelledError();
    else if (!error && m_workspace)
        error = workspaceError(m_workspace->lastError().empty()
                ? m_workspace->connection().lastError()
                : m_workspace->lastError());
    // A statement stopped half-way leaves the workspace as it was; one that failed may
    // have left it in any state, so the next count starts a new one.
    m_workspace.reset();
    m_attached.clear();
    return false;
}

bool TableCounts::open(
    std::string_view table, data::WorkProgress& progress, Source& source, QueryError& error)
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
    source.file = resolved->full();
    std::string reason;
    auto schema = data::readTableSchema(m_session, source.file, reason);
    if (!schema) {
        error = workspaceError(reason);
        return false;
    }
    source.schema = std::move(*schema);
    if (!m_workspace) {
        m_workspace = std::make_unique<data::AnswerWriter>(m_session);
        if (!m_workspace->begin(m_session.aliases().priv / WorkspaceName)
            || !registerSqlFunctions(m_workspace->connection()))
            return failed(progress, error);
    }
    source.onServer = m_workspace->onServer(source.file);
    if (source.onServer) {
        auto rows = m_workspace->serverTable(source.file);
        if (!rows)
            return failed(progress, error);
        source.rows = *rows;
    } else {
        const std::string alias = "counted";
        if (m_attached != source.file) {
            if (!m_attached.empty() && !m_workspace->detach(alias))
                return failed(progress, error);
            m_attached.clear();
            auto rows = m_workspace->attach(source.file, alias);
            if (!rows)
                return failed(progress, error);
            m_attached = source.file;
        }
        source.rows = quoteIdentifier(alias) + ".\"data\"";
    }
    if (!m_workspace->watch(progress))
        return failed(progress, error);
    return true;
}

bool TableCounts::readCounts(const Source& source, const std::string& select,
    const std::vector<Value>& parameters, std::vector<int64_t>& counts, QueryError& error)
{
    auto& connection = m_workspace->connection();
    std::string local = select;
    if (source.onServer) {
        // The server counts; its one row comes back into a table of the workspace. Our
        // sound-alike codes are the one function of ours it can be given.
        if (select.find("velta_soundex(") != std::string::npos)
            (void)m_workspace->provideServerFunction(
                source.file, "velta_soundex", soundexServerFunction());
        auto dialect = m_workspace->serverDialect(source.file, select);
        if (!dialect) {
            error = workspaceError("The server can't count this condition as Velta would.");
            return false;
        }
        std::vector<std::string> columns;
        for (std::size_t i = 0; i < counts.size(); ++i)
            columns.push_back("n" + std::to_string(i + 1));
        const std::string name = "assist_counts";
        if (!connection.exec("DROP TABLE IF EXISTS \"temp\"." + quoteIdentifier(name))
            || !m_workspace->copyFromServer(source.file, *dialect, parameters, columns, name))
            return false;
        local = "SELECT * FROM \"temp\"." + quoteIdentifier(name);
    }
    auto statement = connection.prepare(local);
    if (!statement)
        return false;
    if (!source.onServer) {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            statement->bind(static_cast<int>(i + 1), parameters[i]);
    }
    if (statement->step() != data::sql::Statement::Step::Row)
        return false;
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = statement->column(static_cast<int>(i)).integer();
    return true;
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
    Source source;
    if (!open(table, progress, source, error))
        return false;
    const auto finish = [&](bool counted) {
        m_workspace->unwatch();
        return counted || failed(progress, error);
    };

    std::vector<int64_t> total(1);
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(source.file, ec);
    const auto size = std::filesystem::file_size(source.file, ec);
    auto known = m_totals.find(source.file);
    const bool totalKnown = known != m_totals.end() && known->second.modified == modified
        && known->second.size == size;
    // A table on a server, or a small one, is counted exactly.
    std::vector<int64_t> span(3);
    if (!source.onServer && !totalKnown
        && !readCounts(source,
            "SELECT min(_rowid_), max(_rowid_), (SELECT count(*) FROM (SELECT 1 FROM " + source.rows
                + " LIMIT " + std::to_string(m_exactBound + 1) + ")) FROM " + source.rows,
            {}, span, error))
        return finish(false);
    const bool large = !source.onServer
        && (totalKnown ? known->second.rows > m_exactBound : span[2] > m_exactBound);
    if (!large) {
        StagePlan stage;
        std::vector<int64_t> kept(2);
        if (!planStage(analysis, 0, source.rows, stage, error)
            || !readCounts(source,
                "SELECT (SELECT count(*) FROM (" + stage.select
                    + ") AS kept), (SELECT count(*) FROM " + source.rows + ")",
                stage.parameters, kept, error))
            return finish(false);
        report(KeptRows {kept[0], kept[1], false, false});
        return finish(true);
    }

    if (totalKnown) {
        std::vector<int64_t> rowids(2);
        if (!readCounts(
                source, "SELECT min(_rowid_), max(_rowid_) FROM " + source.rows, {}, rowids, error))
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
    const std::string sampled = "(SELECT * FROM " + source.rows + " WHERE " + runs + ") AS sampled";
    StagePlan stage;
    std::vector<int64_t> sample(2);
    if (!planStage(analysis, 0, sampled, stage, error)
        || !readCounts(source,
            "SELECT (SELECT count(*) FROM (" + stage.select + ") AS kept), (SELECT count(*) FROM "
                + sampled + ")",
            stage.parameters, sample, error))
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
    if (!readCounts(source, "SELECT count(*) FROM " + source.rows, {}, total, error))
        return finish(false);
    m_totals[source.file] = KnownTotal {modified, size, total[0]};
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
    Source source;
    if (!open(table, progress, source, error))
        return false;
    auto index = source.schema.indexOf(field);
    if (!index) {
        m_workspace->unwatch();
        error
            = workspaceError(std::string(table) + " has no field \"" + std::string(field) + "\".");
        return false;
    }
    const std::string column = quoteIdentifier(source.schema.fields[*index].name);
    const std::string end = afterPrefix(std::string(prefix));
    // An empty text binds as blank: no prefix is a range of its own.
    std::vector<Value> parameters;
    std::string range = column + " IS NOT NULL";
    if (!prefix.empty()) {
        range = column + " >= ?1";
        parameters.emplace_back(std::string(prefix));
    }
    if (!end.empty()) {
        range += " AND " + column + " < ?2";
        parameters.emplace_back(end);
    }
    // At most SuggestionRows rows of the range, read from the field's index where it
    // has one; the most frequent values first.
    const std::string select = "SELECT " + column + ", count(*) FROM (SELECT " + column + " FROM "
        + source.rows + " WHERE " + range + " AND " + column + " <> '' LIMIT "
        + std::to_string(SuggestionRows) + ") AS typed GROUP BY 1 ORDER BY 2 DESC, 1 LIMIT "
        + std::to_string(limit);
    std::string local = select;
    auto& connection = m_workspace->connection();
    if (source.onServer) {
        auto dialect = m_workspace->serverDialect(source.file, select);
        const std::string name = "assist_values";
        if (!dialect || !connection.exec("DROP TABLE IF EXISTS \"temp\"." + quoteIdentifier(name))
            || !m_workspace->copyFromServer(
                source.file, *dialect, parameters, {"value", "n"}, name)) {
            m_workspace->unwatch();
            return failed(progress, error);
        }
        local = "SELECT * FROM \"temp\"." + quoteIdentifier(name);
        parameters.clear();
    }
    auto statement = connection.prepare(local);
    bool read = statement != nullptr;
    if (read) {
        for (std::size_t i = 0; i < parameters.size(); ++i)
            statement->bind(static_cast<int>(i + 1), parameters[i]);
        data::sql::Statement::Step step;
        while ((step = statement->step()) == data::sql::Statement::Step::Row)
            values.push_back(statement->column(0).display());
        read = step == data::sql::Statement::Step::Done;
    }
    m_workspace->unwatch();
    return read || failed(progress, error);
}

} // namespace host::qbe
