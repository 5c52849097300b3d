// SQL for an analysed query: the images joined on their example elements, the
// conditions of every alternative joined by OR, the answer columns with their
// calculations, the groups and the conditions on summaries, and the sort order.
#include "host/qbe/planner.h"

#include "host/base/text.h"
#include "host/data/sql/sql.h"
#include "host/qbe/calc_sql.h"
#include "host/qbe/calc_types.h"
#include "host/qbe/condition_sql.h"

#include <map>
#include <optional>
#include <set>

namespace host::qbe {

using data::FieldDef;
using data::Value;
using data::sql::quoteIdentifier;
using data::sql::Text;

namespace {

std::string imageName(std::size_t image)
{
    return "t" + std::to_string(image + 1);
}

std::string imageAlias(std::size_t image)
{
    return quoteIdentifier(imageName(image));
}

// Image 1 and field Name give t2 and Name, each quoted. The alias keeps fields of the same name in
// different images apart, even when both images show one table.
std::string columnOf(const Analysis& analysis, std::size_t image, std::size_t field)
{
    return imageAlias(image) + "."
        + quoteIdentifier(analysis.images[image].schema.fields[field].name);
}

/// Plans the rows of one statement: the alternatives (choices) with their joins and
/// conditions, and the value of every answer column.
class StatementPlanner {
public:
    StatementPlanner(const Analysis& analysis, Parameters& parameters,
        const std::vector<data::PlanTarget::KeySet>& keySets = {})
        : m_analysis(analysis)
        , m_parameters(parameters)
        , m_keySets(keySets)
    {
    }

    bool plan(std::vector<Text>& alternatives, QueryError& error)
    {
        const auto& columns = m_analysis.columns;
        m_values.resize(columns.size());
        m_calculated.resize(columns.size());
        m_types.resize(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const AnswerColumn& column = columns[c];
            if (column.calcCell)
                m_calcColumn.emplace(column.calcCell, c);
            const Calc* calc = column.calc();
            if (calc && !calc->expression.empty()) {
                if (!expressionTypes(calc->expression, m_analysis.elementFields, m_types[c], error))
                    return false;
                continue;
            }
            m_values[c] = columnOf(m_analysis, column.image, column.field);
        }
        for (const Choice& choice : m_analysis.choices) {
            std::vector<Text> terms;
            if (!choiceTerms(choice, terms, error))
                return false;
            m_conditioned = m_conditioned || !terms.empty();
            alternatives.push_back(joinTerms(terms, "AND", m_parameters.dialect()));
        }
        return true;
    }

    /// The value of an answer column before any summary.
    const Text& value(std::size_t column) const { return m_values[column]; }
    /// The type of the values a summary takes.
    FieldDef valueType(std::size_t column) const
    {
        const AnswerColumn& answer = m_analysis.columns[column];
        const Calc* calc = answer.calc();
        if (calc && !calc->expression.empty())
            return m_types[column][calc->expression.root];
        return m_analysis.images[answer.image].schema.fields[answer.field];
    }

