// SQL for an analysed query: each condition by its field's type, the alternatives
// joined by OR, the answer columns and their sort order.
#include "planner.h"

#include "host/base/text.h"
#include "host/data/sql.h"
#include "host/qbe/literals.h"
#include "host/qbe/text_fold.h"

#include <functional>
#include <map>

namespace host::qbe {

using data::Value;
using data::sql::quoteIdentifier;

namespace {

/// The parameters of one statement; a condition met in several alternatives binds
/// its value once.
class Parameters {
public:
    explicit Parameters(std::vector<Value>& values)
        : m_values(values)
    {
    }

    std::string add(const void* key, Value value)
    {
        auto found = m_byKey.find(key);
        if (found != m_byKey.end())
            return "?" + std::to_string(found->second);
        m_values.push_back(std::move(value));
        const std::size_t number = m_values.size();
        m_byKey.emplace(key, number);
        return "?" + std::to_string(number);
    }

private:
    std::vector<Value>& m_values;
    std::map<const void*, std::size_t> m_byKey;
};

/// Joins terms with AND or OR as a balanced tree, so that long lists stay shallow.
std::string joinTerms(
    const std::vector<std::string>& terms, std::size_t begin, std::size_t end, std::string_view op)
{
    if (begin == end)
        return op == "AND" ? "1" : "0";
    if (end - begin == 1)
        return terms[begin];
    const std::size_t middle = begin + (end - begin) / 2;
    return "(" + joinTerms(terms, begin, middle, op) + " " + std::string(op) + " "
        + joinTerms(terms, middle, end, op) + ")";
}

std::string joinTerms(const std::vector<std::string>& terms, std::string_view op)
{
    return joinTerms(terms, 0, terms.size(), op);
}

std::string_view sqlOperator(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
        return "=";
    case CompareOp::NotEqual:
        return "<>";
    case CompareOp::Less:
        return "<";
    case CompareOp::Greater:
        return ">";
    case CompareOp::LessEqual:
        return "<=";
    case CompareOp::GreaterEqual:
        return ">=";
    }
    return "=";
}

/// "a OP b"; "<>" also holds where a is blank.
std::string comparison(const std::string& left, CompareOp op, const std::string& right)
{
    if (op == CompareOp::NotEqual)
        return "(NOT IFNULL(" + left + " = " + right + ", 0))";
    return "(" + left + " " + std::string(sqlOperator(op)) + " " + right + ")";
}

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string describe(const data::FieldDef& field)
{
    return "\"" + field.name + "\" (" + field.typeSpec() + ")";
}

struct FieldContext {
    std::string column; // the field's SQL expression
    const data::FieldDef* field = nullptr;
    /// The SQL expression an example element stands for (name in upper case).
    std::function<std::string(const std::string&)> element;
};

class ConditionWriter {
public:
    ConditionWriter(const FieldContext& context, Parameters& parameters)
        : m_context(context)
        , m_parameters(parameters)
    {
    }

    bool write(const Condition& condition, std::string& sql, QueryError& error)
    {
        std::string term;
        if (!writePositive(condition, term, error))
            return false;
        sql = condition.negated ? "(NOT IFNULL(" + term + ", 0))" : term;
        return true;
    }

private:
    bool mismatch(Pos pos, const std::string& what, QueryError& error) const
    {
        error = makeError(ErrorCode::TypeMismatch, pos,
            what + " does not fit the field " + describe(*m_context.field) + ".");
        return false;
    }

    std::string blank() const
    {
        if (typeClass(m_context.field->type) == TypeClass::Text)
            return "(" + m_context.column + " IS NULL OR " + m_context.column + " = '')";
        return "(" + m_context.column + " IS NULL)";
    }

