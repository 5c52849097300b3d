// The QBE text as parsed: table blocks with their header and rows, and each cell's
// check mark, example elements and conditions. Nothing here knows the tables yet.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace host::qbe {

/// Longest field name, in characters ("check as NAME" and answer column names).
inline constexpr std::size_t MaxFieldNameLength = 40;

/// A place in the text: 1-based line and column (in characters).
struct Pos {
    int line = 0;
    int column = 0;
};

enum class CheckKind { None, Check, CheckPlus, CheckDescending };
enum class CompareOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

/// A value as written, with quotes and escapes removed. Text pieces are literal; the
/// wildcards `..` and `@` written outside quotes become their own pieces.
struct ValueText {
    struct Piece {
        enum class Kind { Text, AnyRun, OneChar };
        Kind kind = Kind::Text;
        std::string text; // Text only
    };
    std::vector<Piece> pieces;
    Pos pos;

    bool hasWildcards() const;
    /// The text with wildcards as written ("A..", "b@d"), for values that are no pattern.
    std::string text() const;
};

/// What a condition compares the field with.
struct Operand {
    enum class Kind { Value, Element, Today };
    Kind kind = Kind::Value;
    ValueText value; // Value
    std::string element; // Element: the name without its underscore
    int todayOffset = 0; // Today: days added
    Pos pos;
};

/// One alternative of a condition.
struct Condition {
    enum class Kind {
        Match, // a bare value or "= value": equality, or a pattern when it has wildcards
        Compare, // <> < > <= >= against the operand (Equal only for "= _x")
        Like, // like value: sounds alike
        Blank, // blank
    };
    Kind kind = Kind::Match;
    CompareOp op = CompareOp::Equal;
    bool negated = false; // not ...
    Operand operand;
    Pos pos;
};

/// Alternatives joined by `or`; the conditions of one cell (comma-separated) all hold.
struct Disjunction {
    std::vector<Condition> alternatives;
    Pos pos;
};

struct ElementOccurrence {
    std::string name; // without the underscore
    Pos pos;
};

/// What "calc" summarises a field's (or an expression's) values into over a group.
enum class Summary { None, Count, Sum, Average, Min, Max };

/// A calculation of example elements and constants, as a tree of nodes.
struct Expression {
    struct Node {
        enum class Kind { Element, Number, Text, Negate, Add, Subtract, Multiply, Divide };
        Kind kind = Kind::Element;
        std::string element; // Element: the name without its underscore
        std::string text; // Number and Text: the constant as read
        std::size_t left = 0, right = 0; // operands, indexes into nodes (Negate: left only)
        Pos pos;
    };
    std::vector<Node> nodes;
    std::size_t root = 0;
    std::string written; // as typed, blanks at either end dropped

    bool empty() const { return nodes.empty(); }
};

/// "calc": a summary of the field or of an expression, or an expression alone.
struct Calc {
    Summary summary = Summary::None;
    bool all = false; // "all": duplicates count too
    bool unique = false; // "unique": each value counts once
    std::string per; // "per TABLE": each row of that table counts once, however often joined
    Pos perPos;
    Expression expression; // empty: the field's own values
    std::string asName; // "as NAME": the answer column's name
    Pos pos;
};

struct Cell {
    CheckKind check = CheckKind::None;
    Pos checkPos;
    std::string asName; // "check as Name": the answer column's name
    std::vector<ElementOccurrence> definitions; // bare example elements
    std::vector<Disjunction> conditions; // with a calc: on the calculated value
    std::optional<Calc> calc;
    Pos pos;

    bool isEmpty() const
    {
        return check == CheckKind::None && definitions.empty() && conditions.empty() && !calc;
    }
};

struct Row {
    CheckKind check = CheckKind::None; // a check mark under the table name: every field
    Pos checkPos;
    std::vector<Cell> cells; // one per header field
    Pos pos;
};

struct FieldName {
    std::string name;
    Pos pos;
};

struct Block {
    std::string table; // as written, ":WORK:CUSTOMER.DB"
    Pos tablePos;
    std::vector<FieldName> fields;
    std::vector<Row> rows;
};

/// One entry of SORT: or FIELDORDER: "TABLE->FIELD" or "FIELD".
struct FieldReference {
    std::string table; // empty: an answer column
    std::string field;
    Pos pos;
};

struct QueryText {
    std::string answer; // ANSWER: line, empty when there is none
    Pos answerPos;
    std::vector<FieldReference> sort;
    std::vector<FieldReference> fieldOrder;
    std::vector<Block> blocks;
};

} // namespace host::qbe
