// The chart model on real answer tables: the default fields, the fields a chart's settings
// name and refuses, categories that add up and are bounded with "Other", and dates on a
// time axis.
#include "host/report/chart.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

using namespace host::report;
using host::data::Value;
using testing_support::makeTable;

// GoogleTest makes a new fixture object for each test, so the tests can all call their table
// :PRIV:A.DB without meeting one another's rows.
class ChartTest : public ::testing::Test {
protected:
    ChartData read(const std::string& path, ChartSpec spec)
    {
        // The cursor is opened anew on each call, so a test can draw two charts from one table and
        // both read it from the first row.
        host::data::TCursor cursor(workspace.session());
        EXPECT_TRUE(cursor.open(path)) << cursor.status().message();
        ChartData data;
        std::string error;
        // A failure is recorded but does not stop the test, because ASSERT cannot be used in a
        // function that returns a value. The caller then goes on with whatever data holds, so
        // tests check sizes before they index.
        EXPECT_TRUE(chartData(cursor, std::move(spec), data, error)) << error;
        return data;
    }
    testing_support::TempWorkspace workspace;
};

TEST_F(ChartTest, DefaultsTakeTheFirstTextAsCategoriesAndTheNumbersAsSeries)
{
    makeTable(workspace.session(), ":PRIV:A.DB",
        {{"Id", "I"}, {"Country", "A20"}, {"Total", "$"}, {"Count", "N"}},
        {{Value(1.0), Value("USA"), Value(10.5), Value(2.0)},
            {Value(2.0), Value("France"), Value(4.0), Value(1.0)},
            {Value(3.0), Value("USA"), Value(1.5), Value()}});
    // The empty spec names no fields. Country becomes the category although Id comes first in the
    // table, because the first text is looked for, not the first field.
    const ChartData data = read(":PRIV:A.DB", {});
    EXPECT_EQ(data.axis, ChartData::Axis::Category);
    EXPECT_EQ(data.xTitle, "Country");
    // Several series share the neutral title "Values"; a single one lends the axis its own name,
    // as the pie below shows with "Total".
    EXPECT_EQ(data.yTitle, "Values");
    EXPECT_EQ(data.categories, (std::vector<std::string> {"USA", "France"}));
    ASSERT_EQ(data.series.size(), 3u); // Id, Total, Count: every number field
    EXPECT_EQ(data.series[1].name, "Total");
    // The two USA rows give 10.5 + 1.5 = 12, and France stays at 4.
    EXPECT_EQ(
        data.series[1].values, (std::vector<double> {12.0, 4.0})); // rows of a category add up
    EXPECT_EQ(data.series[2].values, (std::vector<double> {2.0, 1.0})); // a blank adds nothing

    const ChartData pie = read(":PRIV:A.DB", {ChartKind::Pie, "", {"Total"}});
    ASSERT_EQ(pie.series.size(), 1u);
    EXPECT_EQ(pie.yTitle, "Total");
}

