// Conditions, summaries and calculations put into words.
#include "host/qbe/condition_words.h"

#include "host/qbe/cell_parser.h"

namespace host::qbe {

namespace {

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

/// A pattern in words: "starts with", "ends with", "contains", else the pattern itself.
std::string patternWords(const ValueText& value)
{
    const auto& pieces = value.pieces;
    using Kind = ValueText::Piece::Kind;
    const auto isRun = [](const ValueText::Piece& piece) { return piece.kind == Kind::AnyRun; };
    if (pieces.size() == 2 && pieces[0].kind == Kind::Text && isRun(pieces[1]))
        return "starts with " + quoted(pieces[0].text) + " (any case)";
    if (pieces.size() == 2 && isRun(pieces[0]) && pieces[1].kind == Kind::Text)
        return "ends with " + quoted(pieces[1].text) + " (any case)";
    if (pieces.size() == 3 && isRun(pieces[0]) && pieces[1].kind == Kind::Text && isRun(pieces[2]))
        return "contains " + quoted(pieces[1].text) + " (any case)";
    return "matches the pattern " + quoted(value.text())
        + " (.. any run of characters, @ one character, any case)";
}

std::string operandWords(const Operand& operand)
{
    switch (operand.kind) {
    case Operand::Kind::Element:
        return "the value of the example element _" + operand.element;
    case Operand::Kind::Today:
        if (operand.todayOffset == 0)
            return "today";
        return "today " + std::string(operand.todayOffset > 0 ? "+ " : "- ")
            + std::to_string(std::abs(operand.todayOffset)) + " days";
    case Operand::Kind::Value:
        break;
    }
    return quoted(operand.value.text());
}

std::string_view compareWords(CompareOp op)
{
    switch (op) {
    case CompareOp::Equal:
        return "is equal to";
    case CompareOp::NotEqual:
        return "is not equal to";
    case CompareOp::Less:
        return "is less than";
    case CompareOp::Greater:
        return "is greater than";
    case CompareOp::LessEqual:
        return "is at most";
    case CompareOp::GreaterEqual:
        return "is at least";
    }
    return "";
}

std::string conditionWords(const Condition& condition)
{
    std::string words;
    switch (condition.kind) {
    case Condition::Kind::Match:
        if (condition.operand.kind == Operand::Kind::Value
            && condition.operand.value.hasWildcards())
            words = patternWords(condition.operand.value);
        else
            words = "is " + operandWords(condition.operand) + " (exactly)";
        break;
    case Condition::Kind::Compare:
        words = std::string(compareWords(condition.op)) + " " + operandWords(condition.operand);
        break;
    case Condition::Kind::Like:
        words = "sounds like " + operandWords(condition.operand);
        break;
    case Condition::Kind::Blank:
        return condition.negated ? "is not blank" : "is blank";
    }
    return condition.negated ? "does not hold: " + words : words;
}

std::string disjunctionWords(const Disjunction& disjunction)
{
    std::string words;
    for (const auto& alternative : disjunction.alternatives) {
        if (!words.empty())
            words += " or ";
        words += conditionWords(alternative);
    }
    return words;
}

std::string conjunctionWords(const std::vector<Disjunction>& conditions)
{
    std::string words;
    for (const auto& disjunction : conditions) {
        if (!words.empty())
            words += ", and ";
        words += disjunctionWords(disjunction);
    }
    return words;
}

std::string calcWords(std::string_view field, const Calc& calc, FilterMeaning& meaning)
{
    meaning.summary = calc.summary;
    meaning.calculation = calc.summary == Summary::None;
    const std::string of = calc.expression.empty() ? std::string(field) : calc.expression.written;
    std::string words;
    if (calc.summary == Summary::None) {
        words = "calculates " + of;
    } else {
        words = "the " + std::string(summaryName(calc.summary)) + " of " + of;
        if (calc.unique)
            words += " (each value once)";
        else if (calc.all)
            words += " (every value, repeats too)";
        words += " for each group of the other fields";
    }
    if (!calc.asName.empty())
        words += ", as " + calc.asName;
    return words;
}

} // namespace

std::string_view summaryName(Summary summary)
{
    switch (summary) {
    case Summary::Count:
        return "count";
    case Summary::Sum:
        return "sum";
    case Summary::Average:
        return "average";
    case Summary::Min:
        return "lowest value";
    case Summary::Max:
        return "highest value";
    case Summary::None:
        break;
    }
    return "";
}

FilterMeaning readFilter(std::string_view field, std::string_view filter)
{
    FilterMeaning meaning;
    scan::Line line;
    line.number = 1;
    line.text = filter;
    Cell cell;
    QueryError error;
    if (!parseCell(line, {filter, 0}, cell, error)) {
        meaning.words = "does not read as a condition: " + error.message();
        return meaning;
    }
    meaning.parsed = true;
    const std::string name(field);
    std::string words;
    if (cell.calc) {
        words = calcWords(field, *cell.calc, meaning);
        if (!cell.conditions.empty())
            words += meaning.calculation ? ", keeping the rows where it "
                                         : ", keeping the groups where it ";
    } else if (!cell.conditions.empty()) {
        words = name + " ";
    }
    words += conjunctionWords(cell.conditions);
    for (const auto& element : cell.definitions)
        words += (words.empty() ? "" : "; ") + std::string("joined through the example element _")
            + element.name;
    meaning.words = std::move(words);
    return meaning;
}

} // namespace host::qbe