    bool writePositive(const Condition& condition, std::string& sql, QueryError& error)
    {
        const TypeClass type = typeClass(m_context.field->type);
        const Operand& operand = condition.operand;
        if (condition.kind == Condition::Kind::Blank) {
            sql = blank();
            return true;
        }
        if (type == TypeClass::Binary)
            return mismatch(condition.pos, "A condition", error);
        if (operand.kind == Operand::Kind::Element) {
            const std::string other = m_context.element(toUpper(operand.element));
            if (condition.kind == Condition::Kind::Like) {
                sql = "(velta_soundex(" + m_context.column + ") = velta_soundex(" + other + "))";
                return true;
            }
            if (type == TypeClass::Logical && condition.op != CompareOp::Equal
                && condition.op != CompareOp::NotEqual)
                return mismatch(condition.pos, "An order comparison", error);
            sql = comparison(m_context.column, condition.op, other);
            return true;
        }
        if (condition.kind == Condition::Kind::Like) {
            if (type != TypeClass::Text)
                return mismatch(condition.pos, "\"like\"", error);
            const std::string code = soundex(operand.value.text());
            const std::string parameter
                = m_parameters.add(&condition, code.empty() ? Value() : Value(code));
            sql = "(velta_soundex(" + m_context.column + ") = " + parameter + ")";
            return true;
        }
        if (operand.kind == Operand::Kind::Today) {
            if (type != TypeClass::Date && type != TypeClass::Timestamp)
                return mismatch(operand.pos, "\"today\"", error);
            const std::string parameter
                = m_parameters.add(&condition, Value(todayIso(operand.todayOffset)));
            sql = comparison(dateColumn(type, true), condition.op, parameter);
            return true;
        }
        if (type == TypeClass::Text)
            return writeText(condition, sql);
        if (operand.value.hasWildcards())
            return mismatch(operand.value.pos, "A pattern", error);
        Value value;
        bool dateOnly = false;
        if (!typedValue(operand.value, type, value, dateOnly, error))
            return false;
        if (type == TypeClass::Logical && condition.op != CompareOp::Equal
            && condition.op != CompareOp::NotEqual)
            return mismatch(condition.pos, "An order comparison", error);
        sql = comparison(
            dateColumn(type, dateOnly), condition.op, m_parameters.add(&condition, value));
        return true;
    }

    /// A timestamp compared with a date alone is compared by its date part.
    std::string dateColumn(TypeClass type, bool dateOnly) const
    {
        if (type == TypeClass::Timestamp && dateOnly)
            return "substr(" + m_context.column + ", 1, 10)";
        return m_context.column;
    }

    bool typedValue(const ValueText& text, TypeClass type, Value& value, bool& dateOnly,
        QueryError& error) const
    {
        const std::string written = text.text();
        std::string iso;
        DateParse parsed = DateParse::Ok;
        switch (type) {
        case TypeClass::Number:
            if (auto number = parseNumber(written)) {
                value = *number;
                return true;
            }
            return mismatch(text.pos, "\"" + written + "\" is no number and", error);
        case TypeClass::Logical:
            if (auto logical = parseLogical(written)) {
                value = Value(*logical ? 1 : 0);
                return true;
            }
            return mismatch(text.pos, "\"" + written + "\" is no logical value and", error);
        case TypeClass::Date:
            parsed = parseDate(written, iso);
            break;
        case TypeClass::Time:
            parsed = parseTime(written, iso);
            break;
        case TypeClass::Timestamp:
            parsed = parseTimestamp(written, iso, dateOnly);
            break;
        case TypeClass::Text:
        case TypeClass::Binary:
            break;
        }
        if (parsed == DateParse::NoSuchDate) {
            error = makeError(
                ErrorCode::NoSuchDate, text.pos, "\"" + written + "\" is no day of the calendar.");
            return false;
        }
        if (parsed == DateParse::NotADate)
            return mismatch(text.pos, "\"" + written + "\"", error);
        value = Value(iso);
        return true;
    }

