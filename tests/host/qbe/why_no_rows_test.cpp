// Why no rows: each table, its conditions and the joins counted step by step on real
// files, up to the step that leaves none; and the values nearest one that matched none.
#include "host/qbe/why_no_rows.h"
#include "tests/host/qbe/query_fixture.h"

namespace {

using host::qbe::countSteps;
using host::qbe::QueryError;
using host::qbe::stepLines;
using host::qbe::WhyNoRows;
using velta::testing::queryText;

// Counts a query step by step and compares the lines that explain an empty answer. The fixture
// copies the tables and turns one query into those lines: the rows of a table, what its conditions
// leave, then what a join leaves, until a step has none and a last line gives the reason. The
// suggestions of near values are also tested alone, on a plain list without a session.
class WhyNoRowsTest : public velta::testing::QbeTest {
protected:
    WhyNoRowsTest() { copyTablesToServer(); }

    /// The steps, the whole query counted here unless its answer has `answerRows`.
    std::vector<std::string> lines(const std::vector<std::string>& query, int64_t answerRows = -1)
    {
        host::data::WorkProgress progress;
        WhyNoRows why;
        QueryError error;
        EXPECT_TRUE(countSteps(session(), queryText(query), progress, why, error, answerRows))
            << error.message();
        return stepLines(why);
    }
};

TEST_F(WhyNoRowsTest, CountsEachTableEachConditionAndEachJoinUpToTheOneThatLeavesNone)
{
    // Conditions of one table add up: 3 names start with Sm, and 1 of those rows is in Paris or
    // Rome, although two customers live in Paris. Counting ends at the first step with 0 rows, so
    // the misspelt name never reaches "the whole query". The comparison with _q gets no line of
    // its own under ORDERS.DB, since it needs a row of ITEMS.DB to be decided.
    struct Case {
        const char* name;
        std::vector<std::string> query;
        std::vector<std::string> lines;
        // Only the summary case sets this. Its 0 stands for an answer already known to be empty;
        // the -1 elsewhere leaves the whole query to be counted.
        int64_t answerRows = -1;
    } cases[] = {
        {"a misspelt value", {"CUSTOMER.DB | Name | City |", " | check Smiht | check |"},
            {"CUSTOMER.DB: 9 rows", "CUSTOMER.DB, Name = Smiht: 0 rows",
                std::string("No rows: Name = Smiht matches no row of CUSTOMER.DB; nearest ")
                    + "values: Smith, smith"}},
        {"two conditions of one table",
            {"CUSTOMER.DB | Name | City |", " | check Sm.. | check Paris or Rome |"},
            {"CUSTOMER.DB: 9 rows", "CUSTOMER.DB, Name starts with Sm: 3 rows",
                "CUSTOMER.DB, City equals Paris or Rome: 1 row", "the whole query: 1 row"}},
        {"an empty join",
            {"CUSTOMER.DB | CustNo | City |", " | _c | check London |", "",
                "ORDERS.DB | CustNo | Amount |", " | _c | check > 100 |"},
            {"CUSTOMER.DB: 9 rows", "CUSTOMER.DB, City = London: 1 row", "ORDERS.DB: 5 rows",
                "ORDERS.DB, Amount greater than 100: 2 rows",
                "ORDERS.DB joined to CUSTOMER.DB on CustNo: 0 rows",
                std::string("No rows: no row of ORDERS.DB that meets its conditions joins a ")
                    + "row of CUSTOMER.DB on CustNo"}},
        {"a summary's condition", {"ORDERS.DB | CustNo | Amount |", " | check | calc sum > 1000 |"},
            {"ORDERS.DB: 5 rows", "the whole query: 0 rows",
                "No rows: no group meets the conditions on its summary"},
            0},
        {"a comparison across tables",
            {"ORDERS.DB | OrderNo | Amount |", " | _o | check > _q |", "",
                "ITEMS.DB | OrderNo | Qty |", " | _o | _q, check > 5 |"},
            {"ORDERS.DB: 5 rows", "ITEMS.DB: 5 rows", "ITEMS.DB, Qty greater than 5: 0 rows",
                "No rows: Qty greater than 5 matches no row of ITEMS.DB"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines(c.query, c.answerRows), c.lines) << c.name;
}

TEST_F(WhyNoRowsTest, ARefusedTextOrACancelledCountSaysNothing)
{
    host::data::WorkProgress progress;
    WhyNoRows why;
    QueryError error;
    EXPECT_FALSE(countSteps(
        session(), queryText({"NOSUCH.DB | Name |", " | check |"}), progress, why, error));
    EXPECT_EQ(error.code, host::qbe::ErrorCode::CannotOpenTable);
    // Both calls share this progress, so it is cancelled only after the first one has been refused
    // for its missing table. The second query names a table that exists, which leaves the
    // cancelling as the reason for its failure.
    progress.cancel();
    EXPECT_FALSE(countSteps(
        session(), queryText({"CUSTOMER.DB | Name |", " | check x |"}), progress, why, error));
    EXPECT_EQ(error.code, host::qbe::ErrorCode::Cancelled);
}

TEST(NearestValues, FindTheValuesWhoseBeginningIsATypingSlipAway)
{
    // For Rokc, both spellings of the whole word come before Rock And Roll, which only begins with
    // it. Metl finds Metal but not Heavy Metal, because the slip is measured from the beginning of
    // a value. Classical is near none of them and gets an empty list, not the least distant value.
    const std::vector<std::string> genres {
        "Rock", "Jazz", "Metal", "Rock And Roll", "Reggae", "R&B/Soul", "Heavy Metal", "rock"};
    struct Case {
        const char* typed;
        std::vector<std::string> nearest;
    } cases[] = {
        {"Rokc", {"Rock", "rock", "Rock And Roll"}},
        {"Jaz", {"Jazz"}},
        {"Metl", {"Metal"}},
        {"Heavy Metla", {"Heavy Metal"}},
        {"Classical", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::qbe::nearestValues(genres, c.typed, 3), c.nearest) << c.typed;
}

} // namespace