    TermBudget& budget() { return m_budget; }
    /// True when an alternative has a condition or a join: not every row is an answer's.
    bool conditioned() const { return m_conditioned; }

private:
    /// The conditions of one alternative: the rows it takes of every image.
    bool choiceTerms(const Choice& choice, std::vector<Text>& terms, QueryError& error)
    {
        std::map<std::string, Text> representative;
        std::map<std::string, std::pair<std::size_t, std::size_t>> definedAt; // image, field
        for (std::size_t i = 0; i < choice.size(); ++i) {
            for (const ImageCell& cell : m_analysis.images[i].rows[choice[i]].cells) {
                for (const ElementOccurrence& definition : cell.cell->definitions) {
                    const Text column = columnOf(m_analysis, i, cell.field);
                    const std::string name = toUpper(definition.name);
                    auto [found, added] = representative.emplace(name, column);
                    if (added)
                        definedAt.emplace(name, std::pair(i, cell.field));
                    if (added || found->second == column)
                        continue;
                    if (!m_budget.take(definition.pos, error))
                        return false;
                    terms.push_back("(" + column + " = " + found->second + ")");
                    // A row joined to a row whose values of the field are known has one
                    // of them: a test that spares a look for the rows that have none.
                    const auto [image, field] = definedAt.at(name);
                    if (auto test = keyTest(i, cell.field, found->second))
                        terms.push_back(*test);
                    if (auto test = keyTest(image, field, column))
                        terms.push_back(*test);
                }
            }
        }
        FieldContext context;
        context.element = [&](const std::string& name) { return representative.at(name); };
        if (!calcValues(representative, error))
            return false;
        for (std::size_t i = 0; i < choice.size(); ++i) {
            for (const ImageCell& cell : m_analysis.images[i].rows[choice[i]].cells) {
                context.column = columnOf(m_analysis, i, cell.field);
                context.field = &m_analysis.images[i].schema.fields[cell.field];
                if (cell.cell->calc) {
                    // The conditions beside a calc are on its value; those on a summary
                    // hold for the groups.
                    const std::size_t column = m_calcColumn.at(cell.cell);
                    if (m_analysis.columns[column].isSummary())
                        continue;
                    context.column = m_values[column];
                    context.field = &m_analysis.columns[column].def;
                }
                if (!cellTerms(*cell.cell, context, m_parameters, m_budget, terms, error))
                    return false;
            }
        }
        return true;
    }

    /// The test of `value` against the known values of field `field` of image `image`, if
    /// they are known.
    std::optional<Text> keyTest(std::size_t image, std::size_t field, const Text& value) const
    {
        const std::string& name = m_analysis.images[image].schema.fields[field].name;
        for (const data::PlanTarget::KeySet& keys : m_keySets) {
            if (keys.table == image && keys.field == name)
                return std::string(data::KeyTest) + "(" + std::to_string(keys.set) + ", " + value
                    + ")";
        }
        return std::nullopt;
    }

    /// The value of every calculated column in one alternative, which must be the one
    /// it has in every other.
    bool calcValues(const std::map<std::string, Text>& representative, QueryError& error)
    {
        const auto element = [&](const std::string& name) { return representative.at(name); };
        for (std::size_t c = 0; c < m_analysis.columns.size(); ++c) {
            const Calc* calc = m_analysis.columns[c].calc();
            if (!calc || calc->expression.empty())
                continue;
            auto sql = expressionSql(calc->expression, m_types[c], element, m_parameters, error);
            if (!sql)
                return false;
            if (!m_calculated[c]) {
                m_values[c] = std::move(*sql);
                m_calculated[c] = true;
            } else if (m_values[c] != *sql) {
                error = makeError(ErrorCode::ExpressionSyntax, calc->pos,
                    "An example element of this calculation stands for different fields in "
                    "the alternative rows of the query.");
                return false;
            }
        }
        return true;
    }

