// The counts behind "why no rows": each table and its conditions on a workspace that
// attaches the query's tables (or asks the working database's server), then the joins
// added one table at a time in the order the example elements reach them.
#include "host/qbe/why_no_rows.h"

#include "host/base/text.h"
#include "host/data/query_storage.h"
#include "host/data/sql/sql.h"
#include "host/qbe/condition_sql.h"
#include "host/qbe/condition_words.h"
#include "host/qbe/images.h"
#include "host/qbe/parser.h"
#include "host/qbe/planner.h"
#include "host/qbe/sql_functions.h"
#include "host/qbe/text_fold.h"

#include <algorithm>
#include <map>
#include <set>

namespace host::qbe {

using data::Value;
using data::sql::quoteIdentifier;

namespace {

constexpr std::string_view WorkspaceName = "__VLTWHY.DB";
/// Distinct values of a field read to find those nearest a value that matched none.
constexpr int NearestFromValues = 50000;
constexpr std::size_t NearestShown = 3;

std::string alias(std::size_t image)
{
    return quoteIdentifier("t" + std::to_string(image + 1));
}

bool isPlainEquality(const Condition& condition)
{
    return condition.kind == Condition::Kind::Match && !condition.negated
        && condition.operand.kind == Operand::Kind::Value
        && !condition.operand.value.hasWildcards();
}

/// The table as the user knows it: its file's name ("GENRE.DB").
std::string tableName(const Image& image)
{
    return image.file.filename().string();
}

/// "Name = Rokc" for a plain value, else the field and the cell in words.
std::string conditionSaid(const Cell& cell, const data::FieldDef& field)
{
    if (cell.conditions.size() == 1 && cell.conditions[0].alternatives.size() == 1
        && isPlainEquality(cell.conditions[0].alternatives[0]))
        return field.name + " = " + cell.conditions[0].alternatives[0].operand.value.text();
    return field.name + " " + cellWords(cell, field);
}

/// The value a cell of plain equalities asks for first; empty for any other cell.
std::string soughtValue(const Cell& cell)
{
    for (const Disjunction& disjunction : cell.conditions) {
        if (!std::all_of(
                disjunction.alternatives.begin(), disjunction.alternatives.end(), isPlainEquality))
            return {};
    }
    return cell.conditions.empty() ? std::string()
                                   : cell.conditions[0].alternatives[0].operand.value.text();
}

/// The edit distance of two texts, a swap of two neighbours counting one.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

/// The query's tables on one workspace, and counts run there.
class StepCounter {
public:
    StepCounter(data::Session& session, const Analysis& analysis, data::WorkProgress& progress)
        : m_session(session)
        , m_analysis(analysis)
        , m_progress(progress)
        , m_writer(session)
    {
    }
    ~StepCounter() { m_writer.unwatch(); }
    StepCounter(const StepCounter&) = delete;
    StepCounter& operator=(const StepCounter&) = delete;

