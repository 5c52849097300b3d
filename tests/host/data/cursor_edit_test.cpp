// Edits through a cursor: edit mode, values by name and position, type and width
// checks, unique keys, and autoincrement numbers that are never given out twice.
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using namespace testing_support;

// Opening a cursor doesn't allow writing, so the four writes below fail until edit() is called.
// After it, setValue only fills a pending record: the cursor reads its own "b" while the table
// still reads "a", and endEdit() writes the record out as it leaves edit mode.
TEST(CursorEdit, WritesNeedEditMode)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", {{"Name", "A10"}}, {{Value("a")}});
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    EXPECT_FALSE(cursor.setValue("Name", Value("b")));
    EXPECT_FALSE(cursor.insertRecord());
    EXPECT_FALSE(cursor.deleteRecord());
    EXPECT_FALSE(cursor.copyFromArray({Value("c")}));
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"a"}));
    ASSERT_TRUE(cursor.edit());
    EXPECT_TRUE(cursor.isEdit());
    ASSERT_TRUE(cursor.setValue("Name", Value("b")));
    EXPECT_TRUE(cursor.isPending());
    EXPECT_EQ(cursor.value("Name").display(), "b");
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"a"}));
    ASSERT_TRUE(cursor.endEdit());
    EXPECT_FALSE(cursor.isEdit());
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"b"}));
}

TEST(CursorEdit, FieldsByExactNameThenWithoutCaseThenPosition)
{
    TempWorkspace ws;
    makeTable(ws.session(), "U.DB", {{"First", "A10"}, {"Second", "I"}}, {{Value("x"), Value(7)}});
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("U.DB"));
    EXPECT_EQ(cursor.value("First").display(), "x");
    EXPECT_EQ(cursor.value("FIRST").display(), "x");
    // Positions count from 1, so 2 is Second and 3 lies past the last field.
    EXPECT_EQ(cursor.value(2).display(), "7");
    // Reading a field that doesn't exist gives a blank value, whereas writing to one returns
    // false, as the end of this test shows.
    EXPECT_TRUE(cursor.value("Third").isBlank());
    EXPECT_TRUE(cursor.value(3).isBlank());
    EXPECT_TRUE(cursor.locate(2, Value(7)));
    // Edit mode is on before the two refusals below, so they are due to the field and not to a
    // missing edit().
    ASSERT_TRUE(cursor.edit());
    EXPECT_FALSE(cursor.setValue("Third", Value(1)));
    EXPECT_FALSE(cursor.setValue(0, Value(1)));
}

TEST(CursorEdit, ValuesMustFitTheirFieldType)
{
    TempWorkspace ws;
    // The only row is given no values, so there is a record to edit and its fields start out
    // blank.
    makeTable(ws.session(), "T.DB",
        {{"Text", "A5"}, {"Num", "N"}, {"Small", "S"}, {"Long", "I"}, {"Day", "D"}, {"At", "T"},
            {"Stamp", "@"}, {"Flag", "L"}, {"Notes", "M"}},
        {{}});
    struct Case {
        const char* field;
        Value value;
        bool accepted;
        const char* readsAs;
    };
    // Several cases stand on either side of a limit: Small takes 32767 but not 32768, and 2021 has
    // a 28 February but no 29th. A date with a time goes into Day only when the time is midnight,
    // and a plain date in Stamp gains midnight. Refused cases read as "" because the loop blanks
    // the field first.
    const Case cases[] = {
        {"Text", Value("00123"), true, "00123"},
        {"Text", Value(42), true, "42"},
        {"Text", Value("ééééé"), true, "ééééé"}, // five characters, ten bytes
        {"Num", Value("1.5"), true, "1.5"},
        {"Num", Value(3), true, "3"},
        {"Num", Value("1,5"), false, ""},
        {"Small", Value(32767), true, "32767"},
        {"Small", Value(32768), false, ""},
        {"Long", Value("12"), true, "12"},
        {"Long", Value(2.5), false, ""},
        {"Long", Value(int64_t(1) << 40), false, ""},
        {"Day", Value("2021-02-28"), true, "2021-02-28"},
        {"Day", Value("2021-01-01 00:00:00"), true, "2021-01-01"},
        {"Day", Value("2021-02-29"), false, ""},
        {"Day", Value("2021-01-01 10:00:00"), false, ""},
        {"At", Value("23:59:59"), true, "23:59:59"},
        {"At", Value("24:00:00"), false, ""},
        {"Stamp", Value("2021-01-01"), true, "2021-01-01 00:00:00"},
        {"Flag", Value::logical(true), true, "True"},
        {"Flag", Value("false"), true, "False"},
        {"Flag", Value(2), false, ""},
        {"Notes", Value(std::string(1000, 'm')), true, nullptr},
        {"Text", Value(), true, ""},
    };
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.edit());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.value.display());
        // Blanked before each case, since the cases share one row. Otherwise the refused
        // "2021-02-29" would read back as the "2021-01-01" that the case before it left in Day.
        ASSERT_TRUE(cursor.setValue(c.field, Value()));
        EXPECT_EQ(cursor.setValue(c.field, c.value), c.accepted);
        // The post must succeed after a refused value too: the refusal leaves the record blank in
        // that field, not unusable.
        ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
        // A null readsAs skips the comparison of the text, as for the 1000 characters in Notes.
        if (c.readsAs) {
            EXPECT_EQ(cursor.value(c.field).display(), c.readsAs);
        }
    }
    // The last cases for Num and Flag were refused and left both fields blank, so they need values
    // before their kinds can be checked.
    ASSERT_TRUE(cursor.setValue("Flag", Value::logical(true)));
    ASSERT_TRUE(cursor.setValue("Num", Value(2)));
    ASSERT_TRUE(cursor.endEdit());
    // A second cursor reads the stored row. Flag must come back as Logical and not as a plain
    // number.
    TCursor reader(ws.session());
    ASSERT_TRUE(reader.open("T.DB"));
    EXPECT_EQ(reader.value("Flag").kind(), Value::Kind::Logical);
    EXPECT_EQ(reader.value("Num").kind(), Value::Kind::Number);
}

