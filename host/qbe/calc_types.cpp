// Types and names of calculated answer fields.
#include "host/qbe/calc_types.h"

#include "host/base/text.h"
#include "host/qbe/images.h"

#include <algorithm>

namespace host::qbe {

namespace {

using data::FieldDef;
using data::FieldType;
using Node = Expression::Node;

// Caps the width of every calculated Alpha field, for a constant as well as for two joined texts:
// widths 200 and 100 give 255, not 300.
constexpr int MaxAlphaWidth = 255;

FieldDef ofType(FieldType type, int width = 0)
{
    FieldDef def;
    def.type = type;
    def.width = width;
    return def;
}

bool isText(const FieldDef& def)
{
    return typeClass(def.type) == TypeClass::Text;
}

bool isNumber(const FieldDef& def)
{
    return typeClass(def.type) == TypeClass::Number;
}

bool isMoney(const FieldDef& def)
{
    return def.type == FieldType::Money;
}

// The article is part of each phrase so that a message can take it as it stands: "it has a text
// and a date here".
std::string kindName(const FieldDef& def)
{
    switch (typeClass(def.type)) {
    case TypeClass::Text:
        return "a text";
    case TypeClass::Number:
        return "a number";
    case TypeClass::Date:
        return "a date";
    case TypeClass::Time:
        return "a time";
    case TypeClass::Timestamp:
        return "a timestamp";
    case TypeClass::Logical:
        return "a logical value";
    case TypeClass::Binary:
        return "binary data";
    }
    return "a value";
}

// Only the operator kinds have a sign. Elements and constants fall to the blank, but
// expressionTypes has dealt with those before it asks for one.
char operatorChar(Node::Kind kind)
{
    switch (kind) {
    case Node::Kind::Add:
        return '+';
    case Node::Kind::Subtract:
    case Node::Kind::Negate:
        return '-';
    case Node::Kind::Multiply:
        return '*';
    case Node::Kind::Divide:
        return '/';
    default:
        return ' ';
    }
}

/// Control characters never stand in a field name: a tab typed into the text becomes a
/// blank.
std::string fieldName(std::string_view text)
{
    std::string name;
    for (char c : text)
        name += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return utf8Prefix(name, MaxFieldNameLength);
}

// The first letter must be a lower-case a to z, since the shift is plain arithmetic: 's' becomes
// 'S', while a letter already upper case would turn into another character. The words of
// summaryWord fit, and the empty one for Summary::None passes through.
std::string capitalised(std::string word)
{
    if (!word.empty())
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

} // namespace

std::string summaryWord(Summary summary)
{
    switch (summary) {
    case Summary::Count:
        return "count";
    case Summary::Sum:
        return "sum";
    case Summary::Average:
        return "average";
    case Summary::Min:
        return "min";
    case Summary::Max:
        return "max";
    case Summary::None:
        break;
    }
    return {};
}

// Fills `types` in one forward pass: each node's result goes to its own index, where a later
// operator reads it through node.left or node.right. On failure the entries from the failing node
// on still hold an empty FieldDef, so `types` is usable only after true.
bool expressionTypes(const Expression& expression, const ElementFields& elements,
    std::vector<FieldDef>& types, QueryError& error)
{
    // Operands come before the nodes that use them.
    types.assign(expression.nodes.size(), FieldDef {});
    for (std::size_t i = 0; i < expression.nodes.size(); ++i) {
        const Node& node = expression.nodes[i];
        switch (node.kind) {
        case Node::Kind::Element: {
            // The keys of `elements` are in upper case, so the name must be converted here;
            // "_cust" and "_CUST" then mean the same element.
            auto found = elements.find(toUpper(node.element));
            if (found == elements.end()) {
                error = makeError(ErrorCode::UndefinedElement, node.pos,
                    "Write the element alone in a field to give it its values.");
                return false;
            }
            types[i] = found->second;
            // A calculated answer takes over the values of an AutoIncrement field but not its
            // numbering, so the type becomes Long here. calcField does the same for a calc without
            // an expression.
            if (types[i].type == FieldType::AutoIncrement)
                types[i].type = FieldType::Long;
            continue;
        }
        case Node::Kind::Number:
            types[i] = ofType(FieldType::Number);
            continue;
        case Node::Kind::Text:
            // The width follows the length of the constant, held between 1 and 255: an empty text
            // still gets width 1, and one of 300 characters gets 255.
            types[i] = ofType(FieldType::Alpha,
                std::clamp(static_cast<int>(utf8Length(node.text)), 1, MaxAlphaWidth));
            continue;
        case Node::Kind::Negate:
            // Negation has only a left operand, so it is finished here, before the code below the
            // switch reads both sides.
            if (!isNumber(types[node.left])) {
                error = makeError(ErrorCode::TypeMismatch, node.pos,
                    "\"-\" takes a number; it has " + kindName(types[node.left]) + " here.");
                return false;
            }
            types[i] = ofType(isMoney(types[node.left]) ? FieldType::Money : FieldType::Number);
            continue;
        default:
            break;
        }
        const FieldDef& left = types[node.left];
        const FieldDef& right = types[node.right];
        const std::string op(1, operatorChar(node.kind));
        if (node.kind == Node::Kind::Add && isText(left) && isText(right)) {
            // A text of any type but Alpha makes the joined result a Memo, without a width. Two
            // Alpha fields add theirs: 40 and 30 give 70.
            const bool memo = left.type != FieldType::Alpha || right.type != FieldType::Alpha;
            types[i] = memo
                ? ofType(FieldType::Memo)
                : ofType(FieldType::Alpha, std::min(MaxAlphaWidth, left.width + right.width));
            continue;
        }
        if (!isNumber(left) || !isNumber(right)) {
            const std::string takes = node.kind == Node::Kind::Add
                ? "\"+\" adds two numbers or joins two texts"
                : "\"" + op + "\" takes two numbers";
            error = makeError(ErrorCode::TypeMismatch, node.pos,
                takes + "; it has " + kindName(left) + " and " + kindName(right) + " here.");
            return false;
        }
        // Money plus or minus a number, or times a number, is money.
        bool money = false;
        switch (node.kind) {
        case Node::Kind::Add:
        case Node::Kind::Subtract:
            money = isMoney(left) || isMoney(right);
            break;
        case Node::Kind::Multiply:
            // Exactly one side must be money: money times 3 is money, money times money is a plain
            // number.
            money = isMoney(left) != isMoney(right);
            break;
        default:
            // Only Divide arrives here. Money by a number stays money, while money by money is a
            // ratio and so a plain number; a number by money is a plain number too.
            money = isMoney(left) && !isMoney(right);
            break;
        }
        types[i] = ofType(money ? FieldType::Money : FieldType::Number);
    }
    return true;
}

// Settles the type of the values first, then what the summary makes of it, and the name last. Each
// refusal returns before `def` is written, so a failed call leaves it as it was.
bool calcField(const Calc& calc, const FieldDef& field, const std::string& checkName,
    const ElementFields& elements, FieldDef& def, QueryError& error)
{
    FieldDef values = field;
    if (values.type == FieldType::AutoIncrement)
        values.type = FieldType::Long;
    std::string what = field.name;
    if (!calc.expression.empty()) {
        std::vector<FieldDef> types;
        if (!expressionTypes(calc.expression, elements, types, error))
            return false;
        // The root node's type is that of the whole expression. From here on the expression
        // replaces the field, both for the checks and for the default name.
        values = types[calc.expression.root];
        what = calc.expression.written;
    }
    const std::string word = summaryWord(calc.summary);
    const auto refuse = [&](const std::string& needs) {
        const std::string subject = calc.expression.empty()
            ? field.name + " is " + field.typeSpec()
            : "the calculation gives " + kindName(values);
        error = makeError(ErrorCode::TypeMismatch, calc.pos,
            "calc " + word + " needs " + needs + "; " + subject + ".");
        return false;
    };
    // Fits the refusal to its subject: a bare field gives "needs a number field", an expression
    // just "needs a number".
    const std::string operand = calc.expression.empty() ? " field" : "";
    switch (calc.summary) {
    case Summary::None:
        def = values;
        break;
    case Summary::Count:
        def = ofType(FieldType::Long);
        break;
    case Summary::Sum:
    case Summary::Average:
        if (!isNumber(values))
            return refuse("a number" + operand);
        // Only the sum keeps money as money; an average is a Number even over a money field.
        def = ofType(
            calc.summary == Summary::Sum && isMoney(values) ? FieldType::Money : FieldType::Number);
        break;
    case Summary::Min:
    case Summary::Max:
        // Binary data is the one class refused here; texts, dates and logical values pass and keep
        // their full definition.
        if (typeClass(values.type) == TypeClass::Binary)
            return refuse("values in an order");
        def = values;
        break;
    }
    // The name is set last because `def = values` above also copies the source's name. Only the
    // default goes through fieldName to be cut and cleaned: sum over Total gives "Sum of Total",
    // and a calc without a summary is named by its expression as written.
    if (!calc.asName.empty())
        def.name = calc.asName;
    else if (!checkName.empty())
        def.name = checkName;
    else
        def.name
            = fieldName(calc.summary == Summary::None ? what : capitalised(word) + " of " + what);
    return true;
}

} // namespace host::qbe