    bool writeText(const Condition& condition, std::string& sql)
    {
        const ValueText& value = condition.operand.value;
        const std::string& column = m_context.column;
        if (condition.kind == Condition::Kind::Compare) {
            sql = comparison(
                column, condition.op, m_parameters.add(&condition, Value(value.text())));
            return true;
        }
        const std::string literal = value.text();
        if (!value.hasWildcards()) {
            if (literal.empty()) {
                sql = blank();
                return true;
            }
            sql = "(" + column + " = " + m_parameters.add(&condition, Value(literal)) + ")";
            return true;
        }
        bool ascii = true;
        for (const auto& piece : value.pieces)
            ascii = ascii && isAscii(piece.text);
        std::string pattern;
        bool escaped = false;
        using Kind = ValueText::Piece::Kind;
        for (const auto& piece : value.pieces) {
            if (piece.kind == Kind::AnyRun) {
                pattern += ascii ? '%' : '*';
                continue;
            }
            if (piece.kind == Kind::OneChar) {
                pattern += ascii ? '_' : '?';
                continue;
            }
            for (char c : ascii ? piece.text : foldCase(piece.text)) {
                if (ascii && (c == '%' || c == '_' || c == '\\')) {
                    pattern += '\\';
                    escaped = true;
                }
                if (!ascii && (c == '*' || c == '?' || c == '[')) {
                    pattern += '[';
                    pattern += c;
                    pattern += ']';
                    continue;
                }
                pattern += c;
            }
        }
        // SQLite's LIKE folds ASCII letters only, which is all an ASCII pattern needs;
        // a pattern with other letters is matched against the folded text. An ESCAPE
        // clause, which costs every row a little, only where the pattern needs one.
        const std::string parameter = m_parameters.add(&condition, Value(pattern));
        sql = ascii ? "(" + column + " LIKE " + parameter + (escaped ? " ESCAPE '\\')" : ")")
                    : "(velta_fold(" + column + ") GLOB " + parameter + ")";
        return true;
    }

    const FieldContext& m_context;
    Parameters& m_parameters;
};

bool cellTerms(const Cell& cell, const FieldContext& context, Parameters& parameters,
    std::vector<std::string>& terms, QueryError& error, bool localOnly = false)
{
    for (const Disjunction& disjunction : cell.conditions) {
        bool usesElement = false;
        for (const Condition& condition : disjunction.alternatives)
            usesElement = usesElement || condition.operand.kind == Operand::Kind::Element;
        if (localOnly && usesElement)
            continue;
        std::vector<std::string> alternatives;
        for (const Condition& condition : disjunction.alternatives) {
            std::string sql;
            if (!ConditionWriter(context, parameters).write(condition, sql, error))
                return false;
            alternatives.push_back(std::move(sql));
        }
        terms.push_back(joinTerms(alternatives, "OR"));
    }
    return true;
}

std::string imageAlias(std::size_t image)
{
    return quoteIdentifier("t" + std::to_string(image + 1));
}

std::string columnOf(const Analysis& analysis, std::size_t image, std::size_t field)
{
    return imageAlias(image) + "."
        + quoteIdentifier(analysis.images[image].schema.fields[field].name);
}

/// The conditions of one alternative: the rows it takes of every image.
bool choiceTerms(const Analysis& analysis, const Choice& choice, Parameters& parameters,
    std::vector<std::string>& terms, QueryError& error)
{
    std::map<std::string, std::string> representative;
    for (std::size_t i = 0; i < choice.size(); ++i) {
        for (const ImageCell& cell : analysis.images[i].rows[choice[i]].cells) {
            for (const ElementOccurrence& definition : cell.cell->definitions) {
                const std::string column = columnOf(analysis, i, cell.field);
                auto [found, added] = representative.emplace(toUpper(definition.name), column);
                if (!added && found->second != column)
                    terms.push_back("(" + column + " = " + found->second + ")");
            }
        }
    }
    FieldContext context;
    context.element = [&](const std::string& name) { return representative.at(name); };
    for (std::size_t i = 0; i < choice.size(); ++i) {
        for (const ImageCell& cell : analysis.images[i].rows[choice[i]].cells) {
            context.column = columnOf(analysis, i, cell.field);
            context.field = &analysis.images[i].schema.fields[cell.field];
            if (!cellTerms(*cell.cell, context, parameters, terms, error))
                return false;
        }
    }
    return true;
}

} // namespace

