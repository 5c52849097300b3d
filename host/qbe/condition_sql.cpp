// Conditions as SQL: comparisons by type, patterns, sound-alike, blank and today.
#include "host/qbe/condition_sql.h"

#include "host/base/text.h"
#include "host/base/text_fold.h"
#include "host/qbe/images.h"
#include "host/qbe/literals.h"

#include <algorithm>

namespace host::qbe {

using data::Value;
using data::sql::Text;

// Keyed by address, not by content: two equal values under different addresses become two
// parameters, while one address met again gets its first parameter back and the new value is
// dropped. The object behind a key must therefore keep its address, and its meaning, for as long
// as this Parameters is used.
Text Parameters::add(const void* key, Value value)
{
    auto found = m_byKey.find(key);
    if (found != m_byKey.end())
        return Text::parameter(found->second);
    m_values.push_back(std::move(value));
    // The index is the position in the caller's vector, so values already there when the statement
    // began are counted too. Nothing may be removed or reordered while parameters are still being
    // handed out.
    const std::size_t index = m_values.size() - 1;
    m_byKey.emplace(key, index);
    return Text::parameter(index);
}

std::optional<std::string> Parameters::function(std::string_view name, QueryError& error) const
{
    auto called = m_dialect.function(name);
    if (!called) {
        // Built from scratch without a position, because the refusal concerns the engine and not a
        // place in the query; resetting also clears what an earlier failure left behind.
        error = QueryError {};
        error.code = ErrorCode::NotHere;
        error.detail
            = "The engine of the query's tables has no function " + std::string(name) + ".";
    }
    return called;
}

// One budget has to be shared by everything that goes into the same statement, or the limit would
// hold for each part separately.
bool TermBudget::take(Pos pos, QueryError& error)
{
    // Counts before comparing, so term 20000 is still granted and term 20001 is refused. The count
    // is not taken back, which means later calls on this budget fail as well.
    if (++m_used <= MaxTerms)
        return true;
    error = makeError(ErrorCode::TooManyAlternatives, pos,
        "The conditions, their alternatives and the joins of the query give more than "
            + std::to_string(MaxTerms) + " terms.");
    return false;
}

namespace {

/// Terms joined in flat runs of at most this many, the runs joined the same way:
/// an engine's parser may take only about thirty nested parentheses, its expression trees a
/// thousand levels, and a run is one level of the one and this many of the other.
constexpr std::size_t JoinRun = 64;

// Recursive, over the half-open range from begin to end, which must not be empty; joinTerms
// answers the empty list itself before coming here.
Text joinRange(
    const std::vector<Text>& terms, std::size_t begin, std::size_t end, std::string_view op)
{
    const std::size_t count = end - begin;
    // A lone term comes back without extra parentheses, so each term must already be safe to place
    // next to AND or OR.
    if (count == 1)
        return terms[begin];
    // Finds the smallest power of 64 that splits the range into at most 64 runs. For 5000 terms
    // the step grows from 1 to 64 to 4096, giving runs of 4096 and 904; the recursion then splits
    // these with step 64, and those pieces with step 1. The step stays below the count, so the
    // recursion ends.
    std::size_t step = 1;
    while (count > step * JoinRun)
        step *= JoinRun;
    Text out = "(";
    for (std::size_t at = begin; at < end; at += step) {
        if (at > begin)
            out += " " + std::string(op) + " ";
        out += joinRange(terms, at, std::min(end, at + step), op);
    }
    return out + ")";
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
Text comparison(
    const Text& left, CompareOp op, const Text& right, const data::sql::Dialect& dialect)
{
    // In SQL an equality with NULL is neither true nor false, so a plain "<>" would lose rows with
    // a NULL; asking that the equality is not true keeps them.
    if (op == CompareOp::NotEqual)
        return dialect.notTrue(left + " = " + right);
    return "(" + left + " " + std::string(sqlOperator(op)) + " " + right + ")";
}

bool isAscii(std::string_view text)
{
    for (char c : text) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there and
        // pass as ASCII.
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

std::string describe(const data::FieldDef& field)
{
    return "\"" + field.name + "\" (" + field.typeSpec() + ")";
}

// Writes the conditions of one field, one write() at a time. It keeps references to the context
// and the parameters, so both must outlive it, and equality() tells only of the latest write().
class ConditionWriter {
public:
    ConditionWriter(const FieldContext& context, Parameters& parameters)
        : m_context(context)
        , m_parameters(parameters)
    {
    }

    bool write(const Condition& condition, Text& sql, QueryError& error)
    {
        // Cleared first, so that an equality noted for the previous condition is not taken for
        // this one.
        m_equality = {};
        Text term;
        if (!writePositive(condition, term, error))
            return false;
        // disjunctionTerm builds its IN list from the column and parameter alone and ignores the
        // SQL text, so a negated equality left here would turn into its opposite.
        if (condition.negated)
            m_equality = {};
        // Negation uses notTrue for the same reason as "<>": a condition that is NULL for a blank
        // field counts as not met, and the row is kept.
        sql = condition.negated ? dialect().notTrue(term) : term;
        return true;
    }

    /// After write(): for a plain equality with a value, the column it compares and the
    /// parameter; both empty for any other condition.
    struct Equality {
        Text column;
        Text parameter;
    };
    const Equality& equality() const { return m_equality; }

private:
    const data::sql::Dialect& dialect() const { return m_parameters.dialect(); }

    // Returns false always, so a caller can report and leave in one statement. The text passed in
    // is the start of a sentence that goes on with "does not fit the field".
    bool mismatch(Pos pos, const std::string& what, QueryError& error) const
    {
        error = makeError(ErrorCode::TypeMismatch, pos,
            what + " does not fit the field " + describe(*m_context.field) + ".");
        return false;
    }

    Text blank() const
    {
        // A text field counts as blank when it holds an empty string as well as when it is NULL;
        // other types have only NULL.
        if (typeClass(m_context.field->type) == TypeClass::Text)
            return "(" + m_context.column + " IS NULL OR " + m_context.column + " = '')";
        return "(" + m_context.column + " IS NULL)";
    }

    /// "column OP parameter", noting a plain equality.
    Text compareWith(const Text& column, CompareOp op, const Text& parameter)
    {
        if (op == CompareOp::Equal)
            m_equality = {column, parameter};
        return comparison(column, op, parameter, dialect());
    }

    // Writes the condition as if it had no "not"; write() adds that. The order of the tests
    // matters: blank comes first because it suits every type, even binary, and elements come
    // before the branches that read a typed value.
    bool writePositive(const Condition& condition, Text& sql, QueryError& error)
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
            const Text other = m_context.element(toUpper(operand.element));
            if (condition.kind == Condition::Kind::Like) {
                const auto sounds = m_parameters.function("velta_soundex", error);
                if (!sounds)
                    return false;
                sql = "(" + *sounds + "(" + m_context.column + ") = " + *sounds + "(" + other
                    + "))";
                return true;
            }
            // Logical fields know only equal and not equal; the same rule is applied to typed
            // values further down.
            if (type == TypeClass::Logical && condition.op != CompareOp::Equal
                && condition.op != CompareOp::NotEqual)
                return mismatch(condition.pos, "An order comparison", error);
            // Calls comparison directly rather than compareWith: the right side is another
            // expression, not a parameter, and must stay out of the IN list.
            sql = comparison(m_context.column, condition.op, other, dialect());
            return true;
        }
        if (condition.kind == Condition::Kind::Like) {
            if (type != TypeClass::Text)
                return mismatch(condition.pos, "\"like\"", error);
            const auto sounds = m_parameters.function("velta_soundex", error);
            if (!sounds)
                return false;
            // The code of the typed text is worked out once here, and the engine computes only the
            // column's. Both sides must use the same sound-alike rules or nothing would match. A
            // text without a code is bound as a default Value instead of an empty string.
            const std::string code = soundex(operand.value.text());
            const Text parameter
                = m_parameters.add(&condition, code.empty() ? Value() : Value(code));
            sql = "(" + *sounds + "(" + m_context.column + ") = " + parameter + ")";
            return true;
        }
        if (operand.kind == Operand::Kind::Today) {
            if (type != TypeClass::Date && type != TypeClass::Timestamp)
                return mismatch(operand.pos, "\"today\"", error);
            // The day is worked out when the SQL is written and bound as a value, so a statement
            // kept and run on a later day would still compare with the old date.
            const Text parameter
                = m_parameters.add(&condition, Value(todayIso(operand.todayOffset)));
            // Passing true makes a timestamp compare by its day, so a row from 14:30 today equals
            // "today".
            sql = compareWith(dateColumn(type, true), condition.op, parameter);
            return true;
        }
        if (type == TypeClass::Text)
            return writeText(condition, sql, error);
        // Patterns are for text fields, which have left by now; other types need a complete value.
        if (operand.value.hasWildcards())
            return mismatch(operand.value.pos, "A pattern", error);
        Value value;
        bool dateOnly = false;
        // Only the timestamp branch can set dateOnly; for the rest it stays false and the column
        // is compared whole.
        if (!typedValue(operand.value, type, value, dateOnly, error))
            return false;
        if (type == TypeClass::Logical && condition.op != CompareOp::Equal
            && condition.op != CompareOp::NotEqual)
            return mismatch(condition.pos, "An order comparison", error);
        sql = compareWith(
            dateColumn(type, dateOnly), condition.op, m_parameters.add(&condition, value));
        return true;
    }

    /// A timestamp compared with a date alone is compared by its date part.
    Text dateColumn(TypeClass type, bool dateOnly) const
    {
        // Keeps the ten characters of a year-month-day date: "2024-03-05 14:30:00" becomes
        // "2024-03-05". As this is a different column text, date-only equalities and full
        // timestamps end up in separate IN lists.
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
        // writePositive has dealt with both types before it calls this, so the two cases only
        // complete the switch.
        case TypeClass::Text:
        case TypeClass::Binary:
            break;
        }
        // Told apart from text that is no date at all, so that the message can say the day itself
        // does not exist.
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

    bool writeText(const Condition& condition, Text& sql, QueryError& error)
    {
        const ValueText& value = condition.operand.value;
        const Text& column = m_context.column;
        // An explicit operator takes the value as its text: no pattern is built, an empty value is
        // not read as blank, and no equality is noted for the IN list.
        if (condition.kind == Condition::Kind::Compare) {
            sql = comparison(
                column, condition.op, m_parameters.add(&condition, Value(value.text())), dialect());
            return true;
        }
        const std::string literal = value.text();
        if (!value.hasWildcards()) {
            // An empty value means a blank field, so it also finds NULL, which an equality with ''
            // would miss.
            if (literal.empty()) {
                sql = blank();
                return true;
            }
            sql = compareWith(
                column, CompareOp::Equal, m_parameters.add(&condition, Value(literal)));
            return true;
        }
        bool ascii = true;
        for (const auto& piece : value.pieces)
            ascii = ascii && isAscii(piece.text);
        // A pattern with letters beyond ASCII is matched against the folded text.
        std::optional<std::string> fold;
        // One letter beyond ASCII in any piece moves the whole pattern from LIKE to folded GLOB.
        // That needs both the fold function and GLOB, so an engine lacking either is refused
        // before a parameter is added.
        if (!ascii) {
            fold = m_parameters.function("velta_fold", error);
            if (!fold)
                return false;
            if (!dialect().hasGlob()) {
                error = QueryError {};
                error.code = ErrorCode::NotHere;
                error.detail = "The engine of the query's tables has no GLOB.";
                return false;
            }
        }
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
            // The pattern is folded here and the column by the engine's function, so the two must
            // fold alike for the match to work.
            for (char c : ascii ? piece.text : foldCase(piece.text)) {
                // Typed characters that LIKE would read as wildcards, and the escape character
                // itself, get a backslash. The text "50%" followed by any run becomes "50\%%".
                if (ascii && (c == '%' || c == '_' || c == '\\')) {
                    pattern += '\\';
                    escaped = true;
                }
                // GLOB is given no escape character; a special character stands for itself inside
                // brackets, so a typed "*" becomes "[*]".
                if (!ascii && (c == '*' || c == '?' || c == '[')) {
                    pattern += '[';
                    pattern += c;
                    pattern += ']';
                    continue;
                }
                pattern += c;
            }
        }
        // Matching without case folds ASCII letters only, which is all an ASCII pattern
        // needs. An ESCAPE clause, which costs every row a little, only where the pattern
        // needs one.
        const Text parameter = m_parameters.add(&condition, Value(pattern));
        sql = ascii ? "(" + dialect().likeWithoutCase(column, parameter, escaped) + ")"
                    : "(" + *fold + "(" + column + ") GLOB " + parameter + ")";
        return true;
    }

