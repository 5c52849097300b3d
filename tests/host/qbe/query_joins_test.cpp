// Example elements: joins across two, three and more than ten tables, blocks of one
// table that are not adjacent, elements in comparisons, and the faults of links.
#include "tests/host/qbe/query_fixture.h"

namespace velta::testing {
namespace {

using host::data::Value;
using host::qbe::ErrorCode;

// The shared _c pairs customers with their orders, and those without an order drop out. The answer
// is sorted by its columns from the left, so 20 comes before 300 although that order was written
// later.
TEST_F(QbeTest, ElementsJoinTwoTables)
{
    EXPECT_EQ(answerRows(queryText({"CUSTOMER.DB | CustNo | Name |", " | _c | check |",
                  "ORDERS.DB | CustNo | Amount |", " | _c | check |"})),
        (std::vector<std::string> {
            "Luís Gonçalves|20", "Luís Gonçalves|300", "Smith|60", "Smyth|5", "ÉMILE Zola|300"}));
}

// Order 1 loses its Strings, as their Qty is 3, and order 2 stays because ">= 20" includes 20.
// Smyth is not active, so his order is out.
TEST_F(QbeTest, ElementsJoinThreeTablesWithAFilterOnEach)
{
    EXPECT_EQ(
        answerRows(queryText({"CUSTOMER.DB | CustNo | Name | Active |", " | _c | check | True |",
            "ORDERS.DB | OrderNo | CustNo | Amount |", " | _o | _c | check >= 20 |",
            "ITEMS.DB | OrderNo | Product | Qty |", " | _o | check | < 3 |"})),
        (std::vector<std::string> {"Luís Gonçalves|20|Strings", "Luís Gonçalves|300|Guitar",
            "Smith|60|Drums", "ÉMILE Zola|300|Guitar"}));
}

// Just the last customer block carries _c, yet it ties the name and city of the earlier blocks to
// the order. The table is also spelled ":WORK:customer.db", which must count as the same one.
// Answer columns follow the blocks: name, amount, city.
TEST_F(QbeTest, BlocksOfOneTableFormOneImageWhereverTheyStand)
{
    // The customer's name and city come from one customer, not from any two.
    EXPECT_EQ(
        answerRows(queryText({"CUSTOMER.DB | Name |", " | check |", "",
            "ORDERS.DB | CustNo | Amount |", " | _c | check 300 |", "",
            ":WORK:customer.db | City |", " | check |", "", "CUSTOMER.DB | CustNo |", " | _c |"})),
        (std::vector<std::string> {"Luís Gonçalves|300|São Paulo", "ÉMILE Zola|300|Paris"}));
}

// Customer 1 has a balance of 120.5, so 300 passes and 20 does not. Customer 5 has a blank balance
// and matches nothing. The amount 300 also passes for customer 9 but shows once, as equal answer
// rows are merged.
TEST_F(QbeTest, ElementsStandInComparisonsAndWithinOneRow)
{
    // Orders worth more than the customer's balance.
    EXPECT_EQ(firstColumn(queryText({"CUSTOMER.DB | CustNo | Balance |", " | _c | _b |",
                  "ORDERS.DB | CustNo | Amount |", " | _c | check >_b |"})),
        (std::vector<std::string> {"60", "300"}));
    writeTable(
        workspace().work() / "PAIRS.DB", {{"Left", "I"}, {"Right", "I"}}, {{1, 1}, {1, 2}, {3, 3}});
    // An element used twice in one row asks for equal values, which leaves out the pair 1 and 2.
    EXPECT_EQ(firstColumn(queryText({"PAIRS.DB | Left | Right |", " | check _same | _same |"})),
        (std::vector<std::string> {"1", "3"}));
}

// In ASCII "[" and "\" follow "Z". The backslash belongs to the element's name here and does not
// escape the "2". Smyth is missing because order 4 has no items; Luís, with two orders, appears
// once.
TEST_F(QbeTest, ElementsNamedPastZJoinToo)
{
    EXPECT_EQ(firstColumn(queryText({"CUSTOMER.DB | CustNo | Name |", " | _[27 | check |",
                  "ORDERS.DB | CustNo | OrderNo |", " | _[27 | _\\28 |", "ITEMS.DB | OrderNo |",
                  " | _\\28 |"})),
        (std::vector<std::string> {"Luís Gonçalves", "Smith", "ÉMILE Zola"}));
}

TEST_F(QbeTest, MoreTablesThanSQLiteAttachesStillJoin)
{
    // Twelve tables in a chain: T1.Next = T2.Id, ..., T11.Next = T12.Id.
    std::vector<std::string> lines;
    // SQLite attaches ten databases by default, fewer than the twelve files used here. Each table
    // has ids 1 to 3 with Next equal to Id, so an id runs unchanged down the chain.
    for (int t = 1; t <= 12; ++t) {
        Rows rows;
        for (int id = 1; id <= 3; ++id)
            rows.push_back({id, id, std::to_string(t) + "-" + std::to_string(id)});
        writeTable(workspace().work() / ("T" + std::to_string(t) + ".DB"),
            {{"Id", "I"}, {"Next", "I"}, {"Label", "A10"}}, rows);
        std::string id = t == 1 ? "check" : "_e" + std::to_string(t - 1);
        std::string next = t == 12 ? "" : "_e" + std::to_string(t);
        // The conditions stand at the far end: T11 drops id 1 and T12 drops id 3. Just id 2 is
        // left for T1, provided the links in between hold.
        std::string label = t == 11 ? "not 11-1" : t == 12 ? "check <> 12-3" : "";
        lines.push_back("T" + std::to_string(t) + ".DB | Id | Next | Label |");
        lines.push_back(" | " + id + " | " + next + " | " + label + " |");
    }
    EXPECT_EQ(answerRows(queryText(lines)), (std::vector<std::string> {"2|12-2"}));
}

TEST_F(QbeTest, RefusesElementsThatDoNotLinkOrDoNotFit)
{
    struct Case {
        const char* name;
        std::string text;
        ErrorCode code;
        int line;
        int column;
    } cases[] = {
        {"element without definition",
            queryText({"ORDERS.DB | CustNo | Amount |", " | check | >_z |"}),
            ErrorCode::UndefinedElement, 3, 13},
        {"tables without a link",
            queryText({"CUSTOMER.DB | Name |", " | check |", "ORDERS.DB | Amount |", " | check |"}),
            ErrorCode::UnrelatedQuestions, 5, 1},
        {"an alternative without the link",
            queryText({"CUSTOMER.DB | CustNo | Name |", " | _c | check |", " | | check Jones |",
                "ORDERS.DB | CustNo |", " | _c |"}),
            ErrorCode::UnrelatedQuestions, 6, 1},
        {"element over text and number",
            queryText({"CUSTOMER.DB | Name |", " | check _x |", "ORDERS.DB | CustNo |", " | _x |"}),
            ErrorCode::TypeMismatch, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = readError(c.text);
        EXPECT_EQ(error.code, c.code) << error.message();
        EXPECT_EQ(error.line, c.line) << error.message();
        EXPECT_EQ(error.column, c.column) << error.message();
    }
}

} // namespace
} // namespace velta::testing