    const Analysis& m_analysis;
    Parameters& m_parameters;
    // A copy (a few entries): the constructor's default is a temporary.
    const std::vector<data::PlanTarget::KeySet> m_keySets;
    TermBudget m_budget;
    std::vector<Text> m_values;
    std::vector<bool> m_calculated; // a calculated column's value is known
    std::vector<std::vector<FieldDef>> m_types; // of each expression's nodes
    std::map<const Cell*, std::size_t> m_calcColumn;
    bool m_conditioned = false;
};

/// The conditions on the summaries: they hold for the groups of the answer.
bool havingTerms(const Analysis& analysis, const std::vector<Text>& aggregates,
    Parameters& parameters, TermBudget& budget, std::vector<Text>& terms, QueryError& error)
{
    for (std::size_t c = 0; c < analysis.columns.size(); ++c) {
        const AnswerColumn& column = analysis.columns[c];
        if (!column.isSummary())
            continue;
        for (const Disjunction& disjunction : column.calcCell->conditions) {
            for (const Condition& condition : disjunction.alternatives) {
                if (condition.operand.kind == Operand::Kind::Element) {
                    error = makeError(ErrorCode::ExpressionSyntax, condition.operand.pos,
                        "A condition on a summary compares it with a value, not with an "
                        "example element.");
                    return false;
                }
            }
        }
        FieldContext context;
        context.column = aggregates[c];
        context.field = &column.def;
        if (!cellTerms(*column.calcCell, context, parameters, budget, terms, error))
            return false;
    }
    return true;
}

/// " FROM" and every image's rows under its alias.
std::string fromClause(const Analysis& analysis, const std::vector<std::string>& tables)
{
    std::string from = " FROM ";
    for (std::size_t i = 0; i < analysis.images.size(); ++i)
        from += (i > 0 ? ", " : "") + tables.at(i) + " AS " + imageAlias(i);
    return from;
}

} // namespace

namespace {

/// What of one image's table a copy of it needs: the fields the query uses, those that
/// join it to others, and (unless `filtered` is false or some row of the image has none)
/// the conditions of its own that its rows can meet.
struct StageTerms {
    std::vector<bool> used, linked;
    bool everyRow = true;
    Text filter; // unless everyRow
};

bool stageTerms(const Analysis& analysis, std::size_t imageIndex, Parameters& parameters,
    bool filtered, StageTerms& stage, QueryError& error)
{
    const Image& image = analysis.images[imageIndex];
    stage.used.assign(image.schema.fields.size(), false);
    stage.linked.assign(image.schema.fields.size(), false);
    for (const AnswerColumn& column : analysis.columns) {
        if (column.image == imageIndex)
            stage.used[column.field] = true;
    }
    TermBudget budget;
    std::vector<Text> rows;
    bool everyRow = !filtered;
    for (const ImageRow& row : image.rows) {
        std::vector<Text> terms;
        for (const ImageCell& cell : row.cells) {
            stage.used[cell.field] = true;
            bool usesElement = !cell.cell->definitions.empty();
            for (const Disjunction& disjunction : cell.cell->conditions) {
                for (const Condition& condition : disjunction.alternatives)
                    usesElement = usesElement || condition.operand.kind == Operand::Kind::Element;
            }
            stage.linked[cell.field] = stage.linked[cell.field] || usesElement;
            // The conditions beside a calc are on its value, which the copy can't know.
            if (cell.cell->calc || !filtered)
                continue;
            FieldContext context;
            context.column = quoteIdentifier(image.schema.fields[cell.field].name);
            context.field = &image.schema.fields[cell.field];
            if (!cellTerms(*cell.cell, context, parameters, budget, terms, error, true))
                return false;
        }
        everyRow = everyRow || terms.empty();
        rows.push_back(joinTerms(terms, "AND", parameters.dialect()));
    }
    stage.everyRow = everyRow;
    if (!everyRow)
        stage.filter = joinTerms(rows, "OR", parameters.dialect());
    return true;
}

/// The images other than `image` that an example element in field `field` joins it to.
std::vector<std::size_t> joinedOn(const Analysis& analysis, std::size_t image, std::size_t field)
{
    std::set<std::string> names;
    for (const ImageRow& row : analysis.images[image].rows) {
        for (const ImageCell& cell : row.cells) {
            if (cell.field != field)
                continue;
            for (const ElementOccurrence& definition : cell.cell->definitions)
                names.insert(toUpper(definition.name));
        }
    }
    std::vector<std::size_t> joined;
    for (std::size_t other = 0; other < analysis.images.size(); ++other) {
        bool shares = false;
        for (const ImageRow& row : analysis.images[other].rows) {
            for (const ImageCell& cell : row.cells) {
                for (const ElementOccurrence& definition : cell.cell->definitions)
                    shares = shares || names.count(toUpper(definition.name)) > 0;
            }
        }
        if (other != image && shares)
            joined.push_back(other);
    }
    return joined;
}

bool isWholeNumber(data::FieldType type)
{
    return type == data::FieldType::Short || type == data::FieldType::Long
        || type == data::FieldType::AutoIncrement;
}

/// The whole-number fields that join an image to another, each with the SELECT of its
/// values in the rows that can meet the image's own conditions, from a range of rowids
/// (its last two parameters); none for an image whose every row can.
bool planKeyValues(const Analysis& analysis, const data::PlanTarget& target,
    std::vector<data::AnswerWriter::Answer::KeyValues>& keys, QueryError& error)
{
    for (std::size_t image = 0; image < analysis.images.size(); ++image) {
        std::vector<Value> values;
        Parameters parameters(values, target.dialect);
        StageTerms stage;
        if (!stageTerms(analysis, image, parameters, true, stage, error))
            return false;
        if (stage.everyRow)
            continue;
        const auto& fields = analysis.images[image].schema.fields;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!stage.linked[f] || !isWholeNumber(fields[f].type))
                continue;
            static const int first = 0, last = 0;
            data::AnswerWriter::Answer::KeyValues key {image, fields[f].name, {}, {}};
            key.joined = joinedOn(analysis, image, f);
            if (key.joined.empty())
                continue;
            const Text select = "SELECT " + quoteIdentifier(fields[f].name) + " FROM "
                + target.tables.at(image) + " WHERE (" + stage.filter + ") AND _rowid_ BETWEEN "
                + parameters.add(&first, Value(int64_t {0})) + " AND "
                + parameters.add(&last, Value(int64_t {0}));
            key.rows.select = select.render(target.dialect, values, key.rows.parameters);
            key.rows.columns = {fields[f].name};
            keys.push_back(std::move(key));
        }
    }
    return true;
}

} // namespace

