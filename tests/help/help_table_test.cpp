// The help table delivered in the build's :VELTA: directory: its field layout, a row for
// every control of the query form and of the catalogue form, the three general entries,
// and texts that are the whole formatted sections of the sources.
#include "help/help_source.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

// One stored record, with the members in the order of the table's fields, because rows() fills
// them by position. The table has no field for an origin, so there is none here.
struct Row {
    std::string formName;
    std::string objectName;
    std::string text;
};

class DeliveredHelpTable : public ::testing::Test {
protected:
    // Must be declared before the session, which takes its aliases from it. Members are built in
    // this order and destroyed in reverse, so the workspace also outlives the session.
    testing_support::TempWorkspace workspace {VELTA_MODULE_DIR};
    host::data::Session session {workspace.aliases()};

    // Returns the records in table order; a table without records gives an empty list, as the loop
    // then never starts. The open is checked with EXPECT because a fatal ASSERT can be used only
    // in a function that returns void.
    std::vector<Row> rows()
    {
        std::vector<Row> out;
        host::data::TCursor cursor(session);
        EXPECT_TRUE(cursor.open(":VELTA:VELTAHLP"));
        for (bool more = cursor.nRecords() > 0; more; more = cursor.nextRecord())
            out.push_back({cursor.value(1).text(), cursor.value(2).text(), cursor.value(3).text()});
        return out;
    }
};

// The whole list is compared, so a field that is added, renamed, moved or resized fails here. The
// order matters as much as the names, since readers such as rows() ask for fields 1, 2 and 3.
TEST_F(DeliveredHelpTable, HasTheFieldsTheLookupAddressesByPosition)
{
    host::data::Table table(session);
    ASSERT_TRUE(table.attach(":VELTA:VELTAHLP.DB"));
    ASSERT_TRUE(table.isTable());
    std::vector<std::string> fields;
    for (const auto& field : table.schema().fields)
        fields.push_back(field.name + " " + field.typeSpec());
    EXPECT_EQ(fields, (std::vector<std::string> {"FmName A12", "ObjName A30", "HelpText F"}));
}