    bool open(QueryError& error)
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
                    "The tables of the query are not all in one place; their rows are not "
                    "counted.");
                return false;
            }
            std::optional<std::string> rows;
            if (m_onServer)
                rows = m_writer.serverTable(images[i].file);
            else if (i + 1 < data::AnswerWriter::MaxAttached)
                rows = m_writer.attach(images[i].file, "w" + std::to_string(i + 1));
            else
                break; // the joins past the attached tables are not counted step by step
            if (!rows)
                return fail(error);
            m_rows.push_back(*rows);
        }
        return true;
    }

    /// The SQL name of each table's rows; fewer than the images when some are not there.
    const std::vector<std::string>& rows() const { return m_rows; }

    /// Runs a count whose parameters are bound in text order (see bindInTextOrder).
    bool count(const std::string& select, const std::vector<Value>& parameters, int64_t& rows,
        QueryError& error)
    {
        std::vector<std::string> values;
        if (!read(select, parameters, values, error))
            return false;
        rows = values.empty() ? 0 : std::stoll(values.front());
        return true;
    }

    /// The first column of every row of `select`.
    bool read(const std::string& select, const std::vector<Value>& parameters,
        std::vector<std::string>& values, QueryError& error)
    {
        if (m_progress.cancelled())
            return fail(error);
        auto& connection = m_writer.connection();
        std::string local = select;
        std::vector<Value> bound = parameters;
        if (m_onServer) {
            const auto& file = m_analysis.images.front().file;
            if (select.find("velta_soundex(") != std::string::npos)
                (void)m_writer.provideServerFunction(
                    file, "velta_soundex", soundexServerFunction());
            auto dialect = m_writer.serverDialect(file, select);
            const std::string name = "why_rows_" + std::to_string(++m_copies);
            if (!dialect) {
                error = makeError(ErrorCode::CannotOpenTable, Pos {},
                    "The server can't count this step as Velta would.");
                return false;
            }
            if (!m_writer.copyFromServer(file, *dialect, parameters, {"v"}, name))
                return fail(error);
            local = "SELECT v FROM \"temp\"." + quoteIdentifier(name);
            bound.clear();
        }
        auto statement = connection.prepare(local);
        if (!statement)
            return fail(error);
        for (std::size_t i = 0; i < bound.size(); ++i)
            statement->bind(static_cast<int>(i + 1), bound[i]);
        data::sql::Statement::Step step;
        while ((step = statement->step()) == data::sql::Statement::Step::Row)
            values.push_back(statement->column(0).display());
        return step == data::sql::Statement::Step::Done || fail(error);
    }

private:
    bool fail(QueryError& error)
    {
        if (m_progress.cancelled()) {
            error = makeError(ErrorCode::Cancelled, Pos {}, {});
        } else if (!error) {
            const std::string reason = m_writer.lastError().empty()
                ? m_writer.connection().lastError()
                : m_writer.lastError();
            error = makeError(ErrorCode::CannotOpenTable, Pos {}, reason);
        }
        return false;
    }

    data::Session& m_session;
    const Analysis& m_analysis;
    data::WorkProgress& m_progress;
    data::AnswerWriter m_writer;
    bool m_onServer = false;
    std::vector<std::string> m_rows;
    int m_copies = 0;
};

class Steps {
public:
    Steps(const Analysis& analysis, StepCounter& counter, WhyNoRows& why)
        : m_analysis(analysis)
        , m_counter(counter)
        , m_why(why)
    {
    }

    /// Each table alone, its conditions one after the other. False when a step failed;
    /// `done` when a step left no row.
    bool tables(bool& done, QueryError& error)
    {
        const Choice& choice = m_analysis.choices.front();
        for (std::size_t i = 0; i < m_counter.rows().size() && !done; ++i) {
            const Image& image = m_analysis.images[i];
            const std::string table = tableName(image);
            int64_t rows = 0;
            if (!m_counter.count("SELECT count(*) FROM " + m_counter.rows()[i], {}, rows, error))
                return false;
            if (!step(table, rows, "No rows: " + table + " has no rows", done))
                continue;
            std::vector<std::string> terms;
            std::vector<Value> parameters;
            Parameters bound(parameters);
            for (const ImageCell& cell : image.rows[choice[i]].cells) {
                if (cell.cell->calc || cell.cell->conditions.empty())
                    continue;
                const data::FieldDef& field = image.schema.fields[cell.field];
                FieldContext context;
                context.column = quoteIdentifier(field.name);
                context.field = &field;
                const std::size_t before = terms.size();
                TermBudget budget;
                if (!cellTerms(*cell.cell, context, bound, budget, terms, error, true))
                    return false;
                if (terms.size() == before)
                    continue; // it compares with another table's values: the joins count it
                const std::string said = conditionSaid(*cell.cell, field);
                std::string select = "SELECT count(*) FROM " + m_counter.rows()[i] + " WHERE "
                    + joinTerms(terms, "AND");
                std::vector<Value> ordered = parameters;
                bindInTextOrder(select, ordered);
                if (!m_counter.count(select, ordered, rows, error))
                    return false;
                std::string reason = "No rows: " + said
                    + (before == 0 ? " matches no row of " + table
                                   : " leaves no row of " + table
                                + " that meets the conditions before it");
                if (rows == 0 && !nearest(i, field, *cell.cell, reason, error))
                    return false;
                if (!step(table + ", " + said, rows, reason, done))
                    break;
            }
        }
        return true;
    }

