// The assistant's counts on real table files: the rows a filter keeps, exactly and
// estimated from samples, cancelled work, and the values that begin with a prefix.
#include "host/qbe/table_counts.h"
#include "tests/host/qbe/query_fixture.h"

#include <cmath>

namespace {

using host::data::Value;
using host::data::WorkProgress;
using host::qbe::ErrorCode;
using host::qbe::KeptRows;
using host::qbe::QueryError;
using host::qbe::TableCounts;

// Counts the rows a filter keeps in one field of a table and lists the values behind a prefix, on
// the fixture's tables and on one larger table written here. The constructor puts the tables in
// place before a test makes its counter over the session, and the helper gathers what countKept
// hands to its callback. Small tables give one exact report. The large one gives an estimate and
// then a second report with the true row count, which the same counter already has on its next
// call.
class TableCountsTest : public velta::testing::QbeTest {
protected:
    TableCountsTest() { copyTablesToServer(); }

    /// Every count `countKept` reports for the filter.
    std::vector<KeptRows> counts(TableCounts& counter, const char* table, const char* field,
        const char* filter, QueryError& error)
    {
        WorkProgress progress;
        std::vector<KeptRows> reported;
        // Reports that arrived before a failure are dropped, so for the tests an empty list means
        // that the call was refused. A filter that matches nothing still gives a report, with 0
        // rows kept.
        if (!counter.countKept(
                table, field, filter, progress,
                [&](const KeptRows& rows) { reported.push_back(rows); }, error))
            reported.clear();
        return reported;
    }
};

TEST_F(TableCountsTest, CountsTheRowsAFilterKeepsAsTheEngineReadsIt)
{
    // Two customers live in Paris and one has a blank city, so 7 of 9 for <> Paris shows that a
    // blank counts as different from Paris. Smith as a plain value keeps 1 row where like Smith
    // keeps 3, and an empty filter keeps all 5 items.
    struct Case {
        const char* table;
        const char* field;
        const char* filter;
        int64_t kept;
        int64_t total;
    } cases[] = {
        {"CUSTOMER.DB", "Name", "Smith", 1, 9},
        {"CUSTOMER.DB", "Name", "Sm..", 3, 9},
        {"CUSTOMER.DB", "City", "blank", 1, 9},
        {"CUSTOMER.DB", "City", "<> Paris", 7, 9},
        {"CUSTOMER.DB", "Balance", ">= 10, < 100", 3, 9},
        {"CUSTOMER.DB", "Name", "like Smith", 3, 9},
        {"ORDERS.DB", "Amount", "300 or 5", 3, 5},
        {":WORK:ITEMS.DB", "Product", "", 5, 5},
        {"ITEMS.DB", "Product", "Harp", 0, 5},
    };
    // One counter serves all the cases, so nothing it remembers of one table or filter may change
    // the count for the next.
    TableCounts counter(session());
    for (const auto& c : cases) {
        QueryError error;
        const auto reported = counts(counter, c.table, c.field, c.filter, error);
        ASSERT_EQ(reported.size(), 1U) << c.filter << ": " << error.message();
        EXPECT_EQ(reported[0].kept, c.kept) << c.filter;
        EXPECT_EQ(reported[0].total, c.total) << c.filter;
        EXPECT_FALSE(reported[0].keptEstimated || reported[0].totalEstimated) << c.filter;
    }
    // The values are the kept rows, the total and the two estimate flags. With both flags set,
    // each number gets its own "about".
    EXPECT_EQ(
        host::qbe::keptRowsWords(KeptRows {1234, 3503, false, false}), "keeps 1,234 of 3,503 rows");
    EXPECT_EQ(host::qbe::keptRowsWords(KeptRows {1200000, 10000000, true, true}),
        "keeps about 1,200,000 of about 10,000,000 rows");
}

TEST_F(TableCountsTest, RefusesWhatTheEngineRefuses)
{
    TableCounts counter(session());
    QueryError error;
    EXPECT_TRUE(counts(counter, "CUSTOMER.DB", "Joined", "13/45/2020", error).empty());
    // 13/45/2020 has the shape of a date but names no real day, so it is an error and not a filter
    // that keeps 0 rows.
    EXPECT_EQ(error.code, ErrorCode::NoSuchDate);
    EXPECT_TRUE(counts(counter, "NOSUCH.DB", "Name", "x", error).empty());
    EXPECT_EQ(error.code, ErrorCode::CannotOpenTable);
    // And counts again after a refusal.
    EXPECT_EQ(counts(counter, "CUSTOMER.DB", "Name", "Jones", error).at(0).kept, 1);
}

TEST_F(TableCountsTest, EstimatesALargeTableFromSamplesThenGivesItsRowCount)
{
    if (workspace().aliases().workServer)
        GTEST_SKIP() << "a server's tables are counted exactly";
    velta::testing::Rows rows;
    // The labels do not follow parity: every fourth Id gets "even", so 500 of the 2000 rows match
    // it and 1500 match "odd".
    for (int i = 0; i < 2000; ++i)
        rows.push_back({i, i % 4 == 0 ? "even" : "odd"});
    velta::testing::writeTable(
        workspace().work() / "LARGE.DB", {{"Id", "I"}, {"Kind", "A4"}}, rows, {"Id"});
    TableCounts counter(session(), 100);
    QueryError error;
    auto reported = counts(counter, "LARGE.DB", "Kind", "even", error);
    ASSERT_EQ(reported.size(), 2U) << error.message();
    EXPECT_TRUE(reported[0].keptEstimated && reported[0].totalEstimated);
    // The first report estimates even the size of the table, so its total is held to within 20
    // rows. The second has to give exactly 2000.
    EXPECT_NEAR(static_cast<double>(reported[0].total), 2000, 20);
    EXPECT_EQ(reported[1].total, 2000);
    EXPECT_FALSE(reported[1].totalEstimated);
    // Knowing the row count does not make the kept rows exact: they still come from samples and
    // keep their flag, within 20 of the true 500.
    EXPECT_TRUE(reported[1].keptEstimated);
    EXPECT_NEAR(static_cast<double>(reported[1].kept), 500, 20);
    // The row count is known now: one report.
    reported = counts(counter, "LARGE.DB", "Kind", "odd", error);
    ASSERT_EQ(reported.size(), 1U);
    EXPECT_EQ(reported[0].total, 2000);
    EXPECT_NEAR(static_cast<double>(reported[0].kept), 1500, 20);
}

TEST_F(TableCountsTest, CancelledWorkCountsNothing)
{
    TableCounts counter(session());
    WorkProgress progress;
    // Cancelling before the call leaves nothing to timing: the call has to fail without a single
    // report, and the error tells this apart from a count of 0.
    progress.cancel();
    QueryError error;
    bool reported = false;
    EXPECT_FALSE(counter.countKept(
        "CUSTOMER.DB", "Name", "Smith", progress, [&](const KeptRows&) { reported = true; },
        error));
    EXPECT_FALSE(reported);
    EXPECT_EQ(error.code, ErrorCode::Cancelled);
}

TEST_F(TableCountsTest, OffersTheValuesThatBeginWithAPrefixMostFrequentFirst)
{
    // At most three values are asked for. An empty prefix matches them all, Paris is offered once
    // though two customers live there, and a prefix that nothing begins with succeeds with an
    // empty list.
    struct Case {
        const char* table;
        const char* field;
        const char* prefix;
        std::vector<std::string> values;
    } cases[] = {
        {"ITEMS.DB", "Product", "", {"Guitar", "Strings", "Drums"}},
        {"ITEMS.DB", "Product", "S", {"Strings"}},
        {"CUSTOMER.DB", "Name", "Sm", {"Smith", "Smyth"}},
        {"CUSTOMER.DB", "City", "P", {"Paris"}},
        {"CUSTOMER.DB", "City", "x", {}},
    };
    TableCounts counter(session());
    for (const auto& c : cases) {
        WorkProgress progress;
        std::vector<std::string> values;
        QueryError error;
        ASSERT_TRUE(
            counter.valuesStartingWith(c.table, c.field, c.prefix, 3, progress, values, error))
            << error.message();
        EXPECT_EQ(values, c.values) << c.prefix;
    }
}

} // namespace
