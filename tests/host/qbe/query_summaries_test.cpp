// Summaries and calculations: each answer compared with the same question asked of the
// same files in SQL, the answer fields' types, and the calcs that do not fit.
#include "host/data/sql/sql.h"
#include "tests/host/qbe/query_fixture.h"
#include "tests/support/sqlite_files.h"

namespace velta::testing {
namespace {

using host::data::Value;
using host::qbe::ErrorCode;

/// Sales with repeated values, blanks and a field of every kind a summary meets. The
/// amounts are binary fractions, so that SQL's own sums give them exactly.
class SummaryTest : public QbeTest {
protected:
    // The base constructor has already written CUSTOMER.DB and ORDERS.DB, so a test here can join
    // all three tables.
    SummaryTest()
    {
        const Value blank;
        // The first two rows share Region, Rep, Amount and Price, which is what tells "all" from
        // "unique": the amounts add to 579, the distinct ones to 478.5, and Rep has six values but
        // four distinct ones. Each of Rep, Amount, Units and Day is blank once, always in a South
        // row.
        writeTable(workspace().work() / "SALES.DB",
            {{"Id", "+"}, {"Region", "A10"}, {"Rep", "A10"}, {"Amount", "$"}, {"Units", "I"},
                {"Price", "N"}, {"Day", "D"}, {"Scan", "B"}},
            {
                {blank, "North", "Ann", 100.5, 2, 1.25, "2024-01-03", Value::bytes("a")},
                {blank, "North", "Ann", 100.5, 3, 1.25, "2024-01-05", blank},
                {blank, "North", "Bob", 40.25, 1, 4.0, "2024-02-01", blank},
                {blank, "South", "Cy", 250.0, 4, 0.5, "2023-12-30", blank},
                {blank, "South", "Cy", 12.75, blank, 2.5, blank, blank},
                {blank, "South", blank, blank, 5, 0.75, "2024-03-09", blank},
                {blank, "East", "Dee", 75.0, 2, 8.0, "2024-01-20", blank},
            });
    }

