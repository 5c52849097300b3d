// Calculations and summaries as SQL.
#include "host/qbe/calc_sql.h"

#include "host/base/text.h"
#include "host/qbe/images.h"
#include "host/qbe/literals.h"

namespace host::qbe {

namespace {

using Node = Expression::Node;

/// How tightly an SQL piece binds: a child is put in parentheses only where its
/// operator binds looser than its place needs, so that long chains stay flat (SQLite's
/// parser takes about a hundred nested parentheses).
enum class Binding { Sum, Product, Unary, Primary };

class ExpressionWriter {
public:
    ExpressionWriter(const Expression& expression, const std::vector<data::FieldDef>& types,
        const std::function<std::string(const std::string&)>& element, Parameters& parameters)
        : m_expression(expression)
        , m_types(types)
        , m_element(element)
        , m_parameters(parameters)
    {
    }

    std::string write(std::size_t index, Binding& binding)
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
    std::string operand(std::size_t index, Binding needed)
    {
        Binding binding = Binding::Primary;
        std::string sql = write(index, binding);
        return binding < needed ? "(" + sql + ")" : sql;
    }

    /// The texts a chain of "+" joins, in order; a blank one joins as nothing.
    std::string joined(std::size_t index)
    {
        const Node& node = m_expression.nodes[index];
        if (node.kind == Node::Kind::Add)
            return joined(node.left) + " || " + joined(node.right);
        return "IFNULL(" + operand(index, Binding::Primary) + ", '')";
    }

    const Expression& m_expression;
    const std::vector<data::FieldDef>& m_types;
    const std::function<std::string(const std::string&)>& m_element;
    Parameters& m_parameters;
};

} // namespace

std::string expressionSql(const Expression& expression, const std::vector<data::FieldDef>& types,
    const std::function<std::string(const std::string&)>& element, Parameters& parameters)
{
    Binding binding = Binding::Primary;
    std::string sql
        = ExpressionWriter(expression, types, element, parameters).write(expression.root, binding);
    const Node& root = expression.nodes[expression.root];
    const bool calculated = root.kind != Node::Kind::Element && root.kind != Node::Kind::Number;
    if (calculated && typeClass(types[expression.root].type) == TypeClass::Number)
        return "velta_round15(" + sql + ")";
    return binding == Binding::Primary ? sql : "(" + sql + ")";
}

std::string summarySql(const Calc& calc, const std::string& values, const data::FieldDef& type,
    const std::string& perRow)
{
    const std::string counted
        = typeClass(type.type) == TypeClass::Text ? "NULLIF(" + values + ", '')" : values;
    if (!perRow.empty()) {
        switch (calc.summary) {
        case Summary::Count:
            return "velta_count_per(" + perRow + ", " + counted + ")";
        case Summary::Sum:
            return "velta_round15(velta_sum_per(" + perRow + ", " + values + "))";
        case Summary::Average:
            return "velta_round15(velta_avg_per(" + perRow + ", " + values + "))";
        case Summary::Min:
        case Summary::Max:
        case Summary::None:
            break; // the lowest and the highest are the same however often a row repeats
        }
    }
    switch (calc.summary) {
    case Summary::Count:
        return calc.all ? "COUNT(" + counted + ")" : "COUNT(DISTINCT " + counted + ")";
    case Summary::Sum:
        return "velta_round15(velta_sum(" + std::string(calc.unique ? "DISTINCT " : "") + values
            + "))";
    case Summary::Average:
        return "velta_round15(velta_avg(" + std::string(calc.unique ? "DISTINCT " : "") + values
            + "))";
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
