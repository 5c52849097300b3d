// Totals over one-to-many joins: which are repeated (and said with their counts), which
// are not, and "per TABLE", which counts each row of the table once.
#include "host/qbe/repeated_rows.h"
#include "tests/host/qbe/query_fixture.h"

namespace {

using velta::testing::queryText;

// Runs queries over the fixture's tables and checks two things: the warnings about totals that a
// join inflates, and the totals themselves. The fixture's helper turns one query into its list of
// warnings, and the first test feeds it a table of queries, with an empty list where nothing is
// counted twice. The second test reads answer rows instead, so that a per TABLE total can be set
// beside the plain total over the same join.
class RepeatedTotalsTest : public velta::testing::QbeTest {
protected:
    // A failed call is recorded together with the error's message but does not end the test. That
    // check matters for the cases that expect no warnings, since an empty list alone could not
    // tell silence from failure.
    std::vector<std::string> warnings(const std::vector<std::string>& query)
    {
        copyTablesToServer();
        host::data::WorkProgress progress;
        std::vector<std::string> said;
        host::qbe::QueryError error;
        EXPECT_TRUE(host::qbe::repeatedTotals(session(), queryText(query), progress, said, error))
            << error.message();
        return said;
    }
};

TEST_F(RepeatedTotalsTest, SaysWhichTotalsAOneToManyJoinRepeats)
{
    // Five joined rows over four distinct rows mean that one row is counted twice, and that excess
    // is what the warning states. A total on the many side, a per TABLE total and a single table
    // repeat nothing, and a count of distinct values is not changed by repeats, so those lists are
    // empty.
    struct Case {
        const char* name;
        std::vector<std::string> query;
        std::vector<std::string> said;
    } cases[] = {
        {"orders summed over their items (the orders' key joins)",
            {"ORDERS.DB | OrderNo | Amount |", " | _o | calc sum |", "",
                "ITEMS.DB | OrderNo | Product |", " | _o | check |"},
            {"Sum of Amount counts each ORDERS.DB row once for each of its ITEMS.DB rows: 5 "
             "ITEMS.DB rows for 4 ORDERS.DB rows (calc sum per ORDERS.DB counts each once)"}},
        {"customers' balances averaged over their orders",
            {"CUSTOMER.DB | CustNo | Balance |", " | _c | calc average |", "",
                "ORDERS.DB | CustNo |", " | _c |"},
            {"Average of Balance counts each CUSTOMER.DB row once for each of its ORDERS.DB "
             "rows: 5 ORDERS.DB rows for 4 CUSTOMER.DB rows (calc average per CUSTOMER.DB "
             "counts each once)"}},
        {"items summed over their orders (the many side)",
            {"ORDERS.DB | OrderNo | CustNo |", " | _o | check |", "", "ITEMS.DB | OrderNo | Qty |",
                " | _o | calc sum |"},
            {}},
        {"each row once already",
            {"ORDERS.DB | OrderNo | Amount |", " | _o | calc sum per ORDERS.DB |", "",
                "ITEMS.DB | OrderNo |", " | _o |"},
            {}},
        {"distinct values counted",
            {"ORDERS.DB | OrderNo | Amount |", " | _o | calc count |", "", "ITEMS.DB | OrderNo |",
                " | _o |"},
            {}},
        {"every value counted",
            {"ORDERS.DB | OrderNo | Amount |", " | _o | calc count all |", "",
                "ITEMS.DB | OrderNo |", " | _o |"},
            {"Count of Amount counts each ORDERS.DB row once for each of its ITEMS.DB rows: 5 "
             "ITEMS.DB rows for 4 ORDERS.DB rows (calc count per ORDERS.DB counts each once)"}},
        {"one table", {"ORDERS.DB | Amount |", " | calc sum |"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(warnings(c.query), c.said) << c.name;
}

TEST_F(RepeatedTotalsTest, PerTableCountsEachRowOnceAsAnAggregateBeforeTheJoin)
{
    // Per customer: the orders' amounts, each order once however many items it has, of those
    // that has items (customer 1: 300 + 20, customer 3: 60, customer 9: 300).
    const std::vector<std::string> per {"CUSTOMER.DB | CustNo | Name |", " | _c | check |", "",
        "ORDERS.DB | CustNo | OrderNo | Amount |", " | _c | _o | calc sum per ORDERS.DB |", "",
        "ITEMS.DB | OrderNo |", " | _o |"};
    EXPECT_EQ(answerRows(queryText(per)),
        (std::vector<std::string> {"Luís Gonçalves|320", "Smith|60", "ÉMILE Zola|300"}));
    // Without it, order 1's 300 counts twice, for its two items.
    std::vector<std::string> repeated = per;
    repeated[4] = " | _c | _o | calc sum |";
    EXPECT_EQ(answerRows(queryText(repeated)),
        (std::vector<std::string> {"Luís Gonçalves|620", "Smith|60", "ÉMILE Zola|300"}));
    const std::vector<std::string> counted {"ORDERS.DB | OrderNo | Amount |",
        " | _o | calc count per ORDERS.DB |", "", "ITEMS.DB | OrderNo |", " | _o |"};
    // The joined orders' amounts are 300, 20, 60 and 300, so 4 is the number of order rows,
    // neither the three distinct amounts nor the five joined rows.
    EXPECT_EQ(answerRows(queryText(counted)), (std::vector<std::string> {"4"}));
    // ITEMS.DB opens in the queries above, but this query does not list it, so naming it after per
    // is refused.
    EXPECT_EQ(readError(queryText({"ORDERS.DB | Amount |", " | calc sum per ITEMS.DB |"})).code,
        host::qbe::ErrorCode::CannotOpenTable);
}

} // namespace