bool planJoinedRows(const Analysis& analysis, const data::sql::Dialect& dialect,
    const std::vector<std::string>& tables, std::size_t image, std::string& select,
    std::vector<Value>& parameters, QueryError& error)
{
    std::vector<Value> values;
    Parameters bound(values, dialect);
    StatementPlanner rows(analysis, bound);
    std::vector<Text> alternatives;
    if (!rows.plan(alternatives, error))
        return false;
    const Text counts = "SELECT count(*), count(DISTINCT " + imageAlias(image) + "._rowid_)"
        + fromClause(analysis, tables) + " WHERE (" + joinTerms(alternatives, "OR", dialect) + ")";
    parameters.clear();
    select = counts.render(dialect, values, parameters);
    return true;
}

bool planQuery(const Analysis& analysis, const data::PlanTarget& target,
    data::AnswerWriter::Answer& plan, QueryError& error)
{
    plan = data::AnswerWriter::Answer {};
    std::vector<Value> values;
    Parameters parameters(values, target.dialect);
    StatementPlanner rows(analysis, parameters, target.keySets);
    std::vector<Text> alternatives;
    if (!rows.plan(alternatives, error))
        return false;

    Text select = "SELECT ";
    std::vector<Text> aggregates(analysis.columns.size());
    std::vector<Text> groups;
    for (std::size_t c = 0; c < analysis.columns.size(); ++c) {
        const AnswerColumn& column = analysis.columns[c];
        if (column.isSummary()) {
            // "per TABLE": each row of that table once, however often the joins repeat it.
            const std::optional<Text> perRow = column.perImage
                ? std::optional<Text>(imageAlias(*column.perImage) + "._rowid_")
                : std::nullopt;
            auto summary = summarySql(
                *column.calc(), rows.value(c), rows.valueType(c), parameters, error, perRow);
            if (!summary)
                return false;
            aggregates[c] = std::move(*summary);
        } else {
            aggregates[c] = rows.value(c);
            groups.push_back(rows.value(c));
        }
        if (c > 0)
            select += ", ";
        plan.rows.columns.push_back("c" + std::to_string(c + 1));
        select += aggregates[c] + " AS " + quoteIdentifier(plan.rows.columns.back());
        plan.schema.fields.push_back(column.def);
    }
    select += fromClause(analysis, target.tables) + " WHERE ("
        + joinTerms(alternatives, "OR", target.dialect) + ")";
    if (target.range) {
        // One part of the answer: the rows that one range of a table's rows takes part in.
        const Text rowid = imageAlias(target.range->table) + "._rowid_";
        select += " AND " + rowid + " BETWEEN "
            + parameters.add(&target.range->first, Value(target.range->first)) + " AND "
            + parameters.add(&target.range->last, Value(target.range->last));
    }
    if (!target.foundRowCounter.empty()) {
        // The last condition, and on every image's rows: the engine tests it once for
        // each row that met the others.
        std::string rowids;
        for (std::size_t i = 0; i < analysis.images.size(); ++i)
            rowids += (i > 0 ? ", " : "") + imageAlias(i) + "._rowid_";
        select += " AND " + std::string(target.foundRowCounter) + "(" + rowids + ")";
    }
    if (analysis.distinct && !analysis.grouped) {
        // Distinct rows as groups of all the columns, listed in the order the answer is
        // sorted by: one sort then both groups the rows and puts them in answer order.
        std::string grouping;
        for (std::size_t index : analysis.sortOrder)
            grouping += (grouping.empty() ? " GROUP BY " : ", ") + std::to_string(index + 1);
        select += grouping;
    }
    if (analysis.grouped) {
        Text list;
        for (const Text& group : groups)
            list += (list.empty() ? "" : ", ") + group;
        if (!list.empty())
            select += " GROUP BY " + list;
        std::vector<Text> having;
        if (!havingTerms(analysis, aggregates, parameters, rows.budget(), having, error))
            return false;
        if (!having.empty())
            select += " HAVING " + joinTerms(having, "AND", target.dialect);
    }
    plan.rows.select = select.render(target.dialect, values, plan.rows.parameters);

    for (std::size_t index : analysis.sortOrder)
        plan.order.push_back({index, analysis.columns[index].check == CheckKind::CheckDescending});
    // Rows of summaries stand for groups, which the parts of an answer would split. Where
    // every row of a table is in the answer, the merge of the parts costs more than the
    // one sort that the whole answer takes.
    plan.inParts = !analysis.grouped && rows.conditioned();
    plan.distinct = analysis.distinct && !analysis.grouped;
    for (std::size_t i = 0; i < analysis.images.size(); ++i)
        plan.aliases.push_back(imageName(i));
    return analysis.images.size() < 2 || !target.keySets.empty() || target.range
        || planKeyValues(analysis, target, plan.keyValues, error);
}

bool planStage(const Analysis& analysis, std::size_t imageIndex, const data::sql::Dialect& dialect,
    const std::string& source, bool filtered, data::AnswerWriter::Stage& plan, QueryError& error)
{
    plan = data::AnswerWriter::Stage {};
    const Image& image = analysis.images[imageIndex];
    std::vector<Value> values;
    Parameters parameters(values, dialect);
    StageTerms stage;
    if (!stageTerms(analysis, imageIndex, parameters, filtered, stage, error))
        return false;
    std::string columns;
    for (std::size_t f = 0; f < stage.used.size(); ++f) {
        if (!stage.used[f])
            continue;
        const std::string& name = image.schema.fields[f].name;
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(name);
        plan.rows.columns.push_back(name);
        if (stage.linked[f])
            plan.indexed.push_back(name);
    }
    Text select = "SELECT " + columns + " FROM " + source;
    if (!stage.everyRow)
        select += " WHERE " + stage.filter;
    plan.rows.select = select.render(dialect, values, plan.rows.parameters);
    return true;
}

} // namespace host::qbe
