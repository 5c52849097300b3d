// The expression parser of "calc": a tokenizer and a recursive descent over sums,
// products and factors.
#include "host/qbe/expression_parser.h"

#include "host/qbe/cell_parser.h"
#include "host/qbe/literals.h"

#include <string>

namespace host::qbe {

namespace {

using Node = Expression::Node;
using scan::Span;

// `text` and `op` are filled only for the kinds named beside them. Offsets count from the start of
// the line, not of the span, so they can go straight to Line::at for an error's position.
struct Token {
    enum class Kind { End, Element, Number, Text, Operator, Open, Close, Word, Comparison };
    Kind kind = Kind::End;
    std::string text; // Element: the name; Number: as written; Text: unquoted; Word
    char op = 0; // Operator: + - * /
    std::size_t offset = 0; // in the line
    std::size_t end = 0; // the offset after the token
};

// Plain ASCII ranges, independent of the locale and well defined for bytes above 127, which are
// neither digits nor letters here.
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Looks one token ahead: m_token is the current token, not yet used. The grammar methods start on
// the first token of their part and, on success, leave m_token on the one after it. Nodes refer to
// each other by index, so the node vector may grow freely. An object parses once, as m_at only
// moves forward.
class ExpressionParser {
public:
    ExpressionParser(const scan::Line& line, Span span, Expression& expression, QueryError& error)
        : m_line(line)
        , m_span(span)
        , m_expression(expression)
        , m_error(error)
    {
    }

    // On success `consumed` is the length from the span's start to the token that ended the
    // calculation, which is left for the caller. For "_a * 2 as Total" it is 7 and `written` is
    // "_a * 2".
    bool parse(std::size_t& consumed)
    {
        if (!next())
            return false;
        // A blank calculation is accepted: no nodes, `written` empty, and `consumed` covering just
        // the leading spaces. The caller has to tell it from a real one, as root then points at
        // nothing.
        if (atEnd()) {
            consumed = m_token.offset - m_span.offset;
            return true;
        }
        std::size_t root = 0;
        if (!sum(root, 0))
            return false;
        // sum stops at the first token it can't use, so leftovers show up here: the ")" in "2)" or
        // the second number in "2 3".
        if (!atEnd())
            return fail(m_token.offset,
                m_token.kind == Token::Kind::Close
                    ? "This \")\" closes no \"(\"."
                    : "Expected an operator (+ - * /) or the end of the calculation.");
        m_expression.root = root;
        const std::size_t endOffset = m_token.offset;
        m_expression.written = std::string(
            scan::trim(Span {m_span.text.substr(0, endOffset - m_span.offset), m_span.offset})
                .text);
        consumed = endOffset - m_span.offset;
        return true;
    }

private:
    bool fail(std::size_t offset, std::string detail)
    {
        const Pos pos = m_line.at(offset);
        m_error.code = ErrorCode::ExpressionSyntax;
        m_error.line = pos.line;
        m_error.column = pos.column;
        m_error.detail = std::move(detail);
        return false;
    }

    /// The token ends the expression: the span's end, a comparison that starts a
    /// condition, or the word "as" that names it.
    bool atEnd() const
    {
        // Only the whole word "as" ends the calculation; a longer word that begins with it does
        // not.
        return m_token.kind == Token::Kind::End || m_token.kind == Token::Kind::Comparison
            || (m_token.kind == Token::Kind::Word && scan::startsWithWord(m_token.text, "as")
                && m_token.text.size() == 2);
    }

