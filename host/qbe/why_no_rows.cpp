// The counts behind "why no rows": each table and its conditions, read where the query's
// tables are, then the joins added one table at a time in the order the example elements
// reach them.
#include "host/qbe/why_no_rows.h"

#include "host/base/text.h"
#include "host/base/text_fold.h"
#include "host/data/sql/sql.h"
#include "host/qbe/condition_sql.h"
#include "host/qbe/condition_words.h"
#include "host/qbe/count_workspace.h"
#include "host/qbe/images.h"
#include "host/qbe/parser.h"
#include "host/qbe/planner.h"

#include <algorithm>
#include <map>
#include <set>

namespace host::qbe {

using data::Value;
using data::sql::quoteIdentifier;
using data::sql::Text;

namespace {

/// Distinct values of a field read to find those nearest a value that matched none.
constexpr int NearestFromValues = 50000;
constexpr std::size_t NearestShown = 3;

// Image 0 is "t1". The FROM list and the column names both take the name from here, so they agree.
std::string alias(std::size_t image)
{
    return quoteIdentifier("t" + std::to_string(image + 1));
}

// True for a bare value or "= value" only. A negated value, a pattern, an element or Today is
// turned away, because none of them names one fixed text that could be shown or searched for.
bool isPlainEquality(const Condition& condition)
{
    return condition.kind == Condition::Kind::Match && !condition.negated
        && condition.operand.kind == Operand::Kind::Value
        && !condition.operand.value.hasWildcards();
}

/// The table as the user knows it: its file's name ("GENRE.DB").
std::string tableName(const Image& image)
{
    return image.source.fileName();
}

/// "Name = Rokc" for a plain value, else the field and the cell in words.
std::string conditionSaid(const Cell& cell, const data::FieldDef& field)
{
    // The short form needs exactly one condition with one alternative; "Rock or Pop" already goes
    // to cellWords.
    if (cell.conditions.size() == 1 && cell.conditions[0].alternatives.size() == 1
        && isPlainEquality(cell.conditions[0].alternatives[0]))
        return field.name + " = " + cell.conditions[0].alternatives[0].operand.value.text();
    return field.name + " " + cellWords(cell, field);
}

/// The value a cell of plain equalities asks for first; empty for any other cell.
std::string soughtValue(const Cell& cell)
{
    // One alternative that is no plain equality rules out the whole cell: "Rock or Pop" gives
    // "Rock", but "Rock, > A" gives nothing. The first condition must have an alternative, since
    // it is read by index below.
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
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b, so the
    // answer ends up in the last corner. It compares bytes, and a letter of two bytes can
    // therefore count as two edits.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The swap case: "rokc" against "rock" takes d[2][2] = 0 plus 1, where two
            // replacements would make 2. The tests on i and j keep the reads two back inside the
            // table.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// Counts the query in three stages, tables(), joins() and whole(), to be called in that order and
// only while `done` is false. Each stage adds its steps to the shared WhyNoRows, and the first
// step that leaves no row writes the reason and sets `done`. A return of false means a count
// failed, not that no row was found. The analysis, workspace and result are held by reference and
// must outlive the object.
class Steps {
public:
    Steps(const Analysis& analysis, CountWorkspace& counter, WhyNoRows& why)
        : m_analysis(analysis)
        , m_counter(counter)
        , m_why(why)
    {
    }

    /// Each table alone, its conditions one after the other. False when a step failed;
    /// `done` when a step left no row.
    bool tables(bool& done, QueryError& error)
    {
        // Only the first choice of rows is counted, here and in countJoined(), so both speak of
        // the same query rows. There must be at least one choice.
        const Choice& choice = m_analysis.choices.front();
        // The workspace's rows and the analysis's images share their index. The loop follows the
        // workspace, which may hold fewer tables than the query has.
        for (std::size_t i = 0; i < m_counter.rows().size() && !done; ++i) {
            const Image& image = m_analysis.images[i];
            const std::string table = tableName(image);
            int64_t rows = 0;
            // The bare table is counted before its conditions, so that an empty table is named as
            // the cause and not the first condition on it.
            if (!m_counter.count("SELECT count(*) FROM " + m_counter.rows()[i], {}, rows, error))
                return false;
            // A table without rows has set `done`, so this continue also ends the loop.
            if (!step(table, rows, "No rows: " + table + " has no rows", done))
                continue;
            // Terms and parameters pile up over the cells of one table: the second count tests the
            // first condition AND the second. Each figure thus shows what is left after all
            // conditions so far, and the condition that brings it to 0 is the one to name.
            std::vector<Text> terms;
            std::vector<Value> parameters;
            Parameters bound(parameters, m_counter.dialect());
            for (const ImageCell& cell : image.rows[choice[i]].cells) {
                // Conditions beside a calc apply to the calculated value, not to single rows;
                // whole() accounts for them.
                if (cell.cell->calc || cell.cell->conditions.empty())
                    continue;
                const data::FieldDef& field = image.schema.fields[cell.field];
                FieldContext context;
                context.column = quoteIdentifier(field.name);
                context.field = &field;
                // The number of terms before the cell tells two things: whether the cell added
                // any, and whether it is the first condition counted on this table, which changes
                // the wording of the reason.
                const std::size_t before = terms.size();
                TermBudget budget;
                if (!cellTerms(*cell.cell, context, bound, budget, terms, error, true))
                    return false;
                if (terms.size() == before)
                    continue; // it compares with another table's values: the joins count it
                const std::string said = conditionSaid(*cell.cell, field);
                const Text select = "SELECT count(*) FROM " + m_counter.rows()[i] + " WHERE "
                    + joinTerms(terms, "AND", m_counter.dialect());
                if (!m_counter.count(select, parameters, rows, error))
                    return false;
                std::string reason = "No rows: " + said
                    + (before == 0 ? " matches no row of " + table
                                   : " leaves no row of " + table
                                + " that meets the conditions before it");
                // Near values are looked up only when nothing is left. They come from the whole
                // table, so a value listed may still fail the conditions before this one.
                if (rows == 0 && !nearest(i, field, *cell.cell, reason, error))
                    return false;
                // The break leaves the cells, and `done` then ends the loop over the tables.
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
        // With one table there is nothing to join, and with a table missing from the workspace the
        // joined counts would not be the query's. Neither is a failure, so no step is recorded.
        if (count < 2 || count < m_analysis.images.size())
            return true;
        // Where each example element stands, in text order, per table.
        const ElementPlaces places = elementPlaces(m_analysis);
        // Joining starts from the first image and grows along the links.
        std::vector<std::size_t> joined {0};
        while (joined.size() < count && !done) {
            // The next table linked to one already joined, with the link that joins it.
            std::size_t next = count, to = 0, nextField = 0, toField = 0;
            // Looks for an element standing both in a joined table and in one not yet joined, and
            // takes the lowest such image. If image 0 shares an element with 2, and only 2 shares
            // one with 1, the order is 0, 2, 1. Taking tables in text order would pair 0 and 1
            // without a link, a product of all their rows.
            for (const auto& [name, at] : places) {
                for (const auto& [image, field] : at) {
                    const bool in = std::count(joined.begin(), joined.end(), image) > 0;
                    for (const auto& [other, otherField] : at) {
                        const bool otherIn = std::count(joined.begin(), joined.end(), other) > 0;
                        // The strict comparison keeps the first link found when several lead to
                        // the same table; the step's wording names that link alone, though
                        // countJoined() applies them all.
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
            // Added before the count, so that countJoined() includes the new table.
            joined.push_back(next);
            int64_t rows = 0;
            if (!countJoined(joined, places, rows, error))
                return false;
            const Image& added = m_analysis.images[next];
            const Image& linked = m_analysis.images[to];
            const std::string& addedName = added.schema.fields[nextField].name;
            const std::string& linkedName = linked.schema.fields[toField].name;
            // A field name shared by both sides is said once, "CustNo"; otherwise both are given,
            // "CustNo = Id".
            const std::string on
                = addedName == linkedName ? addedName : addedName + " = " + linkedName;
            // The result of step() isn't needed here, as the loop tests `done` itself.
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
        // A negative number means the caller doesn't know the answer's row count. One of 0 or more
        // is taken as it is, which saves running the whole query again.
        if (rows < 0) {
            // Without every table the query can't be run here, so the steps end without this one
            // and without a reason.
            if (!m_counter.hasEveryTable())
                return true;
            data::AnswerWriter::Answer plan;
            if (!planQuery(
                    m_analysis, {m_counter.dialect(), m_counter.rows(), {}, {}, {}}, plan, error)
                || !m_counter.count("SELECT count(*) FROM (" + plan.rows.select + ") AS answer",
                    plan.rows.parameters, rows, error))
                return false;
        }
        // Picks the wording for a final count of 0: a condition on a summary is blamed when there
        // is one, else the comparisons between tables. With rows in the answer the text is dropped
        // by step().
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
        // The step is recorded even when it leaves no row, so the list ends with the step that the
        // reason explains.
        m_why.steps.push_back({std::move(said), rows});
        if (rows > 0)
            return true;
        m_why.reason = std::move(reason);
        done = true;
        return false;
    }

    // Builds the statement anew for each set of joined tables, with all their conditions and
    // links, so a count never depends on the one before it.
    bool countJoined(const std::vector<std::size_t>& joined, const ElementPlaces& places,
        int64_t& rows, QueryError& error)
    {
        const Choice& choice = m_analysis.choices.front();
        std::vector<Value> parameters;
        Parameters bound(parameters, m_counter.dialect());
        std::vector<Text> terms;
        std::string from;
        // Columns carry the table's alias, because two tables may have fields of the same name.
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
        // Each place of an element is tied to its first place among the joined tables: t1.A, t2.B
        // and t3.C give t2.B = t1.A and t3.C = t1.A.
        for (const auto& [name, at] : places) {
            std::string first;
            for (const auto& [image, field] : at) {
                // A table not joined yet has no alias in the FROM list, so its column can't be
                // named; its link comes in with the table.
                if (std::count(joined.begin(), joined.end(), image) == 0)
                    continue;
                const std::string column = columnOf(image, field);
                // A column is not compared with itself: that would keep no more than the rows
                // where it isn't null.
                if (first.empty())
                    first = column;
                else if (column != first)
                    terms.push_back("(" + column + " = " + first + ")");
            }
        }
        const Text select = "SELECT count(*) FROM " + from + " WHERE "
            + joinTerms(terms, "AND", m_counter.dialect());
        return m_counter.count(select, parameters, rows, error);
    }

    /// Adds the field's values nearest the one the cell asked for to `reason`.
    bool nearest(std::size_t image, const data::FieldDef& field, const Cell& cell,
        std::string& reason, QueryError& error)
    {
        // Leaves the reason as it is, and still succeeds, when the cell asks for no plain value or
        // the field isn't text.
        const std::string sought = soughtValue(cell);
        if (sought.empty() || typeClass(field.type) != TypeClass::Text)
            return true;
        const std::string column = quoteIdentifier(field.name);
        std::vector<std::string> values;
        // The limit bounds the work on a large field. Nothing orders the values, so past the limit
        // it is open which ones are searched.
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
    CountWorkspace& m_counter;
    WhyNoRows& m_why;
};

} // namespace

// Parses, analyses, opens the workspace, then counts. False means that one of these failed and
// `error` tells why; finding the step that leaves no row is a success. After a failed count `why`
// still holds the steps recorded before it.
bool countSteps(data::Session& session, std::string_view text, data::WorkProgress& progress,
    WhyNoRows& why, QueryError& error, int64_t answerRows)
{
    // Cleared before the first possible failure, so that a query that can't be read leaves no
    // steps of an earlier call.
    why = WhyNoRows {};
    error = QueryError {};
    QueryText query;
    Analysis analysis;
    if (!parseQueryText(text, query, error) || !analyseQuery(query, session, analysis, error))
        return false;
    CountWorkspace counter(session, analysis, progress);
    if (!counter.open(error))
        return false;
    // The counter must be open by now, as the steps use its rows and dialect.
    Steps steps(analysis, counter, why);
    bool done = false;
    // Once a stage has set `done`, the later ones are skipped and the result is true: joining a
    // table already known to keep no row would only add more zeros.
    return steps.tables(done, error) && (done || steps.joins(done, error))
        && (done || steps.whole(answerRows, done, error));
}

// One line per step, such as "GENRE.DB: 25 rows", and the reason last if there is one.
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
    // Both sides are folded before comparing, so a difference in case costs no edit.
    const std::string wanted = foldCase(typed);
    // A typing slip in a short word, two in a longer one.
    const std::size_t allowed = wanted.size() <= 5 ? 1 : 2;
    struct Near {
        std::size_t distance;
        // Points into `values`, which outlives the list; only the values returned are copied.
        const std::string* value;
    };
    std::vector<Near> near;
    for (const auto& value : values) {
        const std::string folded = foldCase(value);
        // Only as much of the value as was typed is compared, so that a long value can match a
        // short start: "rokc" is compared with "rock" from "Rock and Roll", distance 1. In full,
        // the extra letters would put it out of reach.
        const std::size_t distance
            = editDistance(wanted, std::string_view(folded).substr(0, wanted.size()));
        if (distance <= allowed)
            near.push_back({distance, &value});
    }
    // Nearest first, then the shorter value, then byte order: for "rokc", "Rock" comes before
    // "Rock and Roll". The last test gives different values a fixed order, whatever order they
    // were read in.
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
