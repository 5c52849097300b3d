// What a report says about its answer: group totals over real answer tables, the About
// block's lines, and the selection a drill-down asks with.
#include "host/report/about.h"
#include "host/report/drill.h"
#include "host/report/group_totals.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

namespace {

using namespace host::report;
using host::data::Value;
using testing_support::makeTable;
using Kind = GroupLine::Kind;

/// Each line as "level kind: values" with the values as the user reads them.
std::vector<std::string> shown(const GroupedRows& groups)
{
    std::vector<std::string> out;
    for (const auto& line : groups.lines()) {
        // The table is indexed by the numeric value of Kind, so its order has to follow the
        // enum's. If the two drift apart, the wrong word is printed and the expected lists below
        // no longer match.
        static const char* const names[] = {"header", "detail", "subtotal", "total"};
        // The number before the colon is the count of rows the line stands for: "2 header 2: USA
        // Reno" heads a group of two rows, and a detail line says 1.
        std::string text = std::to_string(line.level) + " " + names[static_cast<int>(line.kind)]
            + " " + std::to_string(line.rows) + ":";
        // A blank prints as "-" so that it still takes a place in the text; otherwise a value that
        // moved to another column could go unseen.
        for (const auto& value : line.values)
            text += " " + (value.isBlank() ? std::string("-") : value.display());
        out.push_back(text);
    }
    return out;
}

TEST(GroupTotals, GroupsInTheOrderTheyComeWithSubtotalsAndAGrandTotal)
{
    testing_support::TempWorkspace workspace;
    // The rows are mixed on purpose: France stands between USA rows and Boise between the two Reno
    // rows, so groups have to be gathered from rows that are not neighbours. The last row has a
    // blank Total, to show that it counts as a row but adds nothing.
    makeTable(workspace.session(), ":PRIV:A.DB",
        {{"Country", "A10"}, {"City", "A10"}, {"Id", "I"}, {"Total", "$"}},
        {{Value("USA"), Value("Reno"), Value(1.0), Value(0.1)},
            {Value("France"), Value("Paris"), Value(2.0), Value(5.0)},
            {Value("USA"), Value("Boise"), Value(3.0), Value(0.2)},
            {Value("USA"), Value("Reno"), Value(4.0), Value()}});
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open(":PRIV:A.DB"));
    GroupedRows groups;
    std::string error;
    // "country" is typed in lower case though the field is Country, so this also holds the rule
    // that group fields are found without regard to case.
    ASSERT_TRUE(groups.build(cursor, {"country", "City"}, error)) << error;
    EXPECT_FALSE(groups.isSummed(2)); // an integer is a key or a count
    EXPECT_TRUE(groups.isSummed(3));
    // Headers fill only the group columns down to their own level, and subtotals add the summed
    // column. In plain doubles 0.1 + 0.2 comes out slightly above 0.3, so the USA subtotal also
    // guards how sums are made exact. The grand total is 0.1 + 0.2 + 5 = 5.3 over 4 rows.
    EXPECT_EQ(shown(groups),
        (std::vector<std::string> {
            "1 header 3: USA - - -",
            "2 header 2: USA Reno - -",
            "3 detail 1: USA Reno 1 0.1",
            "3 detail 1: USA Reno 4 -",
            "2 subtotal 2: USA Reno - 0.1",
            "2 header 1: USA Boise - -",
            "3 detail 1: USA Boise 3 0.2",
            "2 subtotal 1: USA Boise - 0.2",
            "1 subtotal 3: USA - - 0.3", // 0.1 + 0.2 as the user adds them
            "1 header 1: France - - -",
            "2 header 1: France Paris - -",
            "3 detail 1: France Paris 2 5",
            "2 subtotal 1: France Paris - 5",
            "1 subtotal 1: France - - 5",
            "0 total 4: - - - 5.3",
        }));
    // Index 4 is the first subtotal, after two headers and two details. Its label names the values
    // of the outer group as well as its own.
    EXPECT_EQ(groups.totalLabel(groups.lines()[4]), "Total USA, Reno: 2 rows");
    EXPECT_EQ(groups.totalLabel(groups.lines().back()), "Grand total: 4 rows");

    // Building again on the same object with an unknown field must fail with a message that names
    // the field.
    EXPECT_FALSE(groups.build(cursor, {"Region"}, error));
    EXPECT_EQ(error, "the answer has no field Region to group by");
}