    // Replaces m_token with the next token, so whatever is still needed of the old one must be
    // copied first. At the span's end it keeps giving End and still succeeds.
    bool next()
    {
        const std::string_view text = m_span.text;
        while (m_at < text.size() && scan::isSpace(text[m_at]))
            ++m_at;
        m_token = Token {};
        m_token.offset = m_span.offset + m_at;
        if (m_at >= text.size()) {
            m_token.end = m_token.offset;
            return true;
        }
        const char c = text[m_at];
        const std::size_t start = m_at;
        // A minus is always an operator token, never part of a number; factor turns a leading one
        // into a Negate node.
        if (c == '+' || c == '-' || c == '*' || c == '/') {
            m_token.kind = Token::Kind::Operator;
            m_token.op = c;
            ++m_at;
        } else if (c == '<' || c == '>' || c == '=') {
            // One character is enough even for ">=": the token ends the calculation, and the
            // caller goes on from its offset, not from behind it.
            m_token.kind = Token::Kind::Comparison;
            ++m_at;
        } else if (c == '(' || c == ')') {
            m_token.kind = c == '(' ? Token::Kind::Open : Token::Kind::Close;
            ++m_at;
        } else if (c == '_') {
            ++m_at;
            while (m_at < text.size() && isElementChar(text[m_at]))
                ++m_at;
            if (m_at == start + 1)
                return fail(m_token.offset, "Expected an example element's name after \"_\".");
            m_token.kind = Token::Kind::Element;
            // The name is stored without its underscore.
            m_token.text = std::string(text.substr(start + 1, m_at - start - 1));
        } else if (isDigit(c) || (c == '.' && m_at + 1 < text.size() && isDigit(text[m_at + 1]))) {
            return number();
        } else if (c == '"') {
            return quoted();
        } else if (isLetter(c)) {
            while (m_at < text.size() && (isLetter(text[m_at]) || isDigit(text[m_at])))
                ++m_at;
            m_token.kind = Token::Kind::Word;
            m_token.text = std::string(text.substr(start, m_at - start));
        } else {
            return fail(m_token.offset,
                "Expected an example element, a number or a quoted text in the calculation.");
        }
        m_token.end = m_span.offset + m_at;
        return true;
    }

    bool number()
    {
        const std::string_view text = m_span.text;
        const std::size_t start = m_at;
        while (m_at < text.size() && isDigit(text[m_at]))
            ++m_at;
        if (m_at < text.size() && text[m_at] == '.') {
            ++m_at;
            while (m_at < text.size() && isDigit(text[m_at]))
                ++m_at;
        }
        // The exponent is taken only when a digit follows the "e" and its optional sign. In "2e+"
        // the scan stays on the "e", which the letter check below then refuses.
        if (m_at < text.size() && (text[m_at] == 'e' || text[m_at] == 'E')) {
            std::size_t exponent = m_at + 1;
            if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                ++exponent;
            if (exponent < text.size() && isDigit(text[exponent])) {
                m_at = exponent;
                while (m_at < text.size() && isDigit(text[m_at]))
                    ++m_at;
            }
        }
        m_token.kind = Token::Kind::Number;
        m_token.text = std::string(text.substr(start, m_at - start));
        m_token.end = m_span.offset + m_at;
        // A letter or underscore right behind a number is refused, so "2_a" is an error rather
        // than a hidden product, and "5as" needs a space before "as".
        if (m_at < text.size() && (isLetter(text[m_at]) || text[m_at] == '_'))
            return fail(m_token.end, "Expected an operator after the number.");
        if (!parseNumber(m_token.text))
            return fail(m_token.offset, "\"" + m_token.text + "\" is no number.");
        return true;
    }

    bool quoted()
    {
        const std::string_view text = m_span.text;
        const std::size_t open = m_at++;
        std::string value;
        while (m_at < text.size() && text[m_at] != '"') {
            if (text[m_at] == '\\' && m_at + 1 < text.size()) {
                // A backslash keeps the character after it as it stands, so \" puts a quote into
                // the text. The whole multi-byte sequence is copied, not just its first byte.
                const std::size_t n = scan::sequenceLength(text[m_at + 1]);
                value += text.substr(m_at + 1, n);
                m_at += 1 + n;
            } else {
                value += text[m_at++];
            }
        }
        // Reported here and not through fail, because it has its own error code, and at the
        // opening quote, where the user has to look.
        if (m_at >= text.size()) {
            const Pos pos = m_line.at(m_span.offset + open);
            m_error.code = ErrorCode::MissingQuote;
            m_error.line = pos.line;
            m_error.column = pos.column;
            m_error.detail = "The quote that opens here has no closing quote.";
            return false;
        }
        ++m_at;
        m_token.kind = Token::Kind::Text;
        m_token.text = std::move(value);
        m_token.end = m_span.offset + m_at;
        return true;
    }

    bool add(Node node, std::size_t& index)
    {
        // Every node is added here, so this one check bounds the size of any calculation.
        if (m_expression.nodes.size() == MaxExpressionNodes)
            return fail(m_token.offset,
                "A calculation has at most " + std::to_string(MaxExpressionNodes)
                    + " operands and operators.");
        index = m_expression.nodes.size();
        m_expression.nodes.push_back(std::move(node));
        return true;
    }

