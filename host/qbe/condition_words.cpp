// Filters in words: each condition by its kind and the field's type, alternatives as
// "or" (or "any of N values"), the conditions of a cell joined by "and", summaries with
// the fields they group by; refusals found by the same checks the planner makes.
#include "host/qbe/condition_words.h"

#include "host/data/query_storage.h"
#include "host/qbe/calc_types.h"
#include "host/qbe/cell_parser.h"
#include "host/qbe/condition_sql.h"
#include "host/qbe/images.h"

#include <algorithm>

namespace host::qbe {

namespace {

using Kind = Condition::Kind;
using PieceKind = ValueText::Piece::Kind;

/// Alternatives of plain equality past this many are said as "any of N values".
constexpr std::size_t ListedValues = 2;

// Decides between words of time, such as "before", and words of size, such as "less than".
bool isTimeLike(TypeClass type)
{
    return type == TypeClass::Date || type == TypeClass::Time || type == TypeClass::Timestamp;
}

// Gives the words for the operator alone; negation and the remark about blanks are added by
// conditionWords.
std::string comparisonWords(CompareOp op, TypeClass type)
{
    const bool time = isTimeLike(type);
    switch (op) {
    case CompareOp::Equal:
        return "equals";
    case CompareOp::NotEqual:
        return "is not";
    case CompareOp::Less:
        return time ? "before" : "less than";
    case CompareOp::Greater:
        return time ? "after" : "greater than";
    case CompareOp::LessEqual:
        return time ? "on or before" : "at most";
    case CompareOp::GreaterEqual:
        return time ? "on or after" : "at least";
    }
    return "equals";
}

std::string operandWords(const Operand& operand)
{
    switch (operand.kind) {
    case Operand::Kind::Element:
        return "_" + operand.element;
    case Operand::Kind::Today:
        if (operand.todayOffset == 0)
            return "today";
        // The sign is written apart from the number, hence the absolute value: an offset of -3
        // gives "today - 3 days".
        return "today " + std::string(operand.todayOffset < 0 ? "- " : "+ ")
            + std::to_string(std::abs(operand.todayOffset)) + " days";
    case Operand::Kind::Value:
        break;
    }
    return operand.value.text();
}

/// A pattern of one text between wildcards at either end: "starts with S".
std::string patternWords(const ValueText& value, bool negated)
{
    const auto& pieces = value.pieces;
    const auto isText = [](const ValueText::Piece& piece) { return piece.kind == PieceKind::Text; };
    const auto isRun
        = [](const ValueText::Piece& piece) { return piece.kind == PieceKind::AnyRun; };
    const std::string no = negated ? "does not " : "";
    // The short phrases need exactly these shapes. A single-character wildcard, or text on both
    // sides of a run, falls through to the general "matches" wording at the end.
    if (pieces.size() == 2 && isText(pieces[0]) && isRun(pieces[1]))
        return no + (negated ? "start with " : "starts with ") + pieces[0].text;
    if (pieces.size() == 2 && isRun(pieces[0]) && isText(pieces[1]))
        return no + (negated ? "end with " : "ends with ") + pieces[1].text;
    if (pieces.size() == 3 && isRun(pieces[0]) && isText(pieces[1]) && isRun(pieces[2]))
        return no + (negated ? "contain " : "contains ") + pieces[1].text;
    // With nothing but runs there is no text to quote, so the negated form is worded directly and
    // does not use the "does not" prefix.
    if (std::all_of(pieces.begin(), pieces.end(), isRun))
        return negated ? "is blank" : "is not blank";
    // Shows the pattern as text() gives it, with a legend, because the wildcard signs are not
    // self-explanatory.
    return no + (negated ? "match " : "matches ") + value.text()
        + " (.. any characters, @ one, any case)";
}

// The wording has to follow what ConditionWriter makes of the same condition, including which rows
// with blank fields are kept; change the two together.
std::string conditionWords(const Condition& condition, TypeClass type)
{
    const bool negated = condition.negated;
    switch (condition.kind) {
    case Kind::Blank:
        return negated ? "is not blank" : "is blank";
    case Kind::Like:
        return (negated ? "does not sound like " : "sounds like ")
            + operandWords(condition.operand);
    case Kind::Match:
        if (condition.operand.value.hasWildcards())
            return patternWords(condition.operand.value, negated);
        if (type == TypeClass::Text && condition.operand.value.text().empty())
            return negated ? "is not blank" : "is blank";
        // The remark reflects the SQL side, where a negated condition is met whenever the positive
        // one is not true, and so also by a blank field.
        return negated ? "is not " + operandWords(condition.operand) + " (blanks are kept by not)"
                       : "equals " + operandWords(condition.operand);
    case Kind::Compare:
        break;
    }
    std::string words = comparisonWords(condition.op, type) + " " + operandWords(condition.operand);
    if (negated)
        words = "not " + words;
    // Only without "not": negating "<>" asks again for equality, which a blank field does not
    // meet, so the remark would be wrong there.
    if (condition.op == CompareOp::NotEqual && !negated)
        words += " (blanks are kept by <>)";
    return words;
}

// True for a bare value that can be listed by its text alone. An empty value is excluded because
// it would leave nothing to read in the list, and an explicit "=" is excluded because its kind is
// Compare.
bool isPlainEquality(const Condition& condition)
{
    return condition.kind == Kind::Match && !condition.negated
        && condition.operand.kind == Operand::Kind::Value && !condition.operand.value.hasWildcards()
        && !condition.operand.value.text().empty();
}

std::string disjunctionWords(const Disjunction& disjunction, TypeClass type)
{
    const auto& alternatives = disjunction.alternatives;
    // Two values are spelled out and three become "equals any of 3 values". A single alternative
    // of another sort makes the whole list be written out, since the short form would hide it.
    if (alternatives.size() > ListedValues
        && std::all_of(alternatives.begin(), alternatives.end(), isPlainEquality))
        return "equals any of " + std::to_string(alternatives.size()) + " values";
    std::string words;
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        std::string one = conditionWords(alternatives[i], type);
        // "equals A or B" rather than "equals A or equals B".
        if (i > 0 && isPlainEquality(alternatives[i]) && isPlainEquality(alternatives[i - 1]))
            one = operandWords(alternatives[i].operand);
        words += (i > 0 ? " or " : "") + one;
    }
    return words;
}

// An empty list gives an empty string, which describeFilter uses to tell that there is nothing to
// say.
std::string conditionsWords(const std::vector<Disjunction>& conditions, TypeClass type)
{
    std::string words;
    for (std::size_t i = 0; i < conditions.size(); ++i)
        words += (i > 0 ? " and " : "") + disjunctionWords(conditions[i], type);
    return words;
}

std::string summaryWords(Summary summary)
{
    switch (summary) {
    case Summary::Count:
        return "count";
    case Summary::Sum:
        return "sum";
    case Summary::Average:
        return "average";
    case Summary::Min:
        return "lowest";
    case Summary::Max:
        return "highest";
    case Summary::None:
        break;
    }
    return {};
}

// Builds one phrase from left to right: a count of Title grouped by Artist and named Titles reads
// "count of Title per Artist as Titles". Conditions come last because they apply to the result of
// the calculation.
std::string calcWords(const Calc& calc, const data::FieldDef& field,
    const std::vector<std::string>& groupFields, const std::vector<Disjunction>& conditions)
{
    // A calculation without an expression of its own works on the field it stands under.
    std::string of = calc.expression.empty() ? field.name : calc.expression.written;
    std::string words;
    if (calc.summary == Summary::None) {
        words = "the calculation " + of;
    } else {
        words = summaryWords(calc.summary) + " of " + of;
        if (calc.all)
            words += ", every value";
        if (calc.unique)
            words += ", each value once";
        // The first group field is introduced by "per" and the others follow after commas, as in
        // "per Artist, Year".
        for (std::size_t i = 0; i < groupFields.size(); ++i)
            words += (i == 0 ? " per " : ", ") + groupFields[i];
        if (!calc.per.empty())
            words += ", each " + calc.per + " row once";
    }
    if (!calc.asName.empty())
        words += " as " + calc.asName;
    // A plain calculation is made for each row, so its conditions choose rows; a summary has one
    // result per group, so they choose groups.
    if (!conditions.empty())
        words += (calc.summary == Summary::None ? ", rows kept where " : ", groups kept where ")
            + conditionsWords(conditions, typeClass(field.type));
    return words;
}

std::string typeWords(TypeClass type)
{
    switch (type) {
    case TypeClass::Number:
        return "a number";
    case TypeClass::Date:
        return "a date";
    case TypeClass::Time:
        return "a time";
    case TypeClass::Timestamp:
        return "a date and time";
    case TypeClass::Logical:
        return "True or False";
    case TypeClass::Text:
        return "a text";
    case TypeClass::Binary:
        return "no condition";
    }
    return "a value";
}

/// The value of the cell that the error points at, when it points at one.
const ValueText* valueAt(const Cell& cell, const QueryError& error)
{
    // Matches by line and column, since an error carries a position and no pointer. The pointer
    // returned leads into the cell and is valid only while the cell is.
    for (const Disjunction& disjunction : cell.conditions) {
        for (const Condition& condition : disjunction.alternatives) {
            const Pos pos = condition.operand.value.pos;
            if (condition.operand.kind == Operand::Kind::Value && pos.line == error.line
                && pos.column == error.column)
                return &condition.operand.value;
        }
    }
    return nullptr;
}

// Also called when parsing failed, so the cell may be only partly filled; whatever it holds is
// merely searched for the value at the error's position.
std::string refusalWords(const Cell& cell, const data::FieldDef& field, const QueryError& error)
{
    const TypeClass type = typeClass(field.type);
    if (error.code == ErrorCode::TypeMismatch || error.code == ErrorCode::NoSuchDate) {
        // Names the type that is needed when the error lies at a typed value of a field that is
        // not text. Everything else gets the general wording of the code with its detail.
        if (const ValueText* value = valueAt(cell, error); value && type != TypeClass::Text)
            return typeWords(type) + " is needed here: " + value->text();
    }
    std::string words(errorWording(error.code));
    if (!error.detail.empty())
        words += " " + error.detail;
    return words;
}

/// The checks the planner makes of the cell's conditions under `field`.
bool checkCell(const Cell& cell, const data::FieldDef& field, QueryError& error)
{
    // A copy, because the conditions of a calculation apply to its result, whose type may differ
    // from the field's; calcField puts that result in here.
    data::FieldDef conditionsOn = field;
    if (cell.calc) {
        bool usesElements = false;
        for (const auto& node : cell.calc->expression.nodes)
            usesElements = usesElements || node.kind == Expression::Node::Kind::Element;
        // An element's field is the query's to know; a summary of the field itself is not.
        if (usesElements)
            return true;
        if (!calcField(*cell.calc, field, {}, {}, conditionsOn, error))
            return false;
    }
    // Parameters keeps a reference to this vector, so it has to be declared first and live as
    // long.
    std::vector<data::Value> values;
    Parameters parameters(values, data::answerDialect());
    TermBudget budget;
    std::vector<data::sql::Text> terms;
    FieldContext context;
    // The SQL written here is thrown away and never run; cellTerms is called for its refusals
    // alone, so the names need not exist in a table.
    context.column = "v";
    context.field = &conditionsOn;
    context.element = [](const std::string&) { return data::sql::Text("e"); };

    return cellTerms(cell, context, parameters, budget, terms, error);
}

} // namespace