TEST(AboutAnswer, NamesEveryConditionTheJoinsTheSummariesAndTheRows)
{
    AnswerContext answer;
    answer.workingSet = "/data/shop";
    answer.time = "2027-01-04 10:00:00";
    // Title is there twice, once with a condition and once without. The text below names it once
    // among the fields and gives it one condition line, because an empty condition has nothing to
    // say.
    answer.fields = {{"ARTIST.DB", "Name", "A.."}, {"ALBUM.DB", "Title", "<>Intro, not blank"},
        {"ALBUM.DB", "AlbumId", "calc count"}, {"ALBUM.DB", "Title", ""}};
    answer.joins = {{"ALBUM.DB", "ArtistId", "ARTIST.DB", "ArtistId"}};
    const auto lines = aboutLines(answer, 12);
    // A condition is given first as typed and then in words. AlbumId holds a calc, so it becomes a
    // summary line instead of a condition, and the fields without a calc, Name and Title, are what
    // it is counted per.
    EXPECT_EQ(aboutText(lines),
        "About this answer\n"
        "Working set: /data/shop\n"
        "Time: 2027-01-04 10:00:00\n"
        "Tables and fields: ARTIST.DB: Name; ALBUM.DB: Title, AlbumId\n"
        "Condition: ARTIST.DB Name: A.. \xE2\x80\x94 Name starts with A\n"
        "Condition: ALBUM.DB Title: <>Intro, not blank \xE2\x80\x94 Title is not Intro (blanks "
        "are kept by <>) and is not blank\n"
        "Join: ALBUM.DB ArtistId = ARTIST.DB ArtistId\n"
        "Summary: ALBUM.DB AlbumId: calc count \xE2\x80\x94 count of AlbumId per Name, Title\n"
        "Rows: 12\n");

    // A path of links through a table the user did not include is said as it was taken.
    answer.joinPaths = {"ARTIST.DB joined to TRACK.DB through ALBUM.DB"};
    // Searching for both lines as one string checks their order too: the path has to follow
    // directly after the joins.
    EXPECT_NE(aboutText(aboutLines(answer, 12))
                  .find("Join: ALBUM.DB ArtistId = ARTIST.DB ArtistId\n"
                        "Join path: ARTIST.DB joined to TRACK.DB through ALBUM.DB\n"),
        std::string::npos);

    // A written query's fields come from its cells.
    const auto fields = answerFieldsOfText("Query\r\n\r\n:WORK:ORDERS.DB | Id | Note |\r\n"
                                           " | check | check \"a|b\" |\r\n\r\nEndQuery\r\n");
    // The alias :WORK: is dropped from the table name, and the bar inside the quotes of "a|b"
    // belongs to the condition and does not end the cell.
    EXPECT_EQ(fields,
        (std::vector<AnswerField> {
            {"ORDERS.DB", "Id", "check"}, {"ORDERS.DB", "Note", "check \"a|b\""}}));
    // These lines were made before joinPaths was set, so they hold no path line. The short block
    // fits one page, and its heading is the first text there.
    const auto pages = aboutPages(lines, PageSetup {}, FixedWidthMeasure());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].texts.front().lines, (std::vector<std::string> {"About this answer"}));
}

TEST(DrillDown, GroupValuesBecomeEqualitiesAndSummariesGo)
{
    const std::vector<AnswerField> fields = {{"ARTIST.DB", "Name", "A.."},
        {"ALBUM.DB", "AlbumId", "calc count"}, {"ALBUM.DB", "Year", ""}, {"ARTIST.DB", "Name", ""},
        {"ALBUM.DB", "Price", "calc _p * 2"}};
    EXPECT_TRUE(hasSummaries(fields));
    // Name's second block shares its column; the count and the calculation have their own.
    EXPECT_EQ(answerColumns(fields), (std::vector<std::size_t> {0, 1, 2, 0, 3}));
    // Only group fields give a value: the count and the calculation are passed over, and the
    // second Name block adds nothing, so "x" does not turn up. A blank in Year is kept, since
    // blank is a group like another.
    const auto values = groupValuesOf(
        fields, {Value("AC/DC \"live\""), Value(2.0), Value(), Value("x"), Value(4.0)});
    EXPECT_EQ(values,
        (std::vector<GroupValue> {
            {"ARTIST.DB", "Name", Value("AC/DC \"live\"")}, {"ALBUM.DB", "Year", Value()}}));
    // Both Name blocks get the equality, which replaces "A..", and quotes inside the value are
    // escaped with a backslash. The blank Year becomes the word blank, as an equality with nothing
    // would set no condition. The count is emptied so that single rows come back, while calc _p *
    // 2 stays because it works on one row.
    EXPECT_EQ(drilledFields(fields, values),
        (std::vector<AnswerField> {{"ARTIST.DB", "Name", "\"AC/DC \\\"live\\\"\""},
            {"ALBUM.DB", "AlbumId", ""}, {"ALBUM.DB", "Year", "blank"},
            {"ARTIST.DB", "Name", "\"AC/DC \\\"live\\\"\""},
            {"ALBUM.DB", "Price", "calc _p * 2"}}));

    struct Case {
        const char* given;
        const char* field; // empty: refused with `error`
        const char* error;
    };
    // A table name may stand for its group field when it has just one: ALBUM.DB has only Year,
    // since AlbumId and Price hold calcs. The extension and the case of the table name do not
    // matter.
    const Case cases[] = {
        {"name=AC/DC", "Name", ""},
        {"Artist=AC/DC", "Name", ""}, // the table that has one group field
        {"ALBUM.Year=1990", "Year", ""},
        {"album.db=1990", "Year", ""},
        {"Title=x", "", "the selection has no group field Title"},
        {"Name", "", "\"Name\" is no FIELD=VALUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        std::vector<GroupValue> named;
        std::string error;
        const bool ok = drillValuesNamed(fields, {c.given}, named, error);
        // An empty field in the case means that the selection is to be refused, so success is
        // expected exactly when a field is given.
        EXPECT_EQ(ok, *c.field != '\0');
        EXPECT_EQ(error, c.error);
        // A refused selection leaves no first value to look at, and at(0) would throw on an empty
        // list.
        if (ok) {
            EXPECT_EQ(named.at(0).field, c.field);
        }
    }
}

} // namespace