    /// The rows of `sql`, run over the work directory's SALES.DB, CUSTOMER.DB and
    /// ORDERS.DB (attached as sales, customer and orders), each value joined by "|".
    /// ROUND15(x) is x to the 15 significant digits a calculated answer keeps.
    std::vector<std::string> sqlRows(std::string sql)
    {
        // Each pass rewrites the first ROUND15( left in the text. The replacement does not contain
        // that word itself, so the search can start from the beginning again and the loop ends
        // once all are gone.
        for (std::size_t at; (at = sql.find("ROUND15(")) != std::string::npos;) {
            std::size_t close = at + 8;
            // Walks to the parenthesis that closes ROUND15 and stops one past it, so the
            // argument's parentheses must balance. In "SELECT ROUND15(AVG(Price))" at is 7 and
            // close starts at 15; AVG's own pair takes depth to 2 and back to 1, the last one to
            // 0, and close ends at 26. The argument is then 26 - 7 - 9 = 10 characters,
            // "AVG(Price)".
            for (int depth = 1; depth > 0; ++close)
                depth += sql[close] == '(' ? 1 : sql[close] == ')' ? -1 : 0;
            // printf gives a text, so the cast turns it back into a number before it is displayed.
            sql = sql.substr(0, at) + "CAST(printf('%.15g', " + sql.substr(at + 8, close - at - 9)
                + ") AS REAL)" + sql.substr(close);
        }
        std::string error;
        // The peer is only a connection to attach the table files to; nothing is created in it
        // here.
        auto peer = testing_support::openSqlite(
            workspace().priv() / "PEER.DB", host::data::sql::OpenMode::Create, error);
        EXPECT_TRUE(peer) << error;
        // EXPECT_TRUE does not leave the function, so a null peer has to be turned away before it
        // is used below.
        if (!peer)
            return {};
        // Each file becomes a schema of its own, whose rows the queries read from its table
        // "data". SQLite ignores case in schema names, so sales.data finds SALES. The path goes in
        // as a quoted string, the schema name as a quoted identifier.
        for (const char* table : {"SALES", "CUSTOMER", "ORDERS"}) {
            const std::string file = (workspace().work() / (std::string(table) + ".DB")).string();
            EXPECT_TRUE(peer->exec("ATTACH " + host::data::sql::quoteString(file) + " AS "
                                + host::data::sql::quoteIdentifier(table))
                            .ok());
        }
        // When the SQL does not prepare, the loop condition below sees the null statement and no
        // rows are returned, with the failure already recorded.
        auto statement = testing_support::prepared(*peer, sql);
        EXPECT_TRUE(statement) << sql;
        std::vector<std::string> rows;
        while (statement && statement->step() == host::data::sql::Statement::Step::Row) {
            std::string joined;
            // Joined the same way as in answerRows, because the two lists are compared as plain
            // strings, row by row.
            for (int i = 0; i < statement->columnCount(); ++i)
                joined += (i ? "|" : "") + statement->column(i).display();
            rows.push_back(joined);
        }
        return rows;
    }
};

// The expected rows are worked out by SQLite from the same files, so the data can change without
// new literals here. Rows are compared in order, so SQL that gives several rows needs an ORDER BY
// matching the answer's sort.
TEST_F(SummaryTest, EachSummaryGivesWhatSqlGivesOnTheSameData)
{
    // Some results to check a change by: the regions sum to 75 for East, 241.25 for North and
    // 262.75 for South, so "> 100" drops East and "< 100 or > 250" drops North. With Units above 1
    // only North still counts two amounts. The calc -_u * 2 + _i, > 0 keeps Id 3 with 1 and Id 7
    // with 3. In the SQL, 2.0 avoids integer division, and IFNULL is there because || with NULL
    // gives NULL, while a blank Rep joins as an empty text.
    struct Case {
        const char* blocks; // the lines between QUERY and ENDQUERY, "\n" between them
        const char* sql;
    } cases[] = {
        // Without groups: one row for the whole answer.
        {"SALES.DB | Rep |\n | calc count |", "SELECT COUNT(DISTINCT Rep) FROM sales.data"},
        {"SALES.DB | Rep |\n | calc count all |", "SELECT COUNT(Rep) FROM sales.data"},
        {"SALES.DB | Amount |\n | calc sum |", "SELECT SUM(Amount) FROM sales.data"},
        {"SALES.DB | Amount |\n | calc sum all |", "SELECT SUM(Amount) FROM sales.data"},
        {"SALES.DB | Amount |\n | calc sum unique |",
            "SELECT SUM(DISTINCT Amount) FROM sales.data"},
        {"SALES.DB | Price |\n | calc average |", "SELECT ROUND15(AVG(Price)) FROM sales.data"},
        {"SALES.DB | Amount |\n | calc average unique |",
            "SELECT ROUND15(AVG(DISTINCT Amount)) FROM sales.data"},
        {"SALES.DB | Day |\n | calc min |", "SELECT MIN(Day) FROM sales.data"},
        {"SALES.DB | Rep |\n | calc max |", "SELECT MAX(Rep) FROM sales.data"},
        {"SALES.DB | Units |\n | calc min, calc max |", nullptr}, // refused: one calc a cell
        // Grouped by the other checked fields, sorted by them.
        {"SALES.DB | Region | Rep |\n | check | calc count |",
            "SELECT Region, COUNT(DISTINCT Rep) FROM sales.data GROUP BY 1 ORDER BY 1"},
        {"SALES.DB | Region | Amount |\n | check | calc count all |",
            "SELECT Region, COUNT(Amount) FROM sales.data GROUP BY 1 ORDER BY 1"},
        {"SALES.DB | Region | Rep | Amount |\n | check | check | calc sum |",
            "SELECT Region, Rep, SUM(Amount) FROM sales.data GROUP BY 1, 2 ORDER BY 1, 2"},
        {"SALES.DB | Region | Units |\n | checkdescending | calc average |",
            "SELECT Region, ROUND15(AVG(Units)) FROM sales.data GROUP BY 1 ORDER BY 1 DESC"},
        {"SALES.DB | Region | Day |\n | check | calc max |",
            "SELECT Region, MAX(Day) FROM sales.data GROUP BY 1 ORDER BY 1"},
        // A check mark beside the calc adds no group.
        {"SALES.DB | Region | Amount |\n | check | check calc sum |",
            "SELECT Region, SUM(Amount) FROM sales.data GROUP BY 1 ORDER BY 1"},
        // Conditions on the rows, and conditions on the summary for the groups.
        {"SALES.DB | Region | Amount |\n | check | calc sum, > 100 |",
            "SELECT Region, SUM(Amount) FROM sales.data GROUP BY 1 HAVING SUM(Amount) > 100 "
            "ORDER BY 1"},
        {"SALES.DB | Region | Amount |\n | check | calc sum < 100 or > 250 |",
            "SELECT Region, SUM(Amount) FROM sales.data GROUP BY 1 "
            "HAVING SUM(Amount) < 100 OR SUM(Amount) > 250 ORDER BY 1"},
        {"SALES.DB | Region | Units | Amount |\n | check | > 1 | calc count all, >= 2 |",
            "SELECT Region, COUNT(Amount) FROM sales.data WHERE Units > 1 GROUP BY 1 "
            "HAVING COUNT(Amount) >= 2 ORDER BY 1"},
        {"SALES.DB | Amount |\n | calc sum, > 10000 |",
            "SELECT SUM(Amount) FROM sales.data HAVING SUM(Amount) > 10000"},
        // Calculated columns, and summaries of them.
        {"SALES.DB | Id | Units | Price |\n | check | _u | _p, calc _u * _p as Worth |",
            "SELECT Id, Units * Price FROM sales.data ORDER BY 1"},
        {"SALES.DB | Id | Units | Price |\n | check | _u | _p, calc (_u + 1) / 2 - _p |",
            "SELECT Id, (Units + 1) / 2.0 - Price FROM sales.data ORDER BY 1"},
        {"SALES.DB | Id | Units |\n | check _i | _u, calc -_u * 2 + _i, > 0 |",
            "SELECT Id, -Units * 2 + Id FROM sales.data WHERE -Units * 2 + Id > 0 ORDER BY 1"},
        {"SALES.DB | Region | Units | Price |\n | check | _u | _p, calc sum _u * _p |",
            "SELECT Region, SUM(Units * Price) FROM sales.data GROUP BY 1 ORDER BY 1"},
        {"SALES.DB | Region | Rep |\n | check _r | _s, calc _r + \" / \" + _s |",
            "SELECT Region, Region || ' / ' || IFNULL(Rep, '') FROM sales.data "
            "GROUP BY 1, 2 ORDER BY 1, 2"},
        {"SALES.DB | Region | Rep |\n | _r, calc count _r + _s | _s |",
            "SELECT COUNT(DISTINCT Region || IFNULL(Rep, '')) FROM sales.data"},
        // Across joined tables: the total of each customer's orders.
        {"CUSTOMER.DB | CustNo | Name |\n | _c | check |\nORDERS.DB | CustNo | Amount |\n"
         " | _c | calc sum as Total |",
            "SELECT c.Name, SUM(o.Amount) FROM customer.data c JOIN orders.data o "
            "ON o.CustNo = c.CustNo GROUP BY 1 ORDER BY 1"},
        // The count the main form composes beside a join field: check, element, calc.
        {"CUSTOMER.DB | CustNo | City |\n | _c | check |\nORDERS.DB | CustNo |\n"
         " | check  _c, calc count |",
            "SELECT c.City, COUNT(DISTINCT o.CustNo) FROM customer.data c JOIN orders.data o "
            "ON o.CustNo = c.CustNo GROUP BY 1 ORDER BY 1"},
        // Two rows of one image are alternatives; the groups take the rows of both.
        {"SALES.DB | Region | Amount |\n | check North | calc sum |\n | check South | |",
            "SELECT Region, SUM(Amount) FROM sales.data WHERE Region IN ('North', 'South') "
            "GROUP BY 1 ORDER BY 1"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        std::string text = c.blocks;
        // Cuts the text at each line feed: "SALES.DB | Rep |\n | calc count |" ends its first line
        // at 16 and goes on from 17. When no line feed is left, end is npos, substr takes the rest
        // and at becomes npos, which ends the loop.
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
            at = end == std::string::npos ? end : end + 1;
        }
        SCOPED_TRACE(c.blocks);
        // A null sql marks a query that must be refused while it is read. The continue also keeps
        // the null pointer from reaching sqlRows, which would build a string from it.
        if (!c.sql) {
            EXPECT_EQ(readError(queryText(lines)).code, ErrorCode::Syntax);
            continue;
        }
        EXPECT_EQ(answerRows(queryText(lines)), sqlRows(c.sql));
    }
}

TEST_F(SummaryTest, AnswerFieldsTakeTheTypeAndNameOfTheirSummary)
{
    // Only the answer's structure matters here, so the rows returned are dropped. The three images
    // of one table show that answer fields follow the order of images and, within one, of columns.
    // In the last cell the check beside the calc adds no field of its own: "as Area" names the
    // count.
    answerRows(queryText({"SALES.DB | Region | Rep | Amount | Units | Price | Day | Scan |",
        " | check | calc count | calc sum | calc sum | calc average | calc min | calc count |",
        "SALES.DB | Amount | Units | Rep |", " | _a | _u, calc _a * _u | _r, calc _r + _r |",
        "SALES.DB | Units | Region |", " | calc max as Most | check as Area, calc count |"}));
    const auto answer = readTable(answerFile());
    // A sum keeps "$" but turns "I" into "N"; an average is "N", a count "I", and min and max keep
    // the field's type. A product of "$" and "I" is "$", and joining two A10 texts gives A20.
    // Without "as", a calculation is named by its own text.
    struct Expected {
        const char* name;
        const char* type;
    } expected[] = {
        {"Region", "A10"},
        {"Count of Rep", "I"},
        {"Sum of Amount", "$"},
        {"Sum of Units", "N"},
        {"Average of Price", "N"},
        {"Min of Day", "D"},
        {"Count of Scan", "I"},
        {"_a * _u", "$"},
        {"_r + _r", "A20"},
        {"Most", "I"},
        {"Area", "I"},
    };
    // Has to stop the test on a difference, since the loop runs over the answer's fields and would
    // index past the end of expected if there were more of them.
    ASSERT_EQ(answer.fields.size(), std::size(expected));
    for (std::size_t i = 0; i < answer.fields.size(); ++i) {
        EXPECT_EQ(answer.fields[i].name, expected[i].name);
        EXPECT_EQ(answer.fields[i].typeSpec(), expected[i].type) << expected[i].name;
    }
}

TEST_F(SummaryTest, SumsOfDecimalsShowTheDecimalsTyped)
{
    // In binary, 0.1 + 0.2 is 0.30000000000000004: a total shows what the figures add to.
    writeTable(workspace().work() / "CENTS.DB", {{"Cents", "N"}}, {{0.1}, {0.2}, {0.7}});
    EXPECT_EQ(answerRows(queryText({"CENTS.DB | Cents |", " | calc sum |"})),
        std::vector<std::string> {"1"});
    // The shared _c joins each row to those with the same value, and as the three values differ
    // each row meets only itself. In binary, 0.1 * 3 is 0.30000000000000004 and 0.7 * 3 is
    // 2.0999999999999996, yet the answer shows 0.3 and 2.1.
    EXPECT_EQ(answerRows(queryText({"CENTS.DB | Cents |", " | check _c |", "CENTS.DB | Cents |",
                  " | calc _c * 3 |"})),
        (std::vector<std::string> {"0.1|0.3", "0.2|0.6", "0.7|2.1"}));
}

TEST_F(SummaryTest, CalcsThatDoNotFitAreRefusedWhereTheyStand)
{
    // Columns count from 1 and include the leading space: in " | check | calc sum |" the calc
    // starts at 12. The error points at the part that does not fit, such as the operator at 17 in
    // " | _r | calc _r - 1 |". Where a calculation breaks off, it points just past the last word:
    // "calc" alone at 14 to 17 gives 18.
    struct Case {
        const char* cell; // under SALES.DB | Region | Rep | Amount | Day | Scan |
        ErrorCode code;
        int column;
        const char* detail;
    } cases[] = {
        {" | check | calc sum | | | |", ErrorCode::TypeMismatch, 12,
            "calc sum needs a number field; Rep is A10."},
        {" | check | | | calc average | |", ErrorCode::TypeMismatch, 16,
            "calc average needs a number field; Day is D."},
        {" | check | | | | calc max |", ErrorCode::TypeMismatch, 18,
            "calc max needs values in an order; Scan is B."},
        {" | _r | _s, calc sum _r + _s | | | |", ErrorCode::TypeMismatch, 13,
            "calc sum needs a number; the calculation gives a text."},
        {" | _r | calc _r - 1 | | | |", ErrorCode::TypeMismatch, 17,
            "\"-\" takes two numbers; it has a text and a number here."},
        {" | _r | calc 1 + _r | | | |", ErrorCode::TypeMismatch, 16,
            "\"+\" adds two numbers or joins two texts; it has a number and a text here."},
        {" | check | | | _d, calc -_d | |", ErrorCode::TypeMismatch, 25,
            "\"-\" takes a number; it has a date here."},
        {" | check | calc _nowhere | | | |", ErrorCode::UndefinedElement, 17, nullptr},
        {" | check | | calc (1 + 2 | | |", ErrorCode::ExpressionSyntax, 25, nullptr},
        {" | check | | calc 1 + ) | | |", ErrorCode::ExpressionSyntax, 23, nullptr},
        {" | check | | calc 1 2 | | |", ErrorCode::ExpressionSyntax, 21, nullptr},
        {" | check | | calc Amount | | |", ErrorCode::ExpressionSyntax, 19, nullptr},
        {" | check | | calc | | |", ErrorCode::ExpressionSyntax, 18, nullptr},
        {" | check | | calc sum as | | |", ErrorCode::ExpressionSyntax, 25, nullptr},
        {" | check | | calc \"open | | |", ErrorCode::MissingQuote, 19, nullptr},
        {" | check _x | | calc sum, > _x | | |", ErrorCode::ExpressionSyntax, 29, nullptr},
        {" | check | | calc sum, > abc | | |", ErrorCode::TypeMismatch, 26,
            "\"abc\" is no number and does not fit the field \"Sum of Amount\" ($)."},
        {" | check | | calc count, calc sum | | |", ErrorCode::Syntax, 26, nullptr},
        {" | check | | calc sum per | | |", ErrorCode::ExpectingTableName, 26, nullptr},
        {" | check | | calc sum per ITEMS.DB | | |", ErrorCode::CannotOpenTable, 27,
            "ITEMS.DB is no table of the query; \"per\" names one whose rows count once."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const auto error
            = readError(queryText({"SALES.DB | Region | Rep | Amount | Day | Scan |", c.cell}));
        EXPECT_EQ(error.code, c.code) << error.message();
        EXPECT_EQ(error.line, 3);
        EXPECT_EQ(error.column, c.column) << error.message();
        // Without a detail in the table only the code and the position are checked, so that
        // message may be reworded freely.
        if (c.detail) {
            EXPECT_EQ(error.detail, c.detail);
        }
    }
}

TEST_F(SummaryTest, CalculationsStayWithinWhatOneStatementTakes)
{
    // As deep and as long as a calculation may be, it runs, also beside a condition.
    std::string deep = "1";
    // Each turn wraps one more level. The levels cancel in pairs, as _u - (_u - 1) is 1, so after
    // twelve of them the value is 1 for any number in Units.
    for (int i = 0; i < 12; ++i)
        deep = "(_u - " + deep + ")";
    // Six of the seven rows have Units, each giving 1, so the sum is 6 and passes "> 0"; the blank
    // one adds nothing.
    EXPECT_EQ(answerRows(queryText({"SALES.DB | Units |", " | _u, calc sum " + deep + ", > 0 |"})),
        std::vector<std::string> {"6"});
    // The first 1 and the 99 added make 100 operands.
    std::string sum = "calc 1";
    for (int i = 0; i < 99; ++i)
        sum += " + 1";
    // Every sales row calculates the same 100, and the answer keeps equal rows once, so one row is
    // left. The check adds no Region column beside the calc.
    EXPECT_EQ(answerRows(queryText({"SALES.DB | Region |", " | check " + sum + " as N |"})),
        std::vector<std::string> {"100"});
    // One more level or operand is refused where it stands.
    for (const std::string& calc : {"calc sum (_u - " + deep + ")", sum + " + 1 + 1"}) {
        // The calc starts at column 8 of its row, so a column above 20 shows that the error points
        // into the calculation and not at its first word.
        const auto error = readError(queryText({"SALES.DB | Units |", " | _u, " + calc + " |"}));
        EXPECT_EQ(error.code, ErrorCode::ExpressionSyntax) << error.message();
        EXPECT_GT(error.column, 20) << error.message();
    }
}

} // namespace
} // namespace velta::testing
