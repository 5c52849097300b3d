// The QBE text parser: accepted texts and what they hold, each cell form, and the
// faults it refuses with their place in the text.
#include "host/qbe/parser.h"

#include <gtest/gtest.h>

namespace {

using namespace host::qbe;

// Turns a value's pieces into one string that the expectations can compare. Literal text is
// wrapped in quotes and wildcards stand bare, so the two can't be confused: the cell A.. gives
// "A"* while the quoted cell "A.." gives "A..", one literal piece. Quotes inside the text are not
// escaped.
std::string render(const ValueText& value)
{
    std::string out;
    for (const auto& piece : value.pieces) {
        switch (piece.kind) {
        case ValueText::Piece::Kind::Text:
            out += "\"" + piece.text + "\"";
            break;
        case ValueText::Piece::Kind::AnyRun:
            out += "*";
            break;
        case ValueText::Piece::Kind::OneChar:
            out += "?";
            break;
        }
    }
    return out;
}

// Builds the operand first, since match, compare and like all print it, then puts the optional
// "not " and the condition's word in front. A blank condition ignores the operand, so whatever
// that holds does not show.
std::string render(const Condition& condition)
{
    // Indexed by the numeric value of condition.op, so the strings must stay in the order of the
    // operator's enumerators; a new operator needs its entry here too.
    static const char* ops[] = {"=", "<>", "<", ">", "<=", ">="};
    std::string out = condition.negated ? "not " : "";
    std::string operand;
    switch (condition.operand.kind) {
    case Operand::Kind::Value:
        operand = render(condition.operand.value);
        break;
    case Operand::Kind::Element:
        operand = "_" + condition.operand.element;
        break;
    case Operand::Kind::Today:
        // std::to_string writes the minus of a negative offset itself, so a sign is added just for
        // zero and above: 0 gives today+0 and -7 gives today-7.
        operand = "today" + std::string(condition.operand.todayOffset < 0 ? "" : "+")
            + std::to_string(condition.operand.todayOffset);
        break;
    }
    switch (condition.kind) {
    case Condition::Kind::Match:
        return out + "match " + operand;
    case Condition::Kind::Compare:
        return out + ops[static_cast<int>(condition.op)] + " " + operand;
    case Condition::Kind::Like:
        return out + "like " + operand;
    case Condition::Kind::Blank:
        return out + "blank";
    }
    return out;
}

// Lists the parts in a fixed order (check mark, answer name, elements, conditions), whatever their
// order in the cell. Commas separate conditions that must all hold and " | " separates
// alternatives within one of them: >5 or <2, <>0 becomes > "5" | < "2", <> "0", that is two
// disjunctions, the first with two alternatives.
std::string render(const Cell& cell)
{
    // Indexed by CheckKind, so it must follow that enum's order. The empty first entry keeps the
    // other indexes right; the test for None below stops it from being added as a part.
    static const char* checks[] = {"", "Check", "CheckPlus", "CheckDescending"};
    std::vector<std::string> parts;
    if (cell.check != CheckKind::None)
        parts.push_back(checks[static_cast<int>(cell.check)]);
    if (!cell.asName.empty())
        parts.push_back("as \"" + cell.asName + "\"");
    for (const auto& definition : cell.definitions)
        parts.push_back("_" + definition.name);
    for (const auto& disjunction : cell.conditions) {
        std::string text;
        for (const auto& alternative : disjunction.alternatives)
            text += (text.empty() ? "" : " | ") + render(alternative);
        parts.push_back(text);
    }
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : ", ") + part;
    return out;
}

// Wraps a cell in a one-table, one-field query. RefusesBadCellsWithTheirPlace depends on this
// exact layout: three lines come before the row and the three characters " | " before the cell, so
// a change to either shifts all the columns or lines expected there. A bare bar in the cell would
// end it early; it has to be quoted or escaped.
std::string oneCellQuery(const std::string& cell)
{
    return "QUERY\r\n\r\n:WORK:T.DB | f | \r\n | " + cell + " | \r\n\r\nENDQUERY";
}

