// The help table's text sources: row markers, the rows' texts, the checks that keep
// every row findable, and the writing of the table.
#include "help/help_source.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

namespace {

using help::HelpRow;

// Parses one source under the fixed name t.md, so a row's origin and the head of an error both
// read t.md:LINE, counted from 1. Errors go into the caller's vector, which lets a test check rows
// and errors from one call.
std::vector<HelpRow> parse(std::string_view text, std::vector<std::string>& errors)
{
    std::vector<HelpRow> rows;
    help::parseHelpSource(text, "t.md", rows, errors);
    return rows;
}

TEST(HelpSource, EachMarkerOpensARowThatRunsToTheNext)
{
    const std::string source = "Notes for the writers, not stored.\n"
                               "<!-- help VELTA.FSL HELPBUTTON -->\n"
                               "\n"
                               "# Velta\r\n"
                               "\n"
                               "- **one**\n"
                               "  <!-- a comment stays in the text -->\n"
                               "\n"
                               "\n"
                               "   <!--   help   VELTA3  AT_TABLEDESCRIPTION   -->  \n"
                               "Table\n";
    std::vector<std::string> errors;
    auto rows = parse(source, errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].formName, "VELTA.FSL");
    EXPECT_EQ(rows[0].objectName, "HELPBUTTON");
    // Blank lines at both ends of a row's text are cut, as is the final line break, and \r\n
    // becomes \n. Inside the text everything stays: the blank line after the heading, the indent
    // of the comment line and the comment itself, because it does not start with the word help.
    EXPECT_EQ(rows[0].text, "# Velta\n\n- **one**\n  <!-- a comment stays in the text -->");
    EXPECT_EQ(rows[0].origin, "t.md:2");
    EXPECT_EQ(rows[1].formName, "VELTA3");
    EXPECT_EQ(rows[1].objectName, "AT_TABLEDESCRIPTION");
    EXPECT_EQ(rows[1].text, "Table");
    EXPECT_EQ(rows[1].origin, "t.md:10");
}

// Four ways to get a marker wrong: one key, three keys, no closing --> on the line, and no keys at
// all. Parsing goes on after each, so one run reports them all and the good row at the end is
// still read.
TEST(HelpSource, MalformedMarkersAreReportedWithTheirLine)
{
    std::vector<std::string> errors;
    auto rows = parse("<!-- help ONLYONE -->\ntext\n"
                      "<!-- help A B C -->\ntext\n"
                      "<!-- help A B\ntext\n"
                      "<!-- help -->\n"
                      "<!-- helpful, not a marker -->\n"
                      "<!-- help GOOD ROW -->\nkept\n",
        errors);
    EXPECT_EQ(errors,
        (std::vector<std::string> {
            "t.md:1: a row marker is <!-- help FORMKEY OBJECTNAME -->",
            "t.md:3: a row marker is <!-- help FORMKEY OBJECTNAME -->",
            "t.md:5: a row marker is <!-- help FORMKEY OBJECTNAME -->",
            "t.md:7: a row marker is <!-- help FORMKEY OBJECTNAME -->",
        }));
    // The text lines under the malformed markers are in no row: only GOOD ROW opens one, and it
    // holds nothing but its own line.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].objectName, "ROW");
    EXPECT_EQ(rows[0].text, "kept");
}

// Each row from a:2 to b:1 breaks one rule, and each gets one message in the order of the rows, so
// the check does not stop at the first bad row. The two limits are met from both sides:
// VELTATBS.FSL1 has 13 characters and is refused, while VELTATBS.FSL with 12 and a control name of
// 30 pass in b:2.
TEST(HelpSource, RowsThatTheLookupWouldNeverFindAreRefused)
{
    std::vector<HelpRow> rows = {
        {"VELTA.FSL", "HELPBUTTON", "ok", "a:1"},
        {"Velta.fsl", "HELPBUTTON", "ok", "a:2"},
        {"VELTA.FSL", "AQ_QueryButton", "ok", "a:3"},
        {"VELTATBS.FSL1", "X", "ok", "a:4"},
        {"VELTA.FSL", std::string(31, 'X'), "ok", "a:5"},
        {"VELTA.FSL", "EMPTY", "", "a:6"},
        {"VELTA.FSL", "HELPBUTTON", "again", "b:1"},
        {"VELTATBS.FSL", std::string(30, 'X'), "fits exactly", "b:2"},
    };
    std::vector<std::string> errors;
    EXPECT_FALSE(help::checkHelpRows(rows, errors));
    // The repeated key is reported at the later row, b:1, and the message names the earlier one,
    // a:1, so a writer can find both places. Velta.fsl in a:2 does not count as a repeat of a:1,
    // because keys are compared exactly; it is refused for its case alone.
    EXPECT_EQ(errors,
        (std::vector<std::string> {
            "a:2: keys must be upper case (lookups compare exactly): Velta.fsl HELPBUTTON",
            "a:3: keys must be upper case (lookups compare exactly): VELTA.FSL AQ_QueryButton",
            "a:4: form key longer than 12 characters: VELTATBS.FSL1",
            "a:5: control name longer than 30 characters: " + std::string(31, 'X'),
            "a:6: no help text for VELTA.FSL EMPTY",
            "b:1: VELTA.FSL HELPBUTTON has a row already at a:1",
        }));
    // Emptied so that the last expectation sees the second call's messages only. Rows 0 and 7 are
    // the two that drew no message above, and together they must pass.
    errors.clear();
    EXPECT_TRUE(help::checkHelpRows({rows[0], rows[7]}, errors));
    EXPECT_TRUE(errors.empty());
}

