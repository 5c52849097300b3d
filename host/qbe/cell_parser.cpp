// Cell parsing: items split at commas outside quotes, check marks, elements, and the
// alternatives of a condition split at the word "or".
#include "host/qbe/cell_parser.h"

#include "host/base/text.h"
#include "host/qbe/expression_parser.h"

#include <vector>

namespace host::qbe {

using scan::sequenceLength;
using scan::Span;

// Each byte from 0x80 up counts, so a name with letters outside ASCII is taken whole without
// decoding its UTF-8 sequences.
bool isElementChar(char c)
{
    // Where char is signed, such a byte is negative and would fail the comparison with 0x80.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80)
        return true;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // The system names its 27th and later elements with the characters that follow Z.
    switch (c) {
    case '_':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '`':
    case '{':
    case '}':
    case '~':
        return true;
    default:
        return false;
    }
}

namespace {

// Parses one cell for one call. The cell is split at its commas, parseItem takes any check mark
// and calc off the front of each item, and what remains becomes an element definition or a
// condition made of alternatives. Results go into m_cell as they are found, so after a failure the
// cell may be partly filled and only m_error counts.
class CellParser {
public:
    CellParser(const scan::Line& line, Cell& cell, QueryError& error)
        : m_line(line)
        , m_cell(cell)
        , m_error(error)
    {
    }

    // A blank cell is valid and gets nothing but its position.
    bool parse(Span span)
    {
        span = scan::trim(span);
        m_cell.pos = m_line.at(span.offset);
        if (span.text.empty())
            return true;
        std::vector<Span> items;
        // The split covers the whole cell before any item is read, so a missing quote is reported
        // ahead of other mistakes, even ones further left.
        if (!splitOutsideQuotes(span, items))
            return false;
        for (const Span& item : items) {
            if (!parseItem(scan::trim(item)))
                return false;
        }
        return true;
    }

private:
    // Returns false in every case, so that a caller can report and leave in one statement.
    // `offset` counts from the start of m_line, which is why each Span carries its offset along
    // with its text.
    bool fail(ErrorCode code, std::size_t offset, std::string detail)
    {
        m_error.code = code;
        const Pos pos = m_line.at(offset);
        m_error.line = pos.line;
        m_error.column = pos.column;
        m_error.detail = std::move(detail);
        return false;
    }

    /// Splits at the commas that stand outside quotes and are not escaped.
    bool splitOutsideQuotes(Span span, std::vector<Span>& items)
    {
        std::size_t start = 0;
        std::size_t quoteAt = 0;
        bool quoted = false;
        const std::string_view text = span.text;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // The character after a backslash is passed over, inside quotes as well: a\,b stays
            // one item, and \" neither opens nor closes a quote.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
                // Holds the latest quote seen. If the text ends while still quoted, that quote is
                // the one that opened.
                quoteAt = i;
            } else if (c == ',' && !quoted) {
                items.push_back(Span {text.substr(start, i - start), span.offset + start});
                start = i + 1;
            }
        }
        if (quoted)
            return fail(ErrorCode::MissingQuote, span.offset + quoteAt,
                "The quote that opens here has no closing quote.");
        // The last item is added even when empty, so "a," gives "a" and an empty item, which
        // parseItem then refuses.
        items.push_back(Span {text.substr(start), span.offset + start});
        return true;
    }

    bool parseItem(Span item)
    {
        if (item.text.empty())
            return fail(ErrorCode::ExpressionSyntax, item.offset,
                "Expected a condition between the commas.");
        std::size_t length = 0;
        const CheckKind check = scan::checkKeyword(item.text, length);
        if (check != CheckKind::None) {
            // m_cell is shared by all items, so a second check mark is caught after a comma too.
            if (m_cell.check != CheckKind::None)
                return fail(ErrorCode::Syntax, item.offset, "A cell holds one check mark.");
            m_cell.check = check;
            m_cell.checkPos = m_line.at(item.offset);
            Span rest = scan::trim(Span {item.text.substr(length), item.offset + length});
            if (rest.text.empty())
                return true;
            // This "as" names the checked field itself and takes the whole rest of the item. A
            // condition on the same field must follow after a comma.
            if (scan::startsWithWord(rest.text, "as"))
                return parseAsName(
                    scan::trim(Span {rest.text.substr(2), rest.offset + 2}), m_cell.asName);
            if (scan::startsWithWord(rest.text, "calc"))
                return parseCalc(rest);
            return parseElementOrCondition(rest);
        }
        if (scan::startsWithWord(item.text, "calc"))
            return parseCalc(item);
        return parseElementOrCondition(item);
    }