TEST_F(DeliveredHelpTable, EveryControlOfBothFormsHasItsRow)
{
    // The keys are written as the table stores them, in upper case. A control that gets a help
    // row, or loses one, needs the same change in this list, because the comparison at the end
    // fails on a missing row and on a surplus one.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"VELTA.FSL", "HELPBUTTON"},
        {"VELTA.FSL", "SOURCETABLENAMEFLD"},
        {"VELTA.FSL", "AM_TABLEMAINTENANCEBUTTON"},
        {"VELTA.FSL", "SOURCEBOX"},
        {"VELTA.FSL", "AS_SOURCELISTBOX"},
        {"VELTA.FSL", "AS_SOURCELIST"},
        {"VELTA.FSL", "INCLUDEADDALLBTN"},
        {"VELTA.FSL", "INCLUDEADDBTN"},
        {"VELTA.FSL", "SOURCEADDBTN"},
        {"VELTA.FSL", "SOURCEADDALLBTN"},
        {"VELTA.FSL", "INCLUDEDBOX"},
        {"VELTA.FSL", "VELTASRC"},
        {"VELTA.FSL", "TBLNAME"},
        {"VELTA.FSL", "FLDNAME"},
        {"VELTA.FSL", "AI_FLDFILTER"},
        {"VELTA.FSL", "CLEARBUTTON"},
        {"VELTA.FSL", "BTNUP"},
        {"VELTA.FSL", "BTNDOWN"},
        {"VELTA.FSL", "AQ_QUERYBUTTON"},
        {"VELTA.FSL", "VE_CLOSEBUTTON"},
        {"VELTA3", "HELPBUTTON"},
        {"VELTA3", "AT_TABLEDESCRIPTION"},
        {"VELTA3", "TBLDESCLIST"},
        {"VELTATBS.FSL", "HELPBUTTON"},
        {"VELTATBS.FSL", "SOURCEBOX"},
        {"VELTATBS.FSL", "AS_SOURCELISTBOX"},
        {"VELTATBS.FSL", "SOURCELIST"},
        {"VELTATBS.FSL", "INCLUDEADDALLBTN"},
        {"VELTATBS.FSL", "INCLUDEADDBTN"},
        {"VELTATBS.FSL", "INCLUDEDBOX"},
        {"VELTATBS.FSL", "SOURCEADDALLBTN"},
        {"VELTATBS.FSL", "SOURCEADDBTN"},
        {"VELTATBS.FSL", "AT_TABLELISTBOX"},
        {"VELTATBS.FSL", "TABLELIST"},
        {"VELTATBS.FSL", "BTNUP"},
        {"VELTATBS.FSL", "BTNDOWN"},
        {"VELTATBS.FSL", "AD_DESCLISTBOX"},
        {"VELTATBS.FSL", "DESCLIST"},
        {"VELTATBS.FSL", "AM_MODIFYDESCBUTTON"},
        {"VELTATBS.FSL", "AL_LINKTABLESBUTTON"},
        {"VELTATBS.FSL", "VE_CLOSEBUTTON"},
    };
    std::set<std::pair<std::string, std::string>> keys;
    for (const auto& row : rows()) {
        // A set drops a repeated key silently, so the final comparison could not show it. The
        // second member of emplace's result is false when the pair was there already, and that is
        // what reports the double row.
        EXPECT_TRUE(keys.emplace(row.formName, row.objectName).second)
            << row.formName << " " << row.objectName << " twice";
        EXPECT_EQ(row.formName.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        EXPECT_EQ(row.objectName.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    }
    EXPECT_EQ(keys, expected);
}

// Parses the sources again and compares the result with the stored rows one by one, in order. A
// table that was not rebuilt after a change to a text therefore fails here.
TEST_F(DeliveredHelpTable, TextsAreTheWholeFormattedSectionsOfTheSources)
{
    std::vector<std::filesystem::path> sources;
    for (const auto& entry : std::filesystem::directory_iterator(VELTA_HELP_TEXTS))
        if (entry.path().extension() == ".md")
            sources.push_back(entry.path());
    // Directory iteration has no defined order, so the paths are sorted. The stored rows are
    // expected in that same order: file by file, and within a file from top to bottom.
    std::sort(sources.begin(), sources.end());
    // Filled across the loop: each call adds its file's rows after those of the files before it.
    std::vector<help::HelpRow> parsed;
    std::vector<std::string> errors;
    for (const auto& source : sources) {
        std::ifstream in(source);
        std::ostringstream text;
        text << in.rdbuf();
        help::parseHelpSource(text.str(), source.string(), parsed, errors);
    }
    EXPECT_TRUE(errors.empty());

    const auto stored = rows();
    // Fatal, because the loop uses the index of a stored row for parsed as well and would run past
    // its end if there were fewer parsed rows.
    ASSERT_EQ(stored.size(), parsed.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const auto& row = stored[i];
        SCOPED_TRACE(row.formName + " " + row.objectName);
        EXPECT_EQ(row.formName, parsed[i].formName);
        EXPECT_EQ(row.objectName, parsed[i].objectName);
        EXPECT_EQ(row.text, parsed[i].text);
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix: "# Velta" gives 0, while "## Velta" or a text with the heading further down
        // gives npos.
        EXPECT_EQ(row.text.rfind("# ", 0), 0u) << "each text opens with its heading";
        EXPECT_NE(row.text.find("**"), std::string::npos) << "each text marks its key words";
        // The HELPBUTTON rows are the general entries, one for each form key. The line break in
        // the pattern makes sure that the dash starts a line, as a list item does, and is not a
        // dash within a sentence.
        if (row.objectName == "HELPBUTTON") {
            EXPECT_NE(row.text.find("\n- "), std::string::npos) << "a general entry has a list";
        }
    }
}

} // namespace