    /// The tables joined one at a time, each to those before it, with their conditions.
    bool joins(bool& done, QueryError& error)
    {
        const std::size_t count = m_counter.rows().size();
        if (count < 2 || count < m_analysis.images.size())
            return true;
        const Choice& choice = m_analysis.choices.front();
        // Where each example element stands, in text order, per table.
        std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> places;
        for (std::size_t i = 0; i < count; ++i) {
            for (const ImageCell& cell : m_analysis.images[i].rows[choice[i]].cells) {
                for (const ElementOccurrence& definition : cell.cell->definitions)
                    places[toUpper(definition.name)].emplace_back(i, cell.field);
            }
        }
        std::vector<std::size_t> joined {0};
        while (joined.size() < count && !done) {
            // The next table linked to one already joined, with the link that joins it.
            std::size_t next = count, to = 0, nextField = 0, toField = 0;
            for (const auto& [name, at] : places) {
                for (const auto& [image, field] : at) {
                    const bool in = std::count(joined.begin(), joined.end(), image) > 0;
                    for (const auto& [other, otherField] : at) {
                        const bool otherIn = std::count(joined.begin(), joined.end(), other) > 0;
                        if (in && !otherIn && other < next) {
                            next = other;
                            nextField = otherField;
                            to = image;
                            toField = field;
                        }
                    }
                }
            }
            if (next == count)
                return true; // the engine has refused such a query already
            joined.push_back(next);
            int64_t rows = 0;
            if (!countJoined(joined, places, rows, error))
                return false;
            const Image& added = m_analysis.images[next];
            const Image& linked = m_analysis.images[to];
            const std::string& addedName = added.schema.fields[nextField].name;
            const std::string& linkedName = linked.schema.fields[toField].name;
            const std::string on
                = addedName == linkedName ? addedName : addedName + " = " + linkedName;
            step(tableName(added) + " joined to " + tableName(linked) + " on " + on, rows,
                "No rows: no row of " + tableName(added)
                    + " that meets its conditions joins a row of " + tableName(linked) + " on "
                    + on,
                done);
        }
        return true;
    }

    /// The query as the engine runs it.
    bool whole(int64_t rows, bool& done, QueryError& error)
    {
        if (rows < 0) {
            if (m_counter.rows().size() < m_analysis.images.size())
                return true;
            Plan plan;
            if (!planQuery(m_analysis, m_counter.rows(), plan, error)
                || !m_counter.count("SELECT count(*) FROM (" + plan.select + ") AS answer",
                    plan.parameters, rows, error))
                return false;
        }
        const bool summaries = std::any_of(
            m_analysis.columns.begin(), m_analysis.columns.end(), [](const AnswerColumn& column) {
                return column.isSummary() && !column.calcCell->conditions.empty();
            });
        step("the whole query", rows,
            summaries ? "No rows: no group meets the conditions on its summary"
                      : "No rows: the conditions that compare the tables' values keep no row",
            done);
        return true;
    }

private:
    /// Records a step; false (and `done`) when it leaves no row.
    bool step(std::string said, int64_t rows, std::string reason, bool& done)
    {
        m_why.steps.push_back({std::move(said), rows});
        if (rows > 0)
            return true;
        m_why.reason = std::move(reason);
        done = true;
        return false;
    }