bool planQuery(
    const Analysis& analysis, const std::vector<std::string>& tables, Plan& plan, QueryError& error)
{
    plan = Plan {};
    Parameters parameters(plan.parameters);
    std::vector<std::string> alternatives;
    std::size_t termCount = 0;
    for (const Choice& choice : analysis.choices) {
        std::vector<std::string> terms;
        if (!choiceTerms(analysis, choice, parameters, terms, error))
            return false;
        termCount += terms.size() + 1;
        if (termCount > MaxTerms) {
            error = makeError(ErrorCode::TooManyAlternatives, analysis.images.front().pos,
                "The rows and conditions of the query give more than " + std::to_string(MaxTerms)
                    + " terms.");
            return false;
        }
        alternatives.push_back(joinTerms(terms, "AND"));
    }

    std::string select = "SELECT ";
    for (std::size_t c = 0; c < analysis.columns.size(); ++c) {
        const AnswerColumn& column = analysis.columns[c];
        if (c > 0)
            select += ", ";
        plan.columns.push_back("c" + std::to_string(c + 1));
        select += columnOf(analysis, column.image, column.field) + " AS "
            + quoteIdentifier(plan.columns.back());
        plan.answer.fields.push_back(column.def);
    }
    select += " FROM ";
    for (std::size_t i = 0; i < analysis.images.size(); ++i) {
        if (i > 0)
            select += ", ";
        select += tables.at(i) + " AS " + imageAlias(i);
    }
    select += " WHERE " + joinTerms(alternatives, "OR");
    if (analysis.distinct) {
        // Distinct rows as groups of all the columns, listed in the order the answer is
        // sorted by: one sort then both groups the rows and puts them in answer order.
        std::string groups;
        for (std::size_t index : analysis.sortOrder)
            groups += (groups.empty() ? " GROUP BY " : ", ") + std::to_string(index + 1);
        select += groups;
    }
    plan.select = select;

    for (std::size_t index : analysis.sortOrder)
        plan.order.push_back({index, analysis.columns[index].check == CheckKind::CheckDescending});
    return true;
}

bool planStage(const Analysis& analysis, std::size_t imageIndex, const std::string& source,
    StagePlan& plan, QueryError& error)
{
    plan = StagePlan {};
    const Image& image = analysis.images[imageIndex];
    std::vector<bool> used(image.schema.fields.size(), false);
    std::vector<bool> linked(image.schema.fields.size(), false);
    for (const AnswerColumn& column : analysis.columns) {
        if (column.image == imageIndex)
            used[column.field] = true;
    }
    Parameters parameters(plan.parameters);
    std::vector<std::string> rows;
    bool everyRow = false;
    for (const ImageRow& row : image.rows) {
        std::vector<std::string> terms;
        for (const ImageCell& cell : row.cells) {
            used[cell.field] = true;
            bool usesElement = !cell.cell->definitions.empty();
            for (const Disjunction& disjunction : cell.cell->conditions) {
                for (const Condition& condition : disjunction.alternatives)
                    usesElement = usesElement || condition.operand.kind == Operand::Kind::Element;
            }
            linked[cell.field] = linked[cell.field] || usesElement;
            FieldContext context;
            context.column = quoteIdentifier(image.schema.fields[cell.field].name);
            context.field = &image.schema.fields[cell.field];
            if (!cellTerms(*cell.cell, context, parameters, terms, error, true))
                return false;
        }
        everyRow = everyRow || terms.empty();
        rows.push_back(joinTerms(terms, "AND"));
    }
    std::string columns;
    for (std::size_t f = 0; f < used.size(); ++f) {
        if (!used[f])
            continue;
        const std::string& name = image.schema.fields[f].name;
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(name);
        plan.fields.push_back(name);
        if (linked[f])
            plan.linkedFields.push_back(name);
    }
    plan.select = "SELECT " + columns + " FROM " + source;
    if (!everyRow)
        plan.select += " WHERE " + joinTerms(rows, "OR");
    return true;
}

} // namespace host::qbe
