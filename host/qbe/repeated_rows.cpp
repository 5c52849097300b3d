// Finding the totals a join repeats: the links between the tables come from the example
// elements they share; a side of a link is "one" when it is its table's whole key (or,
// for a table without a key, when its values never repeat), and a total over a field of a
// "one" table linked to a table whose side is not one repeats that table's rows.
#include "host/qbe/repeated_rows.h"

#include "host/base/text.h"
#include "host/data/sql/sql.h"
#include "host/qbe/calc_types.h"
#include "host/qbe/condition_words.h"
#include "host/qbe/count_workspace.h"
#include "host/qbe/images.h"
#include "host/qbe/parser.h"
#include "host/qbe/planner.h"

#include <algorithm>
#include <map>
#include <set>

namespace host::qbe {

using data::sql::quoteIdentifier;

namespace {

/// True for a summary whose value grows when its rows repeat.
bool addsRepeats(const AnswerColumn& column)
{
    if (!column.isSummary() || column.perImage)
        return false;
    const Calc& calc = *column.calc();
    switch (calc.summary) {
    case Summary::Sum:
    case Summary::Average:
        return !calc.unique;
    case Summary::Count:
        return calc.all;
    default:
        return false;
    }
}

class RepeatFinder {
public:
    RepeatFinder(const Analysis& analysis, CountWorkspace& workspace)
        : m_analysis(analysis)
        , m_workspace(workspace)
    {
        // The fields of each image that an element links to a field of another.
        const ElementPlaces places = elementPlaces(analysis);
        for (const auto& [name, at] : places) {
            for (const auto& [image, field] : at) {
                for (const auto& [other, otherField] : at) {
                    if (other == image)
                        continue;
                    m_links[{image, other}].first.insert(field);
                    m_links[{image, other}].second.insert(otherField);
                }
            }
        }
    }

    /// The warning for `column`, empty when no join repeats its rows.
    bool warning(const AnswerColumn& column, std::string& said, QueryError& error)
    {
        const std::size_t one = column.image;
        for (const auto& [pair, fields] : m_links) {
            if (pair.first != one)
                continue;
            const std::size_t many = pair.second;
            bool oneSide = false, manySide = false;
            if (!isOneSide(one, fields.first, oneSide, error))
                return false;
            if (!oneSide)
                continue;
            if (!isOneSide(many, fields.second, manySide, error))
                return false;
            if (manySide)
                continue;
            std::string select;
            std::vector<data::Value> parameters;
            std::vector<int64_t> counts(2);
            if (!planJoinedRows(m_analysis, m_workspace.dialect(), m_workspace.rows(), one, select,
                    parameters, error)
                || !m_workspace.count(select, parameters, counts, error))
                return false;
            if (counts[0] <= counts[1])
                continue; // no row met more than one
            const std::string oneTable = tableName(one);
            const std::string manyTable = tableName(many);
            said = column.def.name + " counts each " + oneTable + " row once for each of its "
                + manyTable + " rows: " + groupedNumber(counts[0]) + " " + manyTable + " rows for "
                + groupedNumber(counts[1]) + " " + oneTable + " rows (calc "
                + summaryWord(column.calc()->summary) + " per " + oneTable + " counts each once)";
            return true;
        }
        return true;
    }

private:
    std::string tableName(std::size_t image) const
    {
        return m_analysis.images[image].source.fileName();
    }

    /// True in `one` when the fields are the table's whole key, or (without a key) when
    /// their values never repeat.
    bool isOneSide(
        std::size_t image, const std::set<std::size_t>& fields, bool& one, QueryError& error)
    {
        const data::TableSchema& schema = m_analysis.images[image].schema;
        if (!schema.key.empty()) {
            std::set<std::string> key, linked;
            for (const auto& name : schema.key)
                key.insert(toUpper(name));
            for (std::size_t field : fields)
                linked.insert(toUpper(schema.fields[field].name));
            one = key == linked;
            return true;
        }
        const auto known = m_unique.find({image, fields});
        if (known != m_unique.end()) {
            one = known->second;
            return true;
        }
        std::string columns, present;
        for (std::size_t field : fields) {
            const std::string column = quoteIdentifier(schema.fields[field].name);
            columns += (columns.empty() ? "" : ", ") + column;
            present += (present.empty() ? "" : " AND ") + column + " IS NOT NULL";
        }
        int64_t repeated = 0;
        if (!m_workspace.count("SELECT count(*) FROM (SELECT 1 FROM " + m_workspace.rows()[image]
                    + " WHERE " + present + " GROUP BY " + columns
                    + " HAVING count(*) > 1 LIMIT 1) AS repeated",
                {}, repeated, error))
            return false;
        one = repeated == 0;
        m_unique[{image, fields}] = one;
        return true;
    }

    const Analysis& m_analysis;
    CountWorkspace& m_workspace;
    /// (image, other): the fields of image, and of other, that elements link.
    std::map<std::pair<std::size_t, std::size_t>,
        std::pair<std::set<std::size_t>, std::set<std::size_t>>>
        m_links;
    std::map<std::pair<std::size_t, std::set<std::size_t>>, bool> m_unique;
};

} // namespace

bool repeatedTotals(data::Session& session, std::string_view text, data::WorkProgress& progress,
    std::vector<std::string>& warnings, QueryError& error)
{
    warnings.clear();
    error = QueryError {};
    QueryText query;
    Analysis analysis;
    if (!parseQueryText(text, query, error) || !analyseQuery(query, session, analysis, error))
        return false;
    if (analysis.images.size() < 2
        || std::none_of(analysis.columns.begin(), analysis.columns.end(), addsRepeats))
        return true;
    CountWorkspace workspace(session, analysis, progress);
    if (!workspace.open(error))
        return false;
    if (!workspace.hasEveryTable())
        return true; // past what one connection attaches: not told
    RepeatFinder finder(analysis, workspace);
    for (const AnswerColumn& column : analysis.columns) {
        if (!addsRepeats(column))
            continue;
        std::string said;
        if (!finder.warning(column, said, error))
            return false;
        if (!said.empty())
            warnings.push_back(std::move(said));
    }
    return true;
}

} // namespace host::qbe