TEST(CursorEdit, TooLongTextIsRefusedAtPostAndNothingIsWritten)
{
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", {{"Name", "A5"}}, {{Value("a")}});
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.edit());
    // setValue accepts seven characters for an A5 field. The type is checked here, but the width
    // only when the record is posted.
    ASSERT_TRUE(cursor.setValue("Name", Value("toolong")));
    EXPECT_FALSE(cursor.postRecord());
    // The refused record stays pending, so its value can still be corrected and posted.
    EXPECT_TRUE(cursor.isPending());
    EXPECT_FALSE(cursor.nextRecord()) << "a move posts first, and the post fails";
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"a"}));

    ASSERT_TRUE(cursor.insertAfterRecord() == false); // the failed post blocks the insert
    // This overwrites the bad value in the same pending record. The insert that follows first
    // posts it, which turns the stored "a" into "fits", and then starts a new record.
    ASSERT_TRUE(cursor.setValue("Name", Value("fits")));
    ASSERT_TRUE(cursor.insertAfterRecord());
    ASSERT_TRUE(cursor.setValue("Name", Value("toolong")));
    EXPECT_FALSE(cursor.endEdit()) << "endEdit drops the change it could not post";
    EXPECT_FALSE(cursor.isPending());
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"fits"}));
    // The dropped record was a new one, so only the row corrected earlier remains.
    EXPECT_EQ(cursor.nRecords(), 1);
}

