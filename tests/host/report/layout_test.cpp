// The report layout format: what a layout holds, and the faults that make it
// malformed, each with its line.
#include "host/report/report_layout.h"

#include <gtest/gtest.h>

namespace {

using namespace host::report;

// One layout with a comment, a blank line, Windows line breaks, and both blanks and a tab as
// indentation, so the reader has to accept them all together.
TEST(ReportLayout, ReadsTheReportAndItsObjects)
{
    const std::string text = "# a comment\r\n"
                             "velta-report 1\r\n"
                             "report\r\n"
                             "    title \"Answer \\\"A\\\"\"\r\n"
                             "    pageHeight 15840\r\n"
                             "    margin 0\r\n"
                             "\r\n"
                             "object Top label\r\n"
                             "    text \"Page {page}\"\r\n"
                             "object GTF tableframe\r\n"
                             "\tTableName \":PRIV:__VELTA.DB\"\r\n"
                             "    rowHeight 250\r\n"
                             "object GTFHeader band\r\n"
                             "    of GTF\r\n"
                             "    color #80a0FF\r\n";
    std::string error;
    const auto layout = parseLayout(text, error);
    // The result is dereferenced from here on, so a failed parse has to end the test, with the
    // parser's message as the explanation.
    ASSERT_TRUE(layout) << error;
    EXPECT_EQ(layout->page.title, "Answer \"A\"");
    EXPECT_EQ(layout->page.height, 15840);
    // The layout gives no width, so this is the default, the width of an upright A4 sheet in
    // twips.
    EXPECT_EQ(layout->page.width, 11906);
    // A margin of 0 is a value in its own right and must not be taken for one left out.
    EXPECT_EQ(layout->page.margin, 0);
    ASSERT_EQ(layout->objects.size(), 3u);
    EXPECT_EQ(layout->objects[0].kind, ObjectKind::Label);
    EXPECT_EQ(layout->objects[0].text, "Page {page}");
    EXPECT_EQ(layout->objects[1].tableName, ":PRIV:__VELTA.DB");
    // The rowHeight of a table frame is kept in the same member as the height of the other kinds.
    EXPECT_EQ(layout->objects[1].height, 250);
    // The frame names no colour, and white is what it gets.
    EXPECT_EQ(layout->objects[1].color, colors::White);
    EXPECT_EQ(layout->objects[2].frame, "GTF");
    // The digits of a colour may mix upper and lower case. The parentheses around the value keep
    // the macro from splitting it at the commas inside the braces.
    EXPECT_EQ(layout->objects[2].color, (Rgb {0x80, 0xA0, 0xFF}));
}

TEST(ReportLayout, RefusesMalformedLayouts)
{
    // The whole message is compared, so rewording one in the parser means changing it here. Names
    // that differ only in case, such as A and a, count as the same object. The message for a band
    // without its frame names the band instead of a line.
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    } cases[] = {
        {"empty", "", "line 1: expected \"velta-report 1\""},
        {"no version line", "object A label\n", "line 1: expected \"velta-report 1\""},
        {"newer version", "velta-report 2\n", "line 1: layout version 2 is not supported"},
        {"unknown kind", "velta-report 1\nobject A chart\n",
            "line 2: \"chart\" is no object kind (label, tableframe, band)"},
        {"name twice", "velta-report 1\nobject A label\nobject a band\n",
            "line 3: the object a is named twice"},
        {"property without object", "velta-report 1\n  color #FFFFFF\n",
            "line 2: a property needs a \"report\" or \"object\" line above it"},
        {"property of another kind", "velta-report 1\nobject A label\n  TableName \"X\"\n",
            "line 3: \"TableName\" is no property of A"},
        {"bad colour", "velta-report 1\nobject A label\n  color white\n",
            "line 3: \"white\" is no colour #RRGGBB"},
        {"bad height", "velta-report 1\nobject A label\n  height -3\n",
            "line 3: \"-3\" is no length in twips"},
        {"unquoted text", "velta-report 1\nobject A label\n  text hello\n",
            "line 3: expected a text in double quotes"},
        {"band without frame", "velta-report 1\nobject H band\n  of GTF\n",
            "the band H heads no table frame (\"of\" names one)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each case, so that a message from the case before can't pass for this
        // one.
        std::string error;
        EXPECT_FALSE(parseLayout(c.text, error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
