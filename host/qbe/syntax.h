// The QBE text as parsed: table blocks with their header and rows, and each cell's
// check mark, example elements and conditions. Nothing here knows the tables yet.
#pragma once

#include <cstddef>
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

struct Cell {
    CheckKind check = CheckKind::None;
    Pos checkPos;
    std::string asName; // "check as Name": the answer column's name
    std::vector<ElementOccurrence> definitions; // bare example elements
    std::vector<Disjunction> conditions;
    Pos pos;

    bool isEmpty() const
    {
        return check == CheckKind::None && definitions.empty() && conditions.empty();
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