TEST_F(ChartTest, NamedFieldsAreCheckedAgainstTheAnswer)
{
    makeTable(workspace.session(), ":PRIV:A.DB", {{"Name", "A10"}, {"Total", "N"}, {"Sum", "N"}},
        {{Value("a"), Value(1.0), Value(2.0)}});
    // resolveChart works on field definitions alone, so the cases need no cursor and the list is
    // written out by hand.
    const std::vector<host::data::FieldDef> fields = {{"Name", host::data::FieldType::Alpha, 10},
        {"Total", host::data::FieldType::Number}, {"Sum", host::data::FieldType::Number}};
    struct Case {
        const char* name;
        ChartSpec spec;
        const char* error; // empty: resolves
    };
    const Case cases[] = {
        {"names match without case", {ChartKind::Bar, "name", {"total"}}, ""},
        {"a missing x", {ChartKind::Bar, "Nope", {}}, "the answer has no field Nope"},
        {"a text as a series", {ChartKind::Line, "", {"Name"}},
            "Name is no number field: a chart's series are numbers"},
        {"a pie of two series", {ChartKind::Pie, "", {"Total", "Sum"}},
            "a pie chart shows one series"},
        {"a scatter takes its x from the numbers", {ChartKind::Scatter, "", {}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The spec is resolved in place, with defaults filled in and names rewritten, so each case
        // works on a copy and the table of cases stays const.
        ChartSpec spec = c.spec;
        std::string error;
        EXPECT_EQ(resolveChart(fields, spec, error), *c.error == '\0');
        EXPECT_EQ(error, c.error);
    }
    ChartSpec scatter {ChartKind::Scatter, "", {}};
    std::string error;
    ASSERT_TRUE(resolveChart(fields, scatter, error));
    // With nothing named, a scatter passes over the text Name, takes the first number as x and
    // leaves the other numbers as series.
    EXPECT_EQ(scatter.x, "Total");
    EXPECT_EQ(scatter.y, (std::vector<std::string> {"Sum"}));
    ChartSpec named {ChartKind::Bar, "name", {"total"}};
    ASSERT_TRUE(resolveChart(fields, named, error));
    // Names typed in any case come back spelled as the answer spells them, so "name" turns into
    // "Name" and "total" into "Total".
    EXPECT_EQ(named.x, "Name");
    EXPECT_EQ(named.y, (std::vector<std::string> {"Total"}));
    // The name of each kind has to read back as the same kind. Walking chartKinds() means that a
    // kind added to that list is checked here without a new case.
    for (const ChartKind kind : chartKinds())
        EXPECT_EQ(chartKindNamed(chartKindName(kind)), kind);
    EXPECT_FALSE(chartKindNamed("donut"));
}

TEST_F(ChartTest, ManyCategoriesKeepTheLargestAndSumTheRestAsOther)
{
    testing_support::Rows rows;
    // Twenty categories c0 to c19, where the number in the name is also the value, so it is plain
    // which ones are the largest.
    for (int i = 0; i < 20; ++i)
        rows.push_back({Value("c" + std::to_string(i)), Value(static_cast<double>(i))});
    makeTable(workspace.session(), ":PRIV:A.DB", {{"Name", "A10"}, {"Total", "N"}}, rows);
    const ChartData data = read(":PRIV:A.DB", {});
    // The limit counts "Other" as well: 11 kept categories and the rest make 12. It is an ASSERT
    // because the lines below index by it.
    ASSERT_EQ(data.categories.size(), MaxChartCategories);
    // The 11 largest (c9..c19) in their order, then the rest (0 + 1 + ... + 8).
    EXPECT_EQ(data.categories.front(), "c9");
    // The last place belongs to "Other", so the last kept category stands one before it, at index
    // 10.
    EXPECT_EQ(data.categories[MaxChartCategories - 2], "c19");
    EXPECT_EQ(data.categories.back(), OtherCategory);
    EXPECT_EQ(data.series[0].values.back(), 36.0);
}

TEST_F(ChartTest, DatesOfALineGiveATimeAxisInTimeOrder)
{
    makeTable(workspace.session(), ":PRIV:A.DB", {{"Day", "D"}, {"Total", "N"}},
        {{Value("2021-03-02"), Value(2.0)}, {Value("1970-01-02"), Value(1.0)},
            {Value("2021-03-02"), Value(3.0)}, {Value(), Value(9.0)}});
    const ChartData data = read(":PRIV:A.DB", {ChartKind::Line, "", {}});
    EXPECT_EQ(data.axis, ChartData::Axis::Time);
    // Times are milliseconds since 1970-01-01 UTC: one day is 86400000, and 2021-03-02 is day
    // 18688, which gives 1614643200000. The earlier date comes first although the table has it
    // second, and the row with a blank date has no place on a time axis, so its 9 is left out.
    EXPECT_EQ(data.xs, (std::vector<double> {86400000.0, 1614643200000.0}));
    EXPECT_EQ(data.series[0].values, (std::vector<double> {1.0, 5.0})); // one day adds up
    const ChartData bars = read(":PRIV:A.DB", {ChartKind::Bar, "", {}});
    EXPECT_EQ(bars.axis, ChartData::Axis::Category);
    // Bars treat the same dates as plain categories: they stay in the order of the table, and the
    // blank gets a category of its own instead of being dropped.
    EXPECT_EQ(bars.categories, (std::vector<std::string> {"2021-03-02", "1970-01-02", "(blank)"}));
}

} // namespace