    // `left` comes by value, so callers may pass the same variable as `left` and `index`: the old
    // root is stored in the node before `index` takes the new one.
    bool binary(Node::Kind kind, std::size_t left, std::size_t right, Pos pos, std::size_t& index)
    {
        Node node;
        node.kind = kind;
        node.left = left;
        node.right = right;
        node.pos = pos;
        return add(std::move(node), index);
    }

    // The loop makes the left side grow, so equal operators group from the left: "8 - 3 - 2"
    // becomes (8 - 3) - 2, which is 3 and not 7. The depth is passed on unchanged, since a long
    // chain is not nesting.
    bool sum(std::size_t& index, int depth)
    {
        if (!product(index, depth))
            return false;
        while (m_token.kind == Token::Kind::Operator && (m_token.op == '+' || m_token.op == '-')) {
            const Node::Kind kind = m_token.op == '+' ? Node::Kind::Add : Node::Kind::Subtract;
            const Pos pos = m_line.at(m_token.offset);
            std::size_t right = 0;
            if (!next() || !product(right, depth) || !binary(kind, index, right, pos, index))
                return false;
        }
        return true;
    }

    // Called by sum for each operand, which makes * and / bind tighter: in "2 + 3 * 4" the right
    // operand of the sum is the whole product, giving 14. Equal operators group from the left here
    // too.
    bool product(std::size_t& index, int depth)
    {
        if (!factor(index, depth))
            return false;
        while (m_token.kind == Token::Kind::Operator && (m_token.op == '*' || m_token.op == '/')) {
            const Node::Kind kind = m_token.op == '*' ? Node::Kind::Multiply : Node::Kind::Divide;
            const Pos pos = m_line.at(m_token.offset);
            std::size_t right = 0;
            if (!next() || !factor(right, depth) || !binary(kind, index, right, pos, index))
                return false;
        }
        return true;
    }

    bool factor(std::size_t& index, int depth)
    {
        // Signs and parentheses are where the descent recurses, so this bounds the stack use of
        // input such as a long run of "(".
        if (depth > MaxExpressionNesting)
            return fail(m_token.offset,
                "Parentheses and signs nest at most " + std::to_string(MaxExpressionNesting)
                    + " deep in a calculation.");
        // A copy, because next() overwrites m_token while the cases below still need this token.
        const Token token = m_token;
        Node node;
        node.pos = m_line.at(token.offset);
        switch (token.kind) {
        case Token::Kind::Operator:
            if (token.op != '-')
                break;
            // The sign takes just the next factor, so "-2 * 3" is (-2) * 3, and "--2" is allowed.
            // The inner factor has already moved past its operand, hence no next() after the add.
            // A leading "+" is refused.
            if (!next() || !factor(node.left, depth + 1))
                return false;
            node.kind = Node::Kind::Negate;
            return add(std::move(node), index);
        case Token::Kind::Open:
            // Parentheses leave no node of their own: `index` is simply the root of the sum
            // inside, and the tree's shape keeps the grouping.
            if (!next() || !sum(index, depth + 1))
                return false;
            if (m_token.kind != Token::Kind::Close)
                return fail(m_token.offset, "Expected \")\" to close the \"(\" before.");
            return next();
        case Token::Kind::Element:
        case Token::Kind::Number:
        case Token::Kind::Text:
            node.kind = token.kind == Token::Kind::Element ? Node::Kind::Element
                : token.kind == Token::Kind::Number        ? Node::Kind::Number
                                                           : Node::Kind::Text;
            (token.kind == Token::Kind::Element ? node.element : node.text) = token.text;
            // The node goes in before the token moves on, so a calculation that is too long is
            // reported at this operand.
            return add(std::move(node), index) && next();
        default:
            break;
        }
        // Reached when an operand is missing, as at the end of "2 +", or when a bare word stands
        // in its place, which gets the hint about quoting.
        return fail(token.offset,
            token.kind == Token::Kind::Word
                ? "Expected an example element, a number or a quoted text; quote a text "
                  "constant."
                : "Expected an example element, a number, a quoted text or \"(\".");
    }

    const scan::Line& m_line;
    Span m_span;
    Expression& m_expression;
    QueryError& m_error;
    std::size_t m_at = 0; // in the span
    Token m_token;
};

} // namespace

bool parseExpression(const scan::Line& line, scan::Span span, Expression& expression,
    std::size_t& consumed, QueryError& error)
{
    // Cleared first, so nothing of an earlier parse remains. After a failure it may hold some
    // nodes without a valid root, and `consumed` is not set.
    expression = Expression {};
    return ExpressionParser(line, span, expression, error).parse(consumed);
}

} // namespace host::qbe