TEST(HelpTableWriter, WritesTheRowsInOrderWithTheWholeTexts)
{
    testing_support::TempWorkspace workspace;
    host::data::Session session(workspace.aliases());
    // Grows the text to at least 20000 bytes, so it can't be kept in the record alone. The letters
    // outside ASCII show that the text also survives the table's character encoding.
    std::string longText = "# Long\n\n";
    while (longText.size() < 20000)
        longText += "- **Grüße** from a line that makes the memo far longer than its row part\n";
    // The rows are deliberately not in key order: sorted by form and control, the third would come
    // first, as AQ_QUERYBUTTON precedes HELPBUTTON. A writer that sorted them would fail the
    // comparison below.
    const std::vector<HelpRow> rows = {
        {"VELTA.FSL", "HELPBUTTON", longText, "a:1"},
        {"VELTA3", "AT_TABLEDESCRIPTION", "# Table", "a:9"},
        {"VELTA.FSL", "AQ_QUERYBUTTON", "# Query", "a:12"},
    };
    const auto file = workspace.velta() / "VELTAHLP.DB";
    std::string error;
    // Writes a table of one row first, so that the second call has something to replace. Had it
    // appended instead, the count below would be 4 and not 3.
    ASSERT_TRUE(help::writeHelpTable(file, {rows[1]}, error)) << error;
    ASSERT_TRUE(help::writeHelpTable(file, rows, error)) << error; // replaces the first one
    std::vector<std::string> files; // nothing but the table is left beside it
    for (const auto& entry : std::filesystem::directory_iterator(workspace.velta()))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, (std::vector<std::string> {"VELTAHLP.DB"}));

    host::data::Table table(session);
    ASSERT_TRUE(table.attach(":VELTA:VELTAHLP"));
    ASSERT_TRUE(table.isTable());
    // The widths A12 and A30 are the limits that checkHelpRows applies to the form key and the
    // control name. A change to one of them has to be made in both places.
    const auto schema = table.schema();
    ASSERT_EQ(schema.fields.size(), 3u);
    EXPECT_EQ(schema.fields[0].name, "FmName");
    EXPECT_EQ(schema.fields[0].typeSpec(), "A12");
    EXPECT_EQ(schema.fields[1].name, "ObjName");
    EXPECT_EQ(schema.fields[1].typeSpec(), "A30");
    EXPECT_EQ(schema.fields[2].name, "HelpText");
    EXPECT_EQ(schema.fields[2].typeSpec(), "F");
    // Without a key the records keep the order in which they were written, and the loop below
    // relies on that when it steps through the cursor and the source rows side by side.
    EXPECT_TRUE(schema.key.empty());

    host::data::TCursor cursor(session);
    ASSERT_TRUE(cursor.open(":VELTA:VELTAHLP"));
    ASSERT_EQ(cursor.nRecords(), 3);
    // The cursor stands on the first record once it is open, so the values are read before the
    // step. The step after the last row has no record to reach, and its result is ignored.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.origin);
        EXPECT_EQ(cursor.value(1).text(), row.formName);
        EXPECT_EQ(cursor.value(2).text(), row.objectName);
        EXPECT_EQ(cursor.value(3).text(), row.text);
        cursor.nextRecord();
    }
}

TEST(HelpTableWriter, FailsWithoutTouchingAnExistingTable)
{
    testing_support::TempWorkspace workspace;
    std::string error;
    // The directory is not there, and the writer must report that and not create it.
    EXPECT_FALSE(help::writeHelpTable(
        workspace.velta() / "missing" / "VELTAHLP.DB", {{"A", "B", "c", "x:1"}}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(workspace.velta() / "missing"));

    // A row too long for its field: the old table stays as it was.
    const auto file = workspace.velta() / "VELTAHLP.DB";
    ASSERT_TRUE(help::writeHelpTable(file, {{"OLD", "ROW", "old", "x:1"}}, error)) << error;
    // The key of 13 characters does not fit A12. The message has to carry the row's origin, x:2,
    // which is what leads a writer back to the source line.
    EXPECT_FALSE(help::writeHelpTable(file, {{std::string(13, 'K'), "ROW", "new", "x:2"}}, error));
    EXPECT_NE(error.find("x:2"), std::string::npos) << error;
    // Counts the directory's entries: the old table is the only one, so the failed write has left
    // no partly written file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(workspace.velta()),
                  std::filesystem::directory_iterator()),
        1);
    host::data::Session session(workspace.aliases());
    host::data::TCursor cursor(session);
    ASSERT_TRUE(cursor.open(":VELTA:VELTAHLP"));
    EXPECT_EQ(cursor.nRecords(), 1);
    EXPECT_EQ(cursor.value("FmName").text(), "OLD");
}

} // namespace
