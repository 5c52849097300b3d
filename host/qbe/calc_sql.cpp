// Calculations and summaries as SQL.
#include "host/qbe/calc_sql.h"

#include "host/base/text.h"
#include "host/qbe/images.h"
#include "host/qbe/literals.h"

namespace host::qbe {

namespace {

using data::sql::Text;
using Node = Expression::Node;

/// How tightly an SQL piece binds: a child is put in parentheses only where its
/// operator binds looser than its place needs, so that long chains stay flat (an engine's
/// parser takes about a hundred nested parentheses).
enum class Binding { Sum, Product, Unary, Primary };

class ExpressionWriter {
public:
    ExpressionWriter(const Expression& expression, const std::vector<data::FieldDef>& types,
        const std::function<Text(const std::string&)>& element, Parameters& parameters)
        : m_expression(expression)
        , m_types(types)
        , m_element(element)
        , m_parameters(parameters)
    {
    }

    Text write(std::size_t index, Binding& binding)
    {
        const Node& node = m_expression.nodes[index];
        binding = Binding::Primary;
        switch (node.kind) {
        case Node::Kind::Element:
            return m_element(toUpper(node.element));
        case Node::Kind::Number:
            return m_parameters.add(&node, parseNumber(node.text).value_or(data::Value()));
        case Node::Kind::Text:
            return m_parameters.add(&node, data::Value(node.text));
        case Node::Kind::Negate:
            // The blank keeps two signs from reading as the start of an SQL comment.
            binding = Binding::Unary;
            return "- " + operand(node.left, Binding::Unary);
        case Node::Kind::Add:
            if (typeClass(m_types[index].type) == TypeClass::Text)
                return "(" + joined(index) + ")";
            binding = Binding::Sum;
            return operand(node.left, Binding::Sum) + " + " + operand(node.right, Binding::Product);
        case Node::Kind::Subtract:
            binding = Binding::Sum;
            return operand(node.left, Binding::Sum) + " - " + operand(node.right, Binding::Product);
        case Node::Kind::Multiply:
            binding = Binding::Product;
            return operand(node.left, Binding::Product) + " * "
                + operand(node.right, Binding::Unary);
        case Node::Kind::Divide:
            // Whole numbers divide without losing the fraction; by zero the result is blank.
            binding = Binding::Product;
            return operand(node.left, Binding::Product) + " * 1.0 / "
                + operand(node.right, Binding::Unary);
        }
        return "NULL";
    }

private:
    Text operand(std::size_t index, Binding needed)
    {
        Binding binding = Binding::Primary;
        Text sql = write(index, binding);
        return binding < needed ? "(" + sql + ")" : sql;
    }

    /// The texts a chain of "+" joins, in order; a blank one joins as nothing.
    Text joined(std::size_t index)
    {
        const Node& node = m_expression.nodes[index];
        if (node.kind == Node::Kind::Add)
            return joined(node.left) + " || " + joined(node.right);
        return m_parameters.dialect().ifBlank(operand(index, Binding::Primary), "''");
    }

    const Expression& m_expression;
    const std::vector<data::FieldDef>& m_types;
    const std::function<Text(const std::string&)>& m_element;
    Parameters& m_parameters;
};

} // namespace

std::optional<Text> expressionSql(const Expression& expression,
    const std::vector<data::FieldDef>& types,
    const std::function<Text(const std::string&)>& element, Parameters& parameters,
    QueryError& error)
{
    Binding binding = Binding::Primary;
    Text sql
        = ExpressionWriter(expression, types, element, parameters).write(expression.root, binding);
    const Node& root = expression.nodes[expression.root];
    const bool calculated = root.kind != Node::Kind::Element && root.kind != Node::Kind::Number;
    if (calculated && typeClass(types[expression.root].type) == TypeClass::Number) {
        const auto round = parameters.function("velta_round15", error);
        if (!round)
            return std::nullopt;
        return *round + "(" + sql + ")";
    }
    return binding == Binding::Primary ? sql : "(" + sql + ")";
}

std::optional<Text> summarySql(const Calc& calc, const Text& values, const data::FieldDef& type,
    const Parameters& parameters, QueryError& error, const std::optional<Text>& perRow)
{
    const Text counted
        = typeClass(type.type) == TypeClass::Text ? "NULLIF(" + values + ", '')" : values;
    // The lowest and the highest are the same however often a row repeats.
    if (perRow && calc.summary != Summary::Min && calc.summary != Summary::Max) {
        const bool count = calc.summary == Summary::Count;
        const std::string_view name = count ? "velta_count_per"
            : calc.summary == Summary::Sum  ? "velta_sum_per"
                                            : "velta_avg_per";
        const auto once = parameters.function(name, error);
        const auto round = once && !count ? parameters.function("velta_round15", error) : once;
        if (!once || !round)
            return std::nullopt;
        const Text aggregate = *once + "(" + *perRow + ", " + (count ? counted : values) + ")";
        return count ? aggregate : *round + "(" + aggregate + ")";
    }
    // Sums and averages add without rounding errors piling up, to 15 significant digits.
    const auto compensated = [&](std::string_view aggregate) -> std::optional<Text> {
        const auto sum = parameters.function(aggregate, error);
        const auto round = sum ? parameters.function("velta_round15", error) : std::nullopt;
        if (!round)
            return std::nullopt;
        return *round + "(" + *sum + "(" + std::string(calc.unique ? "DISTINCT " : "") + values
            + "))";
    };
    switch (calc.summary) {
    case Summary::Count:
        return calc.all ? "COUNT(" + counted + ")" : "COUNT(DISTINCT " + counted + ")";
    case Summary::Sum:
        return compensated("velta_sum");
    case Summary::Average:
        return compensated("velta_avg");
    case Summary::Min:
        return "MIN(" + counted + ")";
    case Summary::Max:
        return "MAX(" + counted + ")";
    case Summary::None:
        break;
    }
    return values;
}

} // namespace host::qbe