// Parses each cell inside a whole query and compares its rendering, so one string checks the
// kinds, the negation, the grouping and the pieces together.
TEST(QbeParser, ReadsEachCellForm)
{
    // The pairs fix several rules at once. Keywords match in any letter case but as whole words,
    // so Checkers and Oregon stay values. Quotes or a backslash take away a special meaning, as in
    // "or" and \@home. Outer blanks go and inner ones stay. Two nots cancel out. An element alone
    // defines it, but in _x or _y it becomes a comparison with =.
    struct Case {
        std::string cell;
        std::string parsed;
    } cases[] = {
        {"", ""},
        {"check", "Check"},
        {"Check  _A1", "Check, _A1"},
        {"check  _A1, Smith", "Check, _A1, match \"Smith\""},
        {"CHECKPLUS", "CheckPlus"},
        {"checkDescending", "CheckDescending"},
        {"check as Full Name", "Check, as \"Full Name\""},
        {"check>5", "Check, > \"5\""},
        {"Checkers", "match \"Checkers\""},
        {"Smith", "match \"Smith\""},
        {"  New  York  ", "match \"New  York\""},
        {"=Smith", "match \"Smith\""},
        {"A..", "match \"A\"*"},
        {"..son", "match *\"son\""},
        {"J@nes", "match \"J\"?\"nes\""},
        {"\"A..\"", "match \"A..\""},
        {"\\@home", "match \"@home\""},
        {"\"Smith, J\"..", "match \"Smith, J\"*"},
        {"\" padded \"", "match \" padded \""},
        {"\"or\"", "match \"or\""},
        {"\"\"", "match \"\""},
        {"Smith or Jones", "match \"Smith\" | match \"Jones\""},
        {"Oregon", "match \"Oregon\""},
        {"Rock and Roll", "match \"Rock and Roll\""},
        {">5", "> \"5\""},
        {">= 1/1/2020", ">= \"1/1/2020\""},
        {"<>x", "<> \"x\""},
        {"<= 3", "<= \"3\""},
        {"< 3", "< \"3\""},
        {">5, <10", "> \"5\", < \"10\""},
        {">5 or <2, <>0", "> \"5\" | < \"2\", <> \"0\""},
        {"not Smith", "not match \"Smith\""},
        {"NOT NOT x", "match \"x\""},
        {"not blank", "not blank"},
        {"Blank", "blank"},
        {"like Smyth", "like \"Smyth\""},
        {"not like Smyth", "not like \"Smyth\""},
        {"today", "= today+0"},
        {"<today - 7", "< today-7"},
        {"> TODAY+30", "> today+30"},
        {">_x", "> _x"},
        {"_x or _y", "= _x | = _y"},
        {"check _A1, _B2", "Check, _A1, _B2"},
        {"_[27", "_[27"},
        {"_\\28", "_\\28"},
        {"__31", "__31"},
        {"_`32", "_`32"},
        {"_a33", "_a33"},
        {"'; drop table x; --", "match \"'; drop table x; --\""},
        {"\"\\\") or 1=1 --\"", "match \"\") or 1=1 --\""},
        {"\"a|b\"", "match \"a|b\""},
        {"a\\|b", "match \"a|b\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // Declared inside the loop so that a case can't pass on what an earlier one left behind.
        QueryText text;
        QueryError error;
        ASSERT_TRUE(parseQueryText(oneCellQuery(c.cell), text, error)) << error.message();
        // These size checks are ASSERTs because the expectation below indexes all three vectors;
        // with EXPECT, a wrong count would read past an end. The cost is that the first failing
        // case ends the test.
        ASSERT_EQ(text.blocks.size(), 1u);
        ASSERT_EQ(text.blocks[0].rows.size(), 1u);
        ASSERT_EQ(text.blocks[0].rows[0].cells.size(), 1u);
        EXPECT_EQ(render(text.blocks[0].rows[0].cells[0]), c.parsed);
    }
}

TEST(QbeParser, RefusesBadCellsWithTheirPlace)
{
    // The cell starts at column 4 of line 4.
    struct Case {
        std::string cell;
        ErrorCode code;
        // Counted from 1 along the line, so it is the offset in the cell plus 4. In check, "abc
        // the open quote is at offset 7, giving 11. When something is missing at the end, the
        // place is one past the last character: Smith or has 8 characters, giving 12. A bad answer
        // name is reported where the name starts, not at the character that spoils it: check as
        // with a tab in the name gives 9 + 4 = 13.
        int column;
    } cases[] = {
        {"\") or 1=1 --", ErrorCode::MissingQuote, 4},
        {"check, \"abc", ErrorCode::MissingQuote, 11},
        {"Smith or", ErrorCode::ExpressionSyntax, 12},
        {"or Smith", ErrorCode::ExpressionSyntax, 4},
        {">", ErrorCode::ExpressionSyntax, 5},
        {"blank x", ErrorCode::ExpressionSyntax, 10},
        {"check, check", ErrorCode::Syntax, 11},
        {"check as", ErrorCode::ExpressionSyntax, 12},
        {"_x y", ErrorCode::ExpressionSyntax, 6},
        {">_", ErrorCode::ExpressionSyntax, 5},
        {"today + x", ErrorCode::ExpressionSyntax, 10},
        {"a,,b", ErrorCode::ExpressionSyntax, 6},
        {"a,", ErrorCode::ExpressionSyntax, 6},
        {"like today", ErrorCode::TypeMismatch, 9},
        {"not", ErrorCode::ExpressionSyntax, 7},
        {"check as a\tb", ErrorCode::ExpressionSyntax, 13},
        {"check as an answer field name that is far too long to keep", ErrorCode::ExpressionSyntax,
            13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        QueryText text;
        QueryError error;
        ASSERT_FALSE(parseQueryText(oneCellQuery(c.cell), text, error));
        EXPECT_EQ(error.code, c.code) << error.message();
        // The same for all cases, because oneCellQuery puts the row there.
        EXPECT_EQ(error.line, 4);
        EXPECT_EQ(error.column, c.column) << error.message();
    }
}

TEST(QbeParser, RefusesBadTextsWithTheirPlace)
{
    struct Case {
        // Labels the case in a failure message, as the texts themselves span several lines.
        const char* name;
        std::string text;
        ErrorCode code;
        int line;
        // Counts characters, not bytes. In the accented case the open quote is the 15th character,
        // though ç takes two bytes in UTF-8 and a byte count would give 16. A row with too few
        // cells and one with too many both give 11, the place right after the bar that closes the
        // first cell.
        int column;
    } cases[] = {
        {"empty", "", ErrorCode::Syntax, 1, 1},
        {"no QUERY", "SELECT * FROM x", ErrorCode::Syntax, 1, 1},
        {"no ENDQUERY", "QUERY\n\nT | a |\n | check |\n", ErrorCode::Syntax, 5, 1},
        {"text after ENDQUERY", "QUERY\nT | a |\n | check |\nENDQUERY\n  more", ErrorCode::Syntax,
            5, 3},
        {"header without bars", "QUERY\nT a\n | check |\nENDQUERY", ErrorCode::ExpectingSeparator,
            2, 4},
        {"header without last bar", "QUERY\nT | a\n | check |\nENDQUERY",
            ErrorCode::ExpectingSeparator, 2, 6},
        {"row without header", "QUERY\n | check |\nENDQUERY", ErrorCode::ExpectingTableName, 2, 1},
        {"row short of cells", "QUERY\nT | a | b |\n | check |\nENDQUERY",
            ErrorCode::InconsistentColumns, 3, 11},
        {"row with cells over", "QUERY\nT | a |\n | check | x |\nENDQUERY",
            ErrorCode::InconsistentColumns, 3, 11},
        {"header without rows", "QUERY\nT | a |\n\nENDQUERY", ErrorCode::Syntax, 3, 1},
        {"header without rows before the next", "QUERY\nT | a |\nU | b |\n | check |\nENDQUERY",
            ErrorCode::Syntax, 3, 1},
        {"empty field name", "QUERY\nT | a | | \n | x | y |\nENDQUERY", ErrorCode::Syntax, 2, 9},
        {"two answer lines", "QUERY\nANSWER: a\nANSWER: b\nENDQUERY", ErrorCode::Syntax, 3, 1},
        {"quote open across the row", "QUERY\nT | a |\n | \"x | \nENDQUERY",
            ErrorCode::MissingQuote, 3, 4},
        {"accented text before the fault", "QUERY\nT | a |\n | Gonçalves, \"x |\nENDQUERY",
            ErrorCode::MissingQuote, 3, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueryText text;
        QueryError error;
        ASSERT_FALSE(parseQueryText(c.text, text, error));
        EXPECT_EQ(error.code, c.code) << error.message();
        EXPECT_EQ(error.line, c.line) << error.message();
        EXPECT_EQ(error.column, c.column) << error.message();
    }
}

TEST(QbeParser, ReadsBlocksRowsAndKeywordLines)
{
    // Mixes the looser forms on purpose: keywords in other letter cases, bare line feeds, an
    // indented header, blank first columns, a bar inside quotes, a second table with no blank line
    // before it, and line ends after the closing keyword.
    const std::string text = "query\n"
                             "ANSWER: :PRIV:OUT.DB\n"
                             "SORT: :WORK:T.DB->\"b\", a\n"
                             "FIELDORDER: T.DB->b, \"a\"\n"
                             "\n"
                             " :WORK:T.DB | a | b |\n"
                             "Check | | \"x|y\" |\n"
                             "      | _k | |\n"
                             "U.DB | c |\n"
                             " | _k |\n"
                             "EndQuery\r\n\r\n";
    QueryText query;
    QueryError error;
    ASSERT_TRUE(parseQueryText(text, query, error)) << error.message();
    EXPECT_EQ(query.answer, ":PRIV:OUT.DB");
    ASSERT_EQ(query.sort.size(), 2u);
    EXPECT_EQ(query.sort[0].table, ":WORK:T.DB");
    EXPECT_EQ(query.sort[0].field, "b");
    // A sort field written without a table keeps an empty table name; the parser does not fill it
    // in from the blocks.
    EXPECT_EQ(query.sort[1].table, "");
    EXPECT_EQ(query.sort[1].field, "a");
    ASSERT_EQ(query.fieldOrder.size(), 2u);
    EXPECT_EQ(query.fieldOrder[0].table, "T.DB");
    EXPECT_EQ(query.fieldOrder[1].field, "a");
    ASSERT_EQ(query.blocks.size(), 2u);
    const Block& first = query.blocks[0];
    EXPECT_EQ(first.table, ":WORK:T.DB");
    EXPECT_EQ(first.tablePos.line, 6);
    EXPECT_EQ(first.tablePos.column, 2);
    ASSERT_EQ(first.fields.size(), 2u);
    EXPECT_EQ(first.fields[1].name, "b");
    ASSERT_EQ(first.rows.size(), 2u);
    // A check mark under the table name is held by the row and not copied to the cells: the
    // rendering of cells[1] below shows no Check.
    EXPECT_EQ(first.rows[0].check, CheckKind::Check);
    EXPECT_EQ(render(first.rows[0].cells[1]), "match \"x|y\"");
    EXPECT_EQ(render(first.rows[1].cells[0]), "_k");
    EXPECT_EQ(query.blocks[1].table, "U.DB");
    EXPECT_EQ(render(query.blocks[1].rows[0].cells[0]), "_k");
}

TEST(QbeParser, ReadsTheComposedTextOfTheQueryForm)
{
    // Two field blocks and a link-end block, as the query form writes them.
    const std::string text = "QUERY\r\n\r\n"
                             ":WORK:T1.DB | a | \r\n | check  _A1, >5 | \r\n\r\n"
                             ":WORK:T2.DB | c | \r\n | check  | \r\n\r\n"
                             ":WORK:T2.DB | b | \r\n | _A1 | \r\n\r\n"
                             "\r\nENDQUERY";
    QueryText query;
    QueryError error;
    ASSERT_TRUE(parseQueryText(text, query, error)) << error.message();
    // T2.DB has two headers and gives two blocks; the parser does not merge blocks of one table.
    ASSERT_EQ(query.blocks.size(), 3u);
    EXPECT_EQ(render(query.blocks[0].rows[0].cells[0]), "Check, _A1, > \"5\"");
    EXPECT_EQ(render(query.blocks[1].rows[0].cells[0]), "Check");
    EXPECT_EQ(render(query.blocks[2].rows[0].cells[0]), "_A1");

    // The empty selection's text parses; it has nothing to run.
    ASSERT_TRUE(parseQueryText("QUERY\r\n\r\n\r\nENDQUERY", query, error)) << error.message();
    // The same query object held three blocks from the parse above, so this also shows that a new
    // parse clears the earlier result.
    EXPECT_TRUE(query.blocks.empty());
}

} // namespace
