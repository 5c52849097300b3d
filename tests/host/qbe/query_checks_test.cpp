// Check marks and the answer they give: distinct sorted rows, duplicates kept,
// descending fields, column order, names and types, several rows as alternatives.
#include "tests/host/qbe/query_fixture.h"

namespace velta::testing {
namespace {

using host::data::FieldType;
using host::qbe::ErrorCode;

// Plain check marks drop repeated rows and checkplus keeps them, so Paris appears once or twice.
// The order is by character code, not by language: blank comes first, São Paulo follows Stuttgart,
// and london comes after all the capitals and stays distinct from London. Descending is the exact
// reverse, with blank last.
TEST_F(QbeTest, CheckKindsGiveDistinctSortedOrAllRows)
{
    struct Case {
        const char* cells;
        std::vector<std::string> rows;
    } cases[] = {
        {" | check |", {"", "London", "Oslo", "Paris", "Rome", "Stuttgart", "São Paulo", "london"}},
        {" | checkplus |",
            {"", "London", "Oslo", "Paris", "Paris", "Rome", "Stuttgart", "São Paulo", "london"}},
        {" | CheckDescending |",
            {"london", "São Paulo", "Stuttgart", "Rome", "Paris", "Oslo", "London", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cells);
        EXPECT_EQ(answerRows(queryText({"CUSTOMER.DB | City |", c.cells})), c.rows);
    }
    // The direction belongs to the field: Active runs from True to False while City still rises
    // within each, blank first. A plain value is matched with its letter case, so the customer in
    // london is left out, unlike with a pattern such as Sm.. elsewhere.
    EXPECT_EQ(answerRows(queryText({"CUSTOMER.DB | Active | City |",
                  " | checkdescending | check Paris or London or blank |"})),
        (std::vector<std::string> {"True|", "True|London", "True|Paris", "False|Paris"}));
}

TEST_F(QbeTest, AnswerColumnsFollowTheTextWithTheirTypesAndDistinctNames)
{
    // The element _c joins orders to customers, and the 1 beside it narrows both to one customer.
    // The last block has no element, yet it needs none: customer.db is the same table as
    // :WORK:CUSTOMER.DB despite its case and alias, so City comes from the same customer row and
    // the answer keeps two rows.
    const std::string text = queryText({":WORK:CUSTOMER.DB | Name | CustNo |",
        " | check | check _c, 1 |", "", "ORDERS.DB | OrderNo | CustNo | Amount |",
        " | check | _c, check | check as Total |", "", "customer.db | City |", " | check |"});
    EXPECT_EQ(answerRows(text),
        (std::vector<std::string> {
            "Luís Gonçalves|1|1|1|300|São Paulo", "Luís Gonçalves|1|2|1|20|São Paulo"}));
    const auto answer = readTable(answerFile());
    EXPECT_EQ(answer.names(),
        (std::vector<std::string> {"Name", "CustNo", "OrderNo", "CustNo_1", "Total", "City"}));
    // Types come from the source fields, so Amount stays N under its new name Total.
    const std::vector<std::string> types = {"A30", "I", "I", "I", "N", "A20"};
    for (std::size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(answer.fields[i].typeSpec(), types[i]) << answer.fields[i].name;
}

TEST_F(QbeTest, LongNamesStayWithinFortyCharactersWhenMadeDistinct)
{
    // Exactly at the limit, so a suffix can't simply be added: the name is cut to 38 characters
    // and the two of _1 bring it back to 40.
    const std::string name(40, 'F');
    writeTable(workspace().work() / "WIDE1.DB", {{name, "A5"}, {"Id", "I"}}, {{"x", 1}});
    writeTable(workspace().work() / "WIDE2.DB", {{name, "A5"}, {"Id", "I"}}, {{"y", 1}});
    answerRows(queryText(
        {"WIDE1.DB | " + name + " | Id |", " | check | _i |", "WIDE2.DB | " + name + " | Id |",
            " | check | _i |", "WIDE1.DB | Id |", " | check as " + name + " |"}));
    EXPECT_EQ(readTable(answerFile()).names(),
        (std::vector<std::string> {name, name.substr(0, 38) + "_1", name.substr(0, 38) + "_2"}));
}

TEST_F(QbeTest, NamesTheTableEngineReservesAreMadeDistinct)
{
    answerRows(
        queryText({"ITEMS.DB | OrderNo | Qty |", " | check as _velta_pos | check as _ROWID_ |"}));
    // A reserved name gets a suffix even though no other column uses it, and the check ignores no
    // part of the name that was asked for: it stays whole in front of the _1.
    EXPECT_EQ(
        readTable(answerFile()).names(), (std::vector<std::string> {"_velta_pos_1", "_ROWID__1"}));
}

TEST_F(QbeTest, CheckUnderTheTableNameTakesEveryField)
{
    EXPECT_EQ(answerRows(queryText({"ITEMS.DB | Product |", "Check | Strings |"})),
        (std::vector<std::string> {"1|Strings|3", "2|Strings|2"}));
    // OrderNo and Qty are not in the query text at all; the mark brings in all the table's fields,
    // in the table's own order.
    EXPECT_EQ(
        readTable(answerFile()).names(), (std::vector<std::string> {"OrderNo", "Product", "Qty"}));
}

TEST_F(QbeTest, FieldOrderAndSortLinesOrderTheAnswer)
{
    // The lines and the marks work together: FIELDORDER puts City in front, SORT makes it the
    // first key, and checkdescending still sets its direction, hence london, Paris, London.
    EXPECT_EQ(answerRows(queryText({"FIELDORDER: CUSTOMER.DB->\"City\", Name", "SORT: City, Name",
                  "CUSTOMER.DB | Name | City |", " | check Sm.. | checkdescending |"})),
        (std::vector<std::string> {"london|smith", "Paris|Smyth", "London|Smith"}));
    EXPECT_EQ(readError(queryText({"SORT: Nothing", "CUSTOMER.DB | Name |", " | check |"})).code,
        ErrorCode::FieldNotFound);
}

// Rows under one header add up like "or", so Paris and London together give 3, 5 and 9. In the
// second query the first rows of both CUSTOMER blocks form one alternative (Sm.. with 3) and the
// second rows another (..Zola with 9), while the single ORDERS row serves both.
TEST_F(QbeTest, SeveralRowsOfOneImageAreAlternatives)
{
    EXPECT_EQ(firstColumn(queryText(
                  {"CUSTOMER.DB | CustNo | City |", " | check | Paris |", " | check | London |"})),
        (std::vector<std::string> {"3", "5", "9"}));
    // Rows of one table in separate blocks pair up by position.
    EXPECT_EQ(firstColumn(queryText({"CUSTOMER.DB | Name |", " | check Sm.. |", " | check ..Zola |",
                  "ORDERS.DB | CustNo |", " | _c |", "", "CUSTOMER.DB | CustNo |", " | _c, 3 |",
                  " | _c, 9 |"})),
        (std::vector<std::string> {"Smith", "ÉMILE Zola"}));
}

TEST_F(QbeTest, RefusesQueriesWithoutAnAnswerOrWithIdleRows)
{
    struct Case {
        const char* name;
        std::string text;
        ErrorCode code;
        int line;
    } cases[] = {
        {"no check mark", queryText({"CUSTOMER.DB | Name |", " | Smith |"}),
            ErrorCode::NoCheckedFields, 2},
        {"row without check or element",
            queryText({"CUSTOMER.DB | Name | City |", " | check | Paris |", " | | London |"}),
            ErrorCode::UnrelatedQuestions, 4},
        {"empty selection", "QUERY\r\n\r\n\r\nENDQUERY", ErrorCode::NoCheckedFields, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = readError(c.text);
        EXPECT_EQ(error.code, c.code) << error.message();
        EXPECT_EQ(error.line, c.line) << error.message();
    }
}

} // namespace
} // namespace velta::testing
