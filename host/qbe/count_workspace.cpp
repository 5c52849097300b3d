// The count workspace: an answer writer's connection that is never committed, with the
// query's tables attached to it, or the server's rows copied into it one result at a time.
#include "host/qbe/count_workspace.h"

#include "host/data/sql/sql.h"
#include "host/qbe/sql_functions.h"
#include "host/qbe/text_fold.h"

#include <string_view>

namespace host::qbe {

using data::Value;
using data::sql::quoteIdentifier;

namespace {

/// Where the workspace's own file goes (it is never kept).
constexpr std::string_view WorkspaceName = "__VLTWHY.DB";

} // namespace

CountWorkspace::CountWorkspace(
    data::Session& session, const Analysis& analysis, data::WorkProgress& progress)
    : m_session(session)
    , m_analysis(analysis)
    , m_progress(progress)
    , m_writer(session)
{
}

CountWorkspace::~CountWorkspace()
{
    m_writer.unwatch();
}

bool CountWorkspace::open(QueryError& error)
{
    if (m_progress.cancelled())
        return fail(error);
    if (!m_writer.begin(m_session.aliases().priv / WorkspaceName)
        || !registerSqlFunctions(m_writer.connection()) || !m_writer.watch(m_progress))
        return fail(error);
    const auto& images = m_analysis.images;
    m_onServer = !images.empty() && m_writer.onServer(images.front().file);
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (m_writer.onServer(images[i].file) != m_onServer) {
            error = makeError(ErrorCode::CannotOpenTable, Pos {},
                "The tables of the query are not all in one place; their rows are not counted.");
            return false;
        }
        std::optional<std::string> rows;
        if (m_onServer)
            rows = m_writer.serverTable(images[i].file);
        else if (i + 1 < data::AnswerWriter::MaxAttached)
            rows = m_writer.attach(images[i].file, "w" + std::to_string(i + 1));
        else
            break;
        if (!rows)
            return fail(error);
        m_rows.push_back(*rows);
    }
    return true;
}

bool CountWorkspace::count(const std::string& select, const std::vector<Value>& parameters,
    std::vector<int64_t>& counts, QueryError& error)
{
    std::vector<std::vector<std::string>> rows;
    if (!readRows(select, parameters, counts.size(), rows, error))
        return false;
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = rows.empty() || rows[0][i].empty() ? 0 : std::stoll(rows[0][i]);
    return true;
}

bool CountWorkspace::count(const std::string& select, const std::vector<Value>& parameters,
    int64_t& rows, QueryError& error)
{
    std::vector<int64_t> counts(1);
    if (!count(select, parameters, counts, error))
        return false;
    rows = counts[0];
    return true;
}

bool CountWorkspace::read(const std::string& select, const std::vector<Value>& parameters,
    std::vector<std::string>& values, QueryError& error)
{
    std::vector<std::vector<std::string>> rows;
    if (!readRows(select, parameters, 1, rows, error))
        return false;
    for (auto& row : rows)
        values.push_back(std::move(row[0]));
    return true;
}

bool CountWorkspace::readRows(const std::string& select, const std::vector<Value>& parameters,
    std::size_t columns, std::vector<std::vector<std::string>>& rows, QueryError& error)
{
    if (m_progress.cancelled())
        return fail(error);
    auto& connection = m_writer.connection();
    std::string local = select;
    std::vector<Value> bound = parameters;
    if (m_onServer) {
        // The server runs it; its rows come back into a table of the workspace. Our
        // sound-alike codes are the one function of ours it can be given.
        const auto& file = m_analysis.images.front().file;
        if (select.find("velta_soundex(") != std::string::npos)
            (void)m_writer.provideServerFunction(file, "velta_soundex", soundexServerFunction());
        auto dialect = m_writer.serverDialect(file, select);
        if (!dialect) {
            error = makeError(
                ErrorCode::CannotOpenTable, Pos {}, "The server can't count this as Velta would.");
            return false;
        }
        std::vector<std::string> names;
        for (std::size_t i = 0; i < columns; ++i)
            names.push_back("v" + std::to_string(i + 1));
        const std::string name = "counted_" + std::to_string(++m_copies);
        if (!m_writer.copyFromServer(file, *dialect, parameters, names, name))
            return fail(error);
        local = "SELECT * FROM \"temp\"." + quoteIdentifier(name);
        bound.clear();
    }
    auto statement = connection.prepare(local);
    if (!statement)
        return fail(error);
    for (std::size_t i = 0; i < bound.size(); ++i)
        statement->bind(static_cast<int>(i + 1), bound[i]);
    data::sql::Statement::Step step;
    while ((step = statement->step()) == data::sql::Statement::Step::Row) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < columns; ++i)
            row.push_back(statement->column(static_cast<int>(i)).display());
        rows.push_back(std::move(row));
    }
    return step == data::sql::Statement::Step::Done || fail(error);
}

bool CountWorkspace::fail(QueryError& error)
{
    if (m_progress.cancelled()) {
        error = makeError(ErrorCode::Cancelled, Pos {}, {});
    } else if (!error) {
        std::string reason = m_writer.lastError();
        if (reason.empty())
            reason = m_writer.connection().lastError();
        error = makeError(ErrorCode::CannotOpenTable, Pos {}, reason);
    }
    return false;
}

} // namespace host::qbe