// Words a parsed cell without checking it; describeFilter runs the checks first, so that a filter
// the planner would refuse is not described as if it worked.
std::string cellWords(
    const Cell& cell, const data::FieldDef& field, const std::vector<std::string>& groupFields)
{
    if (cell.calc)
        return calcWords(*cell.calc, field, groupFields, cell.conditions);
    return conditionsWords(cell.conditions, typeClass(field.type));
}

FilterMeaning describeFilter(std::string_view filter, const data::FieldDef& field,
    const std::vector<std::string>& groupFields)
{
    FilterMeaning meaning;
    const scan::Line line {1, filter};
    Cell cell;
    // The checks run only on a cell that parsed. On a refusal the function returns with errorWords
    // set and the description left empty.
    if (!parseCell(line, scan::Span {filter, 0}, cell, meaning.error)
        || !checkCell(cell, field, meaning.error)) {
        meaning.errorWords = refusalWords(cell, field, meaning.error);
        return meaning;
    }
    meaning.isCalc = cell.calc.has_value();
    // A summary names its field inside ("count of Title per Artist").
    const std::string words = cellWords(cell, field, groupFields);
    if (!words.empty())
        meaning.words = meaning.isCalc ? words : field.name + " " + words;
    // The first link continues existing words after a comma, or starts the sentence if there are
    // none: "Artist is linked by _x, linked by _y".
    for (const auto& definition : cell.definitions)
        meaning.words += (meaning.words.empty() ? field.name + " is" : ",") + " linked by _"
            + definition.name;
    return meaning;
}

std::string groupedNumber(long long number)
{
    // The sign is set aside until the end, so that it is not counted as a digit: -123456 must not
    // become "-,123,456".
    std::string digits = std::to_string(number < 0 ? -number : number);
    // Works from the right, so a comma already inserted does not shift the places still to come:
    // "1234567" becomes "1234,567" and then "1,234,567". Three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return (number < 0 ? "-" : "") + digits;
}

} // namespace host::qbe
