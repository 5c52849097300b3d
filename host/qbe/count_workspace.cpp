// The count workspace: a table reader open on the query's tables, with our SQL functions
// on the engine where the reader runs the SQL itself.
#include "host/qbe/count_workspace.h"

#include "host/base/text.h"
#include "host/qbe/sql_functions.h"

namespace host::qbe {

using data::Value;

// Works only on the first choice, so the analysis must hold at least one: choice[i] is the index
// of the row that image i contributes to that alternative.
ElementPlaces elementPlaces(const Analysis& analysis)
{
    ElementPlaces places;
    const Choice& choice = analysis.choices.front();
    for (std::size_t i = 0; i < analysis.images.size(); ++i) {
        for (const ImageCell& cell : analysis.images[i].rows[choice[i]].cells) {
            // Upper-casing the name lets _abc and _ABC share one entry, and a lookup must
            // upper-case too. An element defined in images 0 and 2 gets two pairs, the one for
            // image 0 first.
            for (const ElementOccurrence& definition : cell.cell->definitions)
                places[toUpper(definition.name)].emplace_back(i, cell.field);
        }
    }
    return places;
}

CountWorkspace::CountWorkspace(
    data::Session& session, const Analysis& analysis, data::WorkProgress& progress)
    : m_analysis(analysis)
    , m_progress(progress)
    , m_reader(session)
{
}

// The reader watches a progress object that belongs to the caller, so the watch ends before the
// reader itself is destroyed.
CountWorkspace::~CountWorkspace()
{
    m_reader.unwatch();
}

bool CountWorkspace::open(QueryError& error)
{
    if (m_progress.cancelled())
        return fail({}, error);
    std::vector<data::TableRef> tables;
    for (const Image& image : m_analysis.images)
        tables.push_back(image.source);
    // NotHere means the tables can't be read together and gets its own wording; other failures
    // pass on the reader's text through fail.
    if (data::Status opened = m_reader.open(tables); !opened.ok()) {
        if (!opened.is(data::StatusCode::NotHere))
            return fail(opened, error);
        error = makeError(ErrorCode::CannotOpenTable, Pos {},
            "The tables of the query are not all in one place; their rows are not counted.");
        return false;
    }
    // The functions must be registered before a select that uses them runs. A null pointer means
    // there is no engine to register them on.
    if (auto* functions = m_reader.functions()) {
        if (data::Status registered = registerSqlFunctions(*functions); !registered.ok())
            return fail(registered, error);
    }
    m_reader.watch(m_progress);
    return true;
}

// The size of `counts` on entry says how many columns are read. Missing columns and blank values
// count as 0, and so does every entry when no row comes back.
bool CountWorkspace::count(const std::string& select, const std::vector<Value>& parameters,
    std::vector<int64_t>& counts, QueryError& error)
{
    if (m_progress.cancelled())
        return fail({}, error);
    bool read = false;
    const data::Status ran
        = m_reader.forEachRow(select, parameters, [&](const std::vector<Value>& row) {
              // The first row holds them.
              for (std::size_t i = 0; i < counts.size() && !read; ++i)
                  counts[i] = i < row.size() && !row[i].isBlank() ? row[i].integer() : 0;
              // Set only after the loop, since the loop's own condition tests it; later rows then
              // leave the counts alone.
              read = true;
              return true;
          });
    if (!read)
        std::fill(counts.begin(), counts.end(), 0);
    return ran.ok() || fail(ran, error);
}

// `rows` is set only on success; after a failure it keeps its old value.
bool CountWorkspace::count(const std::string& select, const std::vector<Value>& parameters,
    int64_t& rows, QueryError& error)
{
    std::vector<int64_t> counts(1);
    if (!count(select, parameters, counts, error))
        return false;
    rows = counts[0];
    return true;
}

bool CountWorkspace::count(const data::sql::Text& select, const std::vector<Value>& values,
    int64_t& rows, QueryError& error)
{
    std::vector<Value> bound;
    // `bound` goes to count by reference, so the values that render puts there are in place when
    // the select runs, whichever argument is evaluated first.
    return count(select.render(dialect(), values, bound), bound, rows, error);
}

// Appends to `values` without clearing it, and a failure midway leaves the rows read so far in it.
bool CountWorkspace::read(const std::string& select, const std::vector<Value>& parameters,
    std::vector<std::string>& values, QueryError& error)
{
    if (m_progress.cancelled())
        return fail({}, error);
    const data::Status read
        = m_reader.forEachRow(select, parameters, [&](const std::vector<Value>& row) {
              values.push_back(row.empty() ? std::string() : row[0].display());
              return true;
          });
    return read.ok() || fail(read, error);
}

// Cancelling wins over whatever else went wrong, even over an error already set; otherwise the
// first error is kept. The result is false, so callers can return it directly.
bool CountWorkspace::fail(const data::Status& cause, QueryError& error)
{
    if (m_progress.cancelled() || cause.is(data::StatusCode::Cancelled)) {
        error = makeError(ErrorCode::Cancelled, Pos {}, {});
    } else if (!error) {
        error = makeError(ErrorCode::CannotOpenTable, Pos {}, cause.text());
        error.cause = cause;
    }
    return false;
}

} // namespace host::qbe