    bool countJoined(const std::vector<std::size_t>& joined,
        const std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>>& places,
        int64_t& rows, QueryError& error)
    {
        const Choice& choice = m_analysis.choices.front();
        std::vector<Value> parameters;
        Parameters bound(parameters);
        std::vector<std::string> terms;
        std::string from;
        const auto columnOf = [&](std::size_t image, std::size_t field) {
            return alias(image) + "."
                + quoteIdentifier(m_analysis.images[image].schema.fields[field].name);
        };
        for (std::size_t image : joined) {
            from += (from.empty() ? "" : ", ") + m_counter.rows()[image] + " AS " + alias(image);
            for (const ImageCell& cell : m_analysis.images[image].rows[choice[image]].cells) {
                if (cell.cell->calc)
                    continue;
                FieldContext context;
                context.column = columnOf(image, cell.field);
                context.field = &m_analysis.images[image].schema.fields[cell.field];
                TermBudget budget;
                if (!cellTerms(*cell.cell, context, bound, budget, terms, error, true))
                    return false;
            }
        }
        for (const auto& [name, at] : places) {
            std::string first;
            for (const auto& [image, field] : at) {
                if (std::count(joined.begin(), joined.end(), image) == 0)
                    continue;
                const std::string column = columnOf(image, field);
                if (first.empty())
                    first = column;
                else if (column != first)
                    terms.push_back("(" + column + " = " + first + ")");
            }
        }
        std::string select = "SELECT count(*) FROM " + from + " WHERE " + joinTerms(terms, "AND");
        bindInTextOrder(select, parameters);
        return m_counter.count(select, parameters, rows, error);
    }

    /// Adds the field's values nearest the one the cell asked for to `reason`.
    bool nearest(std::size_t image, const data::FieldDef& field, const Cell& cell,
        std::string& reason, QueryError& error)
    {
        const std::string sought = soughtValue(cell);
        if (sought.empty() || typeClass(field.type) != TypeClass::Text)
            return true;
        const std::string column = quoteIdentifier(field.name);
        std::vector<std::string> values;
        if (!m_counter.read("SELECT DISTINCT " + column + " FROM " + m_counter.rows()[image]
                    + " WHERE " + column + " IS NOT NULL LIMIT "
                    + std::to_string(NearestFromValues),
                {}, values, error))
            return false;
        const auto near = nearestValues(values, sought, NearestShown);
        std::string listed;
        for (const auto& value : near)
            listed += (listed.empty() ? "" : ", ") + value;
        if (!listed.empty())
            reason += "; nearest values: " + listed;
        return true;
    }

    const Analysis& m_analysis;
    StepCounter& m_counter;
    WhyNoRows& m_why;
};

} // namespace

bool countSteps(data::Session& session, std::string_view text, data::WorkProgress& progress,
    WhyNoRows& why, QueryError& error, int64_t answerRows)
{
    why = WhyNoRows {};
    error = QueryError {};
    QueryText query;
    Analysis analysis;
    if (!parseQueryText(text, query, error) || !analyseQuery(query, session, analysis, error))
        return false;
    StepCounter counter(session, analysis, progress);
    if (!counter.open(error))
        return false;
    Steps steps(analysis, counter, why);
    bool done = false;
    return steps.tables(done, error) && (done || steps.joins(done, error))
        && (done || steps.whole(answerRows, done, error));
}

std::vector<std::string> stepLines(const WhyNoRows& why)
{
    std::vector<std::string> lines;
    for (const auto& step : why.steps)
        lines.push_back(
            step.said + ": " + groupedNumber(step.rows) + (step.rows == 1 ? " row" : " rows"));
    if (!why.reason.empty())
        lines.push_back(why.reason);
    return lines;
}

std::vector<std::string> nearestValues(
    const std::vector<std::string>& values, std::string_view typed, std::size_t limit)
{
    const std::string wanted = foldCase(typed);
    // A typing slip in a short word, two in a longer one.
    const std::size_t allowed = wanted.size() <= 5 ? 1 : 2;
    struct Near {
        std::size_t distance;
        const std::string* value;
    };
    std::vector<Near> near;
    for (const auto& value : values) {
        const std::string folded = foldCase(value);
        const std::size_t distance
            = editDistance(wanted, std::string_view(folded).substr(0, wanted.size()));
        if (distance <= allowed)
            near.push_back({distance, &value});
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        if (a.value->size() != b.value->size())
            return a.value->size() < b.value->size();
        return *a.value < *b.value;
    });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < near.size() && i < limit; ++i)
        out.push_back(*near[i].value);
    return out;
}

} // namespace host::qbe