TEST(CursorEdit, AKeyedPostThatBreaksTheKeyLeavesTheTableAsItWas)
{
    TempWorkspace ws;
    makeTable(ws.session(), "L.DB", {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}},
        {{Value("ALBUM.DB"), Value("ARTIST.DB")}, {Value("ALBUM.DB"), Value("TRACK.DB")},
            {Value(), Value("X.DB")}},
        {"TblName1", "TblName2"});
    // Key order: a blank sorts first.
    const Names before {"", "ALBUM.DB", "ALBUM.DB"};
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("L.DB"));
    ASSERT_TRUE(cursor.edit());
    struct Case {
        const char* name;
        Value first, second;
        bool isUpdate;
    };
    // The second case treats a blank key part like a text: a second row with blank and X.DB
    // collides with the first, although SQLite's own unique indexes let NULLs repeat.
    const Case cases[] = {
        {"insert of a key that exists", Value("ALBUM.DB"), Value("TRACK.DB"), false},
        {"insert of a blank key part that exists", Value(), Value("X.DB"), false},
        {"update onto a key that exists", Value("ALBUM.DB"), Value("ARTIST.DB"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The update starts on ALBUM.DB with TRACK.DB, so that changing it to ARTIST.DB collides
        // with a different row and not with itself.
        if (c.isUpdate) {
            ASSERT_TRUE(cursor.qLocate({Value("ALBUM.DB"), Value("TRACK.DB")}));
        } else {
            ASSERT_TRUE(cursor.insertRecord());
        }
        ASSERT_TRUE(cursor.setValue("TblName1", c.first));
        ASSERT_TRUE(cursor.setValue("TblName2", c.second));
        EXPECT_FALSE(cursor.postRecord());
        // The refused record is still pending and would block the next case's first step.
        // cancelEdit() drops it but stays in edit mode, which the following inserts rely on.
        cursor.cancelEdit();
        EXPECT_EQ(column(ws.session(), "L.DB", "TblName1"), before);
        EXPECT_EQ(
            column(ws.session(), "L.DB", "TblName2"), (Names {"X.DB", "ARTIST.DB", "TRACK.DB"}));
        // Numbers were given in the order the rows were made, 1 to 3. The row with the blank key
        // came last but sorts first, hence 3, 1, 2.
        EXPECT_EQ(column(ws.session(), "L.DB", "Seq"), (Names {"3", "1", "2"}));
    }
    // The refused inserts used no number.
    ASSERT_TRUE(cursor.insertRecord());
    ASSERT_TRUE(cursor.setValue("TblName1", Value("GENRE.DB")));
    ASSERT_TRUE(cursor.setValue("TblName2", Value("TRACK.DB")));
    ASSERT_TRUE(cursor.postRecord());
    // Had the two refused inserts each used up a number, this would be 6.
    EXPECT_EQ(cursor.value("Seq").integer(), 4);
}

TEST(CursorEdit, AutoincrementIsNeverGivenOutTwice)
{
    TempWorkspace ws;
    // Appends one row through a cursor of its own and returns the number the row got. The checks
    // are EXPECT because gtest's ASSERT needs a function that returns void.
    auto insert = [](Session& session) {
        TCursor cursor(session);
        EXPECT_TRUE(cursor.open("L.DB"));
        EXPECT_TRUE(cursor.edit());
        // On the first call the table has no rows, and end() must succeed there as well.
        EXPECT_TRUE(cursor.end());
        EXPECT_TRUE(cursor.insertAfterRecord());
        EXPECT_FALSE(cursor.setValue("Seq", Value(99))) << "the table sets it";
        EXPECT_TRUE(cursor.setValue("Name", Value("x")));
        EXPECT_TRUE(cursor.postRecord()) << cursor.status().message();
        return cursor.value("Seq").integer();
    };
    makeTable(ws.session(), "L.DB", {{"Name", "A10"}, {"Seq", "+"}}, {});
    EXPECT_EQ(insert(ws.session()), 1);
    EXPECT_EQ(insert(ws.session()), 2);
    EXPECT_EQ(insert(ws.session()), 3);
    {
        TCursor cursor(ws.session());
        ASSERT_TRUE(cursor.open("L.DB"));
        ASSERT_TRUE(cursor.edit());
        ASSERT_TRUE(cursor.end());
        ASSERT_TRUE(cursor.deleteRecord()); // the last row, number 3
    }
    // The highest stored number is now 2, so the largest plus one would give 3 again. Getting 4
    // shows that the table remembers the last number given.
    EXPECT_EQ(insert(ws.session()), 4);
    {
        // A new session has no memory of the earlier inserts, so the last number has to come from
        // the table itself.
        Session reopened(ws.aliases());
        EXPECT_EQ(insert(reopened), 5);
        TCursor cursor(reopened);
        ASSERT_TRUE(cursor.open("L.DB"));
        // Emptying the table removes the rows but doesn't start the numbering again.
        ASSERT_TRUE(cursor.empty());
        EXPECT_EQ(insert(reopened), 6);
    }
    // This session gave out 4 last and must notice that the other one has since used 5 and 6.
    EXPECT_EQ(insert(ws.session()), 7);
    // copyFromArray skips the autoincrement field, as a moved row keeps its number.
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("L.DB"));
    std::vector<Value> row;
    ASSERT_TRUE(cursor.copyToArray(row));
    ASSERT_TRUE(cursor.edit());
    // The row read from the array includes its Seq, a field on which setValue fails. The copy
    // succeeds only because it passes over that field, and row 6 keeps its number.
    ASSERT_TRUE(cursor.copyFromArray(row));
    ASSERT_TRUE(cursor.endEdit());
    EXPECT_EQ(column(ws.session(), "L.DB", "Seq"), (Names {"6", "7"}));
}

TEST(CursorEdit, EmptyDeletesEveryRowWithoutEditMode)
{
    TempWorkspace ws;
    makeTable(ws.session(), ":PRIV:__VLTSRC.DB",
        {{"TblName", "A12"}, {"FldName", "A40"}, {"FldFilter", "A40"}},
        {{Value("ALBUM.DB"), Value("Title")}, {Value("TRACK.DB"), Value("Name"), Value("B..")}});
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open(":PRIV:__VLTSRC.DB"));
    // No edit() comes before this call, unlike deleteRecord(), which needs it.
    ASSERT_TRUE(cursor.empty());
    EXPECT_EQ(cursor.nRecords(), 0);
    EXPECT_TRUE(cursor.eot());
    // Record numbers start at 1, so 0 means that there is no current record.
    EXPECT_EQ(cursor.recNo(), 0);
    EXPECT_TRUE(column(ws.session(), ":PRIV:__VLTSRC.DB").empty());
}
