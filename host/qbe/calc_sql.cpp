// Calculations and summaries as SQL.
#include "calc_sql.h"

#include "host/base/text.h"
#include "host/qbe/images.h"
#include "host/qbe/literals.h"

namespace host::qbe {

namespace {

using Node = Expression::Node;

std::string nodeSql(const Expression& expression, std::size_t index,
    const std::vector<data::FieldDef>& types,
    const std::function<std::string(const std::string&)>& element, Parameters& parameters)
{
    const Node& node = expression.nodes[index];
    const auto operand
        = [&](std::size_t i) { return nodeSql(expression, i, types, element, parameters); };
    switch (node.kind) {
    case Node::Kind::Element:
        return element(toUpper(node.element));
    case Node::Kind::Number:
        return parameters.add(&node, parseNumber(node.text).value_or(data::Value()));
    case Node::Kind::Text:
        return parameters.add(&node, data::Value(node.text));
    case Node::Kind::Negate:
        return "(- " + operand(node.left) + ")";
    case Node::Kind::Add:
        // A blank text joins as nothing; a blank number leaves the sum blank.
        if (typeClass(types[index].type) == TypeClass::Text)
            return "(IFNULL(" + operand(node.left) + ", '') || IFNULL(" + operand(node.right)
                + ", ''))";
        return "(" + operand(node.left) + " + " + operand(node.right) + ")";
    case Node::Kind::Subtract:
        return "(" + operand(node.left) + " - " + operand(node.right) + ")";
    case Node::Kind::Multiply:
        return "(" + operand(node.left) + " * " + operand(node.right) + ")";
    case Node::Kind::Divide:
        // Whole numbers divide without losing the fraction; by zero the result is blank.
        return "(CAST(" + operand(node.left) + " AS REAL) / " + operand(node.right) + ")";
    }
    return "NULL";
}

} // namespace

std::string expressionSql(const Expression& expression, const std::vector<data::FieldDef>& types,
    const std::function<std::string(const std::string&)>& element, Parameters& parameters)
{
    std::string sql = nodeSql(expression, expression.root, types, element, parameters);
    const Node& root = expression.nodes[expression.root];
    const bool calculated = root.kind != Node::Kind::Element && root.kind != Node::Kind::Number;
    if (calculated && typeClass(types[expression.root].type) == TypeClass::Number)
        return "velta_round15(" + sql + ")";
    return sql;
}

std::string summarySql(const Calc& calc, const std::string& values, const data::FieldDef& type)
{
    const std::string counted
        = typeClass(type.type) == TypeClass::Text ? "NULLIF(" + values + ", '')" : values;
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