    // The name is read like a value, so quotes and backslashes work in it. text() writes wildcards
    // back as typed, so A..B is simply a name with two dots.
    bool parseAsName(Span span, std::string& asName)
    {
        ValueText name;
        if (!parseValue(span, name))
            return false;
        asName = name.text();
        if (asName.empty() || scan::isBlank(asName))
            return fail(ErrorCode::ExpressionSyntax, span.offset,
                "Expected the answer field's name after \"as\".");
        for (char c : asName) {
            // The cast keeps the bytes of non-ASCII letters, negative where char is signed, from
            // passing as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return fail(ErrorCode::ExpressionSyntax, span.offset,
                    "A field name can't hold control characters.");
        }
        // The limit is in characters, not bytes: a name of 40 two-byte letters has 80 bytes and
        // still fits.
        if (utf8Length(asName) > MaxFieldNameLength)
            return fail(ErrorCode::ExpressionSyntax, span.offset,
                "A field name has at most 40 characters.");
        return true;
    }

    /// Drops the word at the start of `span` (its length given) and the blanks after it.
    static Span afterWord(Span span, std::size_t length)
    {
        return scan::trim(Span {span.text.substr(length), span.offset + length});
    }

    /// "calc [count|sum|average|min|max [all|unique] [per TABLE]] [EXPRESSION]
    /// [as NAME | CONDITION]".
    bool parseCalc(Span span)
    {
        if (m_cell.calc)
            return fail(ErrorCode::Syntax, span.offset, "A cell holds one calc.");
        Calc calc;
        calc.pos = m_line.at(span.offset);
        // The 4 is the length of "calc", which parseItem has already found at the start of the
        // span.
        Span rest = afterWord(span, 4);
        static constexpr struct {
            std::string_view word;
            Summary summary;
        } summaries[] = {{"count", Summary::Count}, {"sum", Summary::Sum},
            {"average", Summary::Average}, {"min", Summary::Min}, {"max", Summary::Max}};
        // If no word matches, the summary stays None and the text is left for the expression, as
        // in "calc _a * 2".
        for (const auto& entry : summaries) {
            if (scan::startsWithWord(rest.text, entry.word)) {
                calc.summary = entry.summary;
                rest = afterWord(rest, entry.word.size());
                break;
            }
        }
        // "all", "unique" and "per" are keywords only behind a summary, and "all" and "unique"
        // exclude each other. Without a summary the text goes on to parseExpression untouched.
        if (calc.summary != Summary::None && scan::startsWithWord(rest.text, "all")) {
            calc.all = true;
            rest = afterWord(rest, 3);
        } else if (calc.summary != Summary::None && scan::startsWithWord(rest.text, "unique")) {
            calc.unique = true;
            rest = afterWord(rest, 6);
        }
        if (calc.summary != Summary::None && scan::startsWithWord(rest.text, "per")) {
            rest = afterWord(rest, 3);
            std::size_t length = 0;
            // The table's name runs to the next blank or comma: in "calc sum per Orders _q" it is
            // "Orders", and "_q" is left as the expression.
            while (length < rest.text.size() && !scan::isSpace(rest.text[length])
                && rest.text[length] != ',')
                ++length;
            if (length == 0)
                return fail(ErrorCode::ExpectingTableName, rest.offset,
                    "Expected the table whose rows count once after \"per\".");
            calc.per = std::string(rest.text.substr(0, length));
            calc.perPos = m_line.at(rest.offset);
            rest = afterWord(rest, length);
        }
        std::size_t consumed = 0;
        // An empty expression is no failure by itself: "calc sum" sums the field the cell stands
        // under. `consumed` tells where the expression ended, so that the rest can be read from
        // there.
        if (!parseExpression(m_line, rest, calc.expression, consumed, m_error))
            return false;
        if (calc.summary == Summary::None && calc.expression.empty())
            return fail(ErrorCode::ExpressionSyntax, rest.offset,
                "Expected count, sum, average, min, max or a calculation after \"calc\".");
        rest = scan::trim(Span {rest.text.substr(consumed), rest.offset + consumed});
        // A comparison may follow without a comma, as after a check mark.
        const bool named = scan::startsWithWord(rest.text, "as");
        // parseAsName takes everything up to the end of the item, so after a name there is no
        // condition left to read.
        if (named && !parseAsName(afterWord(rest, 2), calc.asName))
            return false;
        // The calc is stored only once it has been read in full, and the local object is not used
        // after the move.
        m_cell.calc = std::move(calc);
        return named || rest.text.empty() || parseElementOrCondition(rest);
    }

    /// The length of the example element at the start of `text` (underscore included),
    /// 0 when there is none.
    static std::size_t elementLength(std::string_view text)
    {
        if (text.empty() || text[0] != '_')
            return 0;
        std::size_t i = 1;
        while (i < text.size() && isElementChar(text[i]))
            ++i;
        // A lone "_" gives 1, not 0. parseOperand relies on this to report a missing name, and
        // parseElementOrCondition asks for more than 1 before it takes a definition.
        return i;
    }

    bool parseElementOrCondition(Span span)
    {
        const std::size_t length = elementLength(span.text);
        // An element defines values only when it fills the whole item: "_x" is a definition, while
        // "> _x" and "_x or _y" are conditions that refer to elements.
        if (length > 1 && length == span.text.size()) {
            m_cell.definitions.push_back(
                ElementOccurrence {std::string(span.text.substr(1)), m_line.at(span.offset)});
            return true;
        }
        Disjunction disjunction;
        disjunction.pos = m_line.at(span.offset);
        std::vector<Span> alternatives;
        if (!splitAtOr(span, alternatives))
            return false;
        for (const Span& alternative : alternatives) {
            Condition condition;
            if (!parseAlternative(scan::trim(alternative), condition))
                return false;
            disjunction.alternatives.push_back(std::move(condition));
        }
        // The alternatives are added as one entry, and only after all of them have parsed. Each
        // comma-separated condition becomes its own Disjunction.
        m_cell.conditions.push_back(std::move(disjunction));
        return true;
    }

    /// Splits at the word "or" standing between blanks outside quotes.
    bool splitAtOr(Span span, std::vector<Span>& parts)
    {
        const std::string_view text = span.text;
        std::size_t start = 0;
        bool quoted = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\\') {
                ++i;
                continue;
            }
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            // The word must begin the text or follow a blank, so the "or" inside "Floor" does not
            // split.
            if (quoted || (i > 0 && !scan::isSpace(text[i - 1])))
                continue;
            if (!scan::startsWithWord(text.substr(i), "or"))
                continue;
            // A blank or the end must follow too, so or"x" is not taken as a separator.
            if (i + 2 < text.size() && !scan::isSpace(text[i + 2]))
                continue;
            Span before = scan::trim(Span {text.substr(start, i - start), span.offset + start});
            // Catches "or b" as well as "a or or b", where nothing stands between the two words.
            if (before.text.empty())
                return fail(ErrorCode::ExpressionSyntax, span.offset + i,
                    "Expected a condition before \"or\".");
            parts.push_back(before);
            // The next part starts behind the two letters, and `i` moves to the second of them so
            // that the loop steps past the word. In "a or b" the word is at 2: `start` becomes 4,
            // `i` becomes 3 and the loop goes on at 4.
            start = i + 2;
            i += 1;
        }
        Span last = scan::trim(Span {text.substr(start), span.offset + start});
        if (last.text.empty())
            return fail(ErrorCode::ExpressionSyntax, span.offset + text.size(),
                "Expected a condition after \"or\".");
        // Without any "or" this is the only part, the whole span, so a plain condition is a
        // Disjunction with one alternative.
        parts.push_back(last);
        return true;
    }

    // Takes leading "not" words first, then tries "blank", "like" and the comparison signs in
    // turn; whatever is left is a bare operand. The keywords count only unquoted, because a quoted
    // one starts with the quote character.
    bool parseAlternative(Span span, Condition& condition)
    {
        condition.pos = m_line.at(span.offset);
        while (scan::startsWithWord(span.text, "not")) {
            // Each "not" flips the flag, so "not not 5" means the same as "5".
            condition.negated = !condition.negated;
            span = scan::trim(Span {span.text.substr(3), span.offset + 3});
            if (span.text.empty())
                return fail(ErrorCode::ExpressionSyntax, span.offset,
                    "Expected a condition after \"not\".");
        }
        if (scan::startsWithWord(span.text, "blank")) {
            Span rest = scan::trim(Span {span.text.substr(5), span.offset + 5});
            if (!rest.text.empty())
                return fail(ErrorCode::ExpressionSyntax, rest.offset,
                    "Expected \",\" or \"or\" after \"blank\"; quote a value that starts with "
                    "a keyword.");
            condition.kind = Condition::Kind::Blank;
            return true;
        }
        if (scan::startsWithWord(span.text, "like")) {
            Span rest = scan::trim(Span {span.text.substr(4), span.offset + 4});
            if (rest.text.empty())
                return fail(
                    ErrorCode::ExpressionSyntax, rest.offset, "Expected a value after \"like\".");
            condition.kind = Condition::Kind::Like;
            if (!parseOperand(rest, condition.operand))
                return false;
            // The operand has to be parsed before its kind is known, so "today" is refused
            // afterwards; elements and values are both accepted.
            if (condition.operand.kind == Operand::Kind::Today)
                return fail(ErrorCode::TypeMismatch, rest.offset,
                    "\"like\" compares how texts sound; \"today\" is a date.");
            return true;
        }
        static constexpr struct {
            std::string_view text;
            CompareOp op;
        } operators[] = {{"<=", CompareOp::LessEqual}, {">=", CompareOp::GreaterEqual},
            {"<>", CompareOp::NotEqual}, {"<", CompareOp::Less}, {">", CompareOp::Greater},
            {"=", CompareOp::Equal}};
        // The first match wins, so the two-character signs must come before their one-character
        // beginnings. With "<" tried first, "<=5" would become less than the value "=5".
        for (const auto& entry : operators) {
            if (span.text.substr(0, entry.text.size()) != entry.text)
                continue;
            Span rest = scan::trim(
                Span {span.text.substr(entry.text.size()), span.offset + entry.text.size()});
            if (rest.text.empty())
                return fail(ErrorCode::ExpressionSyntax, rest.offset,
                    "Expected a value after \"" + std::string(entry.text) + "\".");
            if (!parseOperand(rest, condition.operand))
                return false;
            condition.op = entry.op;
            // "=" before a value gives the same kind as the bare value, so "=A.." and "A.." are
            // both a Match. Before an element or "today" it is a Compare.
            condition.kind
                = entry.op == CompareOp::Equal && condition.operand.kind == Operand::Kind::Value
                ? Condition::Kind::Match
                : Condition::Kind::Compare;
            return true;
        }
        if (!parseOperand(span, condition.operand))
            return false;
        // A bare operand leaves condition.op at its default, for an element or "today" as well.
        condition.kind = condition.operand.kind == Operand::Kind::Value ? Condition::Kind::Match
                                                                        : Condition::Kind::Compare;
        return true;
    }

    bool parseOperand(Span span, Operand& operand)
    {
        operand.pos = m_line.at(span.offset);
        if (!span.text.empty() && span.text[0] == '_') {
            const std::size_t length = elementLength(span.text);
            if (length == 1)
                return fail(ErrorCode::ExpressionSyntax, span.offset,
                    "Expected an example element's name after \"_\".");
            // The element must fill the rest of the alternative: "> _x y" fails at the first
            // character behind "_x".
            if (length < span.text.size())
                return fail(ErrorCode::ExpressionSyntax, span.offset + length,
                    "Expected \",\" or \"or\" after the example element; quote a value that "
                    "starts with \"_\".");
            operand.kind = Operand::Kind::Element;
            operand.element = std::string(span.text.substr(1));
            return true;
        }
        // Only the unquoted word is the date; "today" in quotes falls through to parseValue and
        // stays a text.
        if (scan::startsWithWord(span.text, "today"))
            return parseToday(Span {span.text.substr(5), span.offset + 5}, operand);
        operand.kind = Operand::Kind::Value;
        return parseValue(span, operand.value);
    }

    // Reads what follows the word: nothing leaves the offset at its default, "+ 7" gives 7 and "-
    // 30" gives -30. Blanks may stand on both sides of the sign.
    bool parseToday(Span rest, Operand& operand)
    {
        operand.kind = Operand::Kind::Today;
        rest = scan::trim(rest);
        if (rest.text.empty())
            return true;
        const char sign = rest.text[0];
        Span digits = scan::trim(Span {rest.text.substr(1), rest.offset + 1});
        // At most six digits, so the largest offset is 999999, which keeps std::stoi below from
        // overflowing. The loop that follows makes sure it gets digits alone.
        bool valid
            = (sign == '+' || sign == '-') && !digits.text.empty() && digits.text.size() <= 6;
        for (char c : digits.text)
            valid = valid && c >= '0' && c <= '9';
        if (!valid)
            return fail(ErrorCode::ExpressionSyntax, rest.offset,
                "Expected \"+ n\" or \"- n\" days after \"today\".");
        const int days = std::stoi(std::string(digits.text));
        operand.todayOffset = sign == '-' ? -days : days;
        return true;
    }

    // Breaks the value into literal text and wildcards: A..@ becomes the text "A", an AnyRun and a
    // OneChar. Quotes and backslashes are resolved here, so later code sees only the pieces.
    bool parseValue(Span span, ValueText& value)
    {
        value.pos = m_line.at(span.offset);
        const std::string_view text = span.text;
        std::string current;
        // Called only before a wildcard and at the end, so neighbouring plain, escaped and quoted
        // parts form one piece: ab"c,d" gives "abc,d". The clear() is needed because a moved-from
        // string has no specified content.
        auto flush = [&] {
            if (!current.empty()) {
                value.pieces.push_back({ValueText::Piece::Kind::Text, std::move(current)});
                current.clear();
            }
        };
        bool sawQuote = false;
        for (std::size_t i = 0; i < text.size();) {
            const char c = text[i];
            if (c == '\\') {
                // A backslash at the very end has nothing to escape and stands for itself.
                if (i + 1 >= text.size()) {
                    current += '\\';
                    ++i;
                    continue;
                }
                // Copies the whole UTF-8 sequence behind the backslash, not just its first byte.
                // It goes straight into the text, so \@ is a plain at sign and no wildcard.
                const std::size_t n = sequenceLength(text[i + 1]);
                current += text.substr(i + 1, n);
                i += 1 + n;
            } else if (c == '"') {
                sawQuote = true;
                const std::size_t open = i++;
                bool closed = false;
                while (i < text.size()) {
                    // Inside quotes only the backslash and the closing quote are special, so dots
                    // and at signs there stay literal.
                    if (text[i] == '\\' && i + 1 < text.size()) {
                        const std::size_t n = sequenceLength(text[i + 1]);
                        current += text.substr(i + 1, n);
                        i += 1 + n;
                    } else if (text[i] == '"') {
                        closed = true;
                        ++i;
                        break;
                    } else {
                        current += text[i++];
                    }
                }
                if (!closed)
                    return fail(ErrorCode::MissingQuote, span.offset + open,
                        "The quote that opens here has no closing quote.");
            } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
                // The text collected so far must go in before the wildcard to keep the pieces in
                // order. A single dot never gets here, so 1.5 stays one text while 1..5 becomes
                // three pieces.
                flush();
                value.pieces.push_back({ValueText::Piece::Kind::AnyRun, {}});
                i += 2;
            } else if (c == '@') {
                flush();
                value.pieces.push_back({ValueText::Piece::Kind::OneChar, {}});
                ++i;
            } else {
                current += c;
                ++i;
            }
        }
        flush();
        // flush() drops empty text, so an explicit "" needs its own empty piece to differ from a
        // value with no pieces at all.
        if (value.pieces.empty() && sawQuote)
            value.pieces.push_back({ValueText::Piece::Kind::Text, {}});
        return true;
    }

    // References, not copies: the line, the cell and the error must outlive the parser, which
    // parseCell creates for a single call.
    const scan::Line& m_line;
    Cell& m_cell;
    QueryError& m_error;
};

} // namespace

bool parseCell(const scan::Line& line, scan::Span span, Cell& cell, QueryError& error)
{
    return CellParser(line, cell, error).parse(span);
}

// Quoted or escaped dots and at signs do not count, since parseValue has already made them part of
// a Text piece.
bool ValueText::hasWildcards() const
{
    for (const Piece& piece : pieces) {
        if (piece.kind != Piece::Kind::Text)
            return true;
    }
    return false;
}

// Wildcards come back as typed, but quotes and backslashes do not: A.. and "A.." both give the
// same string. Check hasWildcards() first where the difference matters.
std::string ValueText::text() const
{
    std::string out;
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
        case Piece::Kind::Text:
            out += piece.text;
            break;
        case Piece::Kind::AnyRun:
            out += "..";
            break;
        case Piece::Kind::OneChar:
            out += '@';
            break;
        }
    }
    return out;
}

} // namespace host::qbe