    const FieldContext& m_context;
    Parameters& m_parameters;
    Equality m_equality;
};

/// The alternatives of one disjunction: equalities with values on one column become
/// one IN list, which an engine compiles in time linear in its length (a long chain of OR
/// takes it quadratic time).
bool disjunctionTerm(const Disjunction& disjunction, const FieldContext& context,
    Parameters& parameters, TermBudget& budget, Text& term, QueryError& error)
{
    std::vector<Text> alternatives;
    std::map<Text, std::vector<Text>> listOf; // column -> parameters
    std::vector<Text> listOrder;
    ConditionWriter writer(context, parameters);
    // Every alternative takes a term of the budget, even one that later shares an IN list. With 1,
    // 2 and anything over 10 on a number field, the comparison is kept as it is, the two
    // equalities are gathered, and the result is "((v > 10) OR (v IN (1, 2)))" with parameters for
    // the numbers.
    for (const Condition& condition : disjunction.alternatives) {
        if (!budget.take(condition.pos, error))
            return false;
        Text sql;
        if (!writer.write(condition, sql, error))
            return false;
        const auto& equality = writer.equality();
        if (equality.column.empty()) {
            alternatives.push_back(std::move(sql));
            continue;
        }
        auto [found, added] = listOf.try_emplace(equality.column);
        // The map sorts by column text; this second list keeps the order in which the columns were
        // first met.
        if (added)
            listOrder.push_back(equality.column);
        found->second.push_back(equality.parameter);
    }
    for (const Text& column : listOrder) {
        const auto& values = listOf[column];
        if (values.size() == 1) {
            alternatives.push_back("(" + column + " = " + values.front() + ")");
            continue;
        }
        Text list;
        for (const Text& value : values)
            list += (list.empty() ? "" : ", ") + value.inList();
        alternatives.push_back("(" + column + " IN (" + list + "))");
    }
    term = joinTerms(alternatives, "OR", parameters.dialect());
    return true;
}

} // namespace

Text joinTerms(
    const std::vector<Text>& terms, std::string_view op, const data::sql::Dialect& dialect)
{
    // joinRange cannot take an empty range, and the neutral value lets a caller place the result
    // in a larger condition unchanged.
    if (terms.empty())
        return dialect.truth(op == "AND");
    return joinRange(terms, 0, terms.size(), op);
}

bool cellTerms(const Cell& cell, const FieldContext& context, Parameters& parameters,
    TermBudget& budget, std::vector<Text>& terms, QueryError& error, bool localOnly)
{
    for (const Disjunction& disjunction : cell.conditions) {
        bool usesElement = false;
        // A disjunction is left out whole when one alternative uses an element. Dropping just that
        // alternative would make the condition stricter and lose rows that it could have let
        // through.
        for (const Condition& condition : disjunction.alternatives)
            usesElement = usesElement || condition.operand.kind == Operand::Kind::Element;
        if (localOnly && usesElement)
            continue;
        Text term;
        // On failure the terms of earlier conditions are already in the list, so a caller should
        // discard it.
        if (!disjunctionTerm(disjunction, context, parameters, budget, term, error))
            return false;
        terms.push_back(std::move(term));
    }
    return true;
}

} // namespace host::qbe
