// Editing a field with the host's default keys: the caret, selections, cut, copy and
// paste through the driver's clipboard, and the width of a text column that typing and
// pasting never pass; in a plain field and in a frame cell stored on posting.
#include "tests/host/ui/marked_caret.h"
#include "tests/host/ui/runtime_fixture.h"
#include "tests/support/tables.h"

#include <sstream>

using namespace host::ui;
using host::data::Value;

namespace {

// Presses keys, pastes and drags in the fields of an open form and compares the text, caret and
// selection in one string. In that string | is the caret and ^ the other end of the selection, so
// "|Pari^s" has Pari selected with the caret in front. SetUp opens the form EDIT with its frame in
// edit mode. The table of cases runs through one parameterised test, and the tests after it call
// the runtime directly for the mouse, typed replacements, moves between rows and frames that
// refuse new rows.
std::string marked(const Field& field)
{
    return markedCaret(field.text(), field.caret());
}

// The cases fill these members by position, so their order matters. A case that leaves out the
// status expects the status line to be empty after its keys.
struct Case {
    const char* name;
    const char* field; // Free (no width), Fixed (read-only) or Cell (a frame's A8 column)
    const char* text; // the value before the keys, the caret after it
    const char* keys;
    const char* after;
    const char* clipboard; // after the keys; it holds "pasted" before them
    const char* status = ""; // the last status line
};

// Keys are separated by blanks and pressed in turn. In "word by word" the caret goes from 13 to 9
// to 6, then selects up to 9. Pasting six characters before "abc" in a column of 8 leaves room for
// five, hence "paste|abc". 東京 and "pasted" make 2 + 6 = 8 characters and just fit, which they
// would not if UTF-8 bytes were counted. Ctrl+Z takes back one key's edit at a time and leaves the
// clipboard as the cut set it.
const Case cases[] = {
    {"insert in the middle", "Free", "Paris", "Left Left X", "ParX|is", "pasted"},
    {"backspace at the caret", "Free", "Paris", "Left Left Backspace", "Pa|is", "pasted"},
    {"delete at the caret", "Free", "Paris", "Home Del", "|aris", "pasted"},
    {"shift selects, typing replaces", "Free", "Paris", "Shift+Left Shift+Left R", "ParR|",
        "pasted"},
    {"shift home", "Free", "Paris", "Left Shift+Home", "|Pari^s", "pasted"},
    {"ctrl+a selects all", "Free", "Paris", "Ctrl+A", "^Paris|", "pasted"},
    {"word by word", "Free", "Paris or Rome", "Ctrl+Left Ctrl+Left Ctrl+Shift+Right",
        "Paris ^or |Rome", "pasted"},
    {"ctrl+c copies the selection", "Free", "Paris", "Shift+Home Shift+Right Ctrl+C", "P|aris^",
        "aris"},
    {"ctrl+c without a selection copies it all", "Free", "Paris", "Ctrl+C", "Paris|", "Paris"},
    {"ctrl+x cuts", "Free", "Paris", "Shift+Left Shift+Left Ctrl+X", "Par|", "is"},
    {"shift+del cuts", "Free", "Paris", "Home Shift+Right Shift+Del", "|aris", "P"},
    {"ctrl+v pastes at the caret", "Free", "Paris", "Home Ctrl+V", "pasted|Paris", "pasted"},
    {"shift+ins pastes over the selection", "Free", "Paris", "Ctrl+A Shift+Ins", "pasted|",
        "pasted"},
    {"a read-only field moves and copies", "Fixed", "fixed", "Shift+Left Ctrl+C X Ctrl+X Del",
        "fixe|d^", "d"},
    {"a read-only field takes no paste", "Fixed", "fixed", "Ctrl+V", "fixed|", "pasted"},
    {"a cell edits at its caret", "Cell", "abc", "Left Left Backspace Z", "Z|bc", "pasted"},
    {"typing stops at the column's width", "Cell", "abcdef", "g h i", "abcdefgh|", "pasted",
        "The field is full: at most 8 characters."},
    {"a full cell takes typing over a selection", "Cell", "abcdefgh", "Shift+Left X", "abcdefgX|",
        "pasted"},
    {"pasting stops at the width", "Cell", "abc", "Home Ctrl+V", "paste|abc", "pasted",
        "The field is full: at most 8 characters."},
    {"CJK characters count one each", "Cell", "東京", "Ctrl+V", "東京pasted|", "pasted"},
    {"ctrl+z takes back the last edit", "Free", "Paris", "Left X Y Ctrl+Z", "PariX|s", "pasted"},
    {"ctrl+z takes back edits one by one, caret and selection too", "Free", "Paris",
        "Shift+Left Shift+Left Ctrl+X Ctrl+V Ctrl+Z Ctrl+Z", "Par|is^", "is"},
    {"ctrl+z with nothing to take back does nothing", "Free", "Paris", "Ctrl+Z", "Paris|",
        "pasted"},
    {"ctrl+z in a cell while it is edited", "Cell", "abc", "Home Del Del Ctrl+Z", "|bc", "pasted"},
};

class FieldEditing : public RuntimeFixture, public ::testing::WithParamInterface<Case> {
protected:
    std::shared_ptr<Form> form;

    void SetUp() override
    {
        // The single row lets the stored column be compared with the one cell's text after
        // posting.
        testing_support::makeTable(session, ":WORK:CELLS.DB", {{"Name", "A8"}}, {{"one"}});
        define("EDIT", [](Form& edit) {
            Page& page = *edit.page();
            page.addField("Free", {0, 0, 1000, 300});
            page.addField("Fixed", {0, 400, 1000, 300}).setReadOnly(true);
            page.addTableFrame("Rows", {0, 800, 3000, 1000}, ":WORK:CELLS.DB")
                .addColumn("Cell", "Name", 1000, "Name");
        });
        form = open("EDIT");
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->get<TableFrame>("Rows").edit());
    }
};

TEST_P(FieldEditing, KeysEditAtTheCaret)
{
    const Case& c = GetParam();
    Field& field = form->get<Field>(c.field);
    // Setting the value leaves the caret after the text, which is where the cases count their
    // first key from.
    ASSERT_TRUE(field.setValue(Value(c.text)));
    ASSERT_TRUE(runtime.focus(field));
    driver.setClipboard("pasted");
    std::istringstream keys(c.keys);
    // Reading with >> splits the keys at blanks; a key that is not handled stops the case and is
    // named in the message.
    for (std::string key; keys >> key;)
        ASSERT_TRUE(runtime.pressKey(*parseKey(key))) << key;
    EXPECT_EQ(marked(field), c.after);
    EXPECT_EQ(driver.clipboard(), c.clipboard);
    EXPECT_EQ(runtime.status(), c.status);
    // The cell's edit is what its row stores.
    if (std::string(c.field) == "Cell") {
        // The edit reaches the table only when the record is posted, so the table is read after
        // that.
        ASSERT_TRUE(form->action(ActionId::DataPostRecord));
        EXPECT_EQ(testing_support::column(session, ":WORK:CELLS.DB"),
            testing_support::Names {field.text()});
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, FieldEditing, ::testing::ValuesIn(cases),
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in these names, so "shift+del
        // cuts" becomes shift_del_cuts. The cast is needed because isalnum is undefined for
        // negative char values. Two cases must not end up with the same name.
        for (const char* c = param.param.name; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// As a TEST_F this has no parameter, so GetParam must not be called here or in SetUp, which these
// tests share with the cases.
TEST_F(FieldEditing, AMiddleClickPastesItsTextWhereItClicks)
{
    // The desktop's middle click hands the X11 primary selection to pasteAt.
    Field& free = form->get<Field>("Free");
    ASSERT_TRUE(free.setValue(Value("Paris")));
    // Only the text before the line break goes in, at position 2, and the caret ends up after it.
    // The click also moves the focus to the field, as checked below.
    ASSERT_TRUE(runtime.pasteAt(free, 2, "XY\nnot this line"));
    EXPECT_EQ(marked(free), "PaXY|ris");
    EXPECT_EQ(form->active(), &free);
    // In a cell it stops at the column's width, and says so; a read-only field takes none.
    Field& cell = form->get<Field>("Cell");
    // The cell holds "one", so 8 - 3 = 5 characters of "pasted" fit.
    ASSERT_TRUE(runtime.pasteAt(cell, 0, "pasted"));
    EXPECT_EQ(marked(cell), "paste|one");
    EXPECT_EQ(driver.seen.back(), "status The field is full: at most 8 characters.");
    Field& fixed = form->get<Field>("Fixed");
    ASSERT_TRUE(fixed.setValue(Value("fixed")));
    // For a read-only field the call still returns true and only the text stays as it was; a
    // position beyond the end of the text is what gives false.
    ASSERT_TRUE(runtime.pasteAt(fixed, 0, "x"));
    EXPECT_EQ(fixed.text(), "fixed");
    EXPECT_FALSE(runtime.pasteAt(free, 99, "x"));
}

TEST_F(FieldEditing, TheCaretGoesAfterTheTextOnArrivalOnAnotherRowAndOnAValueSetElsewhere)
{
    testing_support::makeTable(session, ":WORK:TWO.DB", {{"Name", "A8"}}, {{"first"}, {"second"}});
    define("TWO", [](Form& two) {
        two.page()->addField("Other", {0, 0, 1000, 300});
        two.page()
            ->addTableFrame("Rows", {0, 800, 3000, 1000}, ":WORK:TWO.DB")
            .addColumn("Cell", "Name", 1000, "Name");
    });
    auto two = open("TWO");
    ASSERT_TRUE(two);
    TableFrame& frame = two->get<TableFrame>("Rows");
    Field& cell = two->get<Field>("Cell");
    ASSERT_TRUE(frame.edit());
    ASSERT_TRUE(runtime.moveToRow(frame, 1));
    // Home moves the caret off the end first; otherwise the caret found after the move to row 2
    // would prove nothing. The same is done again before the focus leaves the cell and returns.
    ASSERT_TRUE(runtime.pressKey(*parseKey("Home")));
    EXPECT_EQ(marked(cell), "|first");
    ASSERT_TRUE(runtime.moveToRow(frame, 2));
    EXPECT_EQ(marked(cell), "second|");
    ASSERT_TRUE(runtime.pressKey(*parseKey("Home")));
    ASSERT_TRUE(runtime.focus(two->get<Field>("Other")));
    ASSERT_TRUE(runtime.focus(cell));
    EXPECT_EQ(marked(cell), "second|");
    ASSERT_TRUE(runtime.pressKey(*parseKey("Ctrl+A")));
    // A value set by code drops the selection made by Ctrl+A and puts the caret after the new
    // text.
    ASSERT_TRUE(cell.setValue(Value("set")));
    EXPECT_EQ(marked(cell), "set|");
}

TEST_F(FieldEditing, TheMouseSelectsByDragAndDoubleClickOnAWord)
{
    Field& field = form->get<Field>("Free");
    ASSERT_TRUE(field.setValue(Value("Paris or Rome")));
    // The drag starts at 6 and ends at 2, so the caret stands at 2 and the fixed end of the
    // selection at 6. Positions run from 0 to the text's length, 13, which is why 14 is refused.
    ASSERT_TRUE(runtime.dragText(field, 6, 2));
    EXPECT_EQ(marked(field), "Pa|ris ^or Rome");
    EXPECT_EQ(form->active(), &field);
    EXPECT_FALSE(runtime.dragText(field, 0, 14));
    ASSERT_TRUE(runtime.doubleClick(field, 11));
    EXPECT_EQ(marked(field), "Paris or ^Rome|");
    EXPECT_FALSE(runtime.doubleClick(field, 14));
    // The refused double click before this must leave Rome selected, so that X replaces that word.
    ASSERT_TRUE(runtime.pressKey(*parseKey("X")));
    EXPECT_EQ(field.text(), "Paris or X");
}

TEST_F(FieldEditing, TypingAReplacementStopsAtTheWidthAndSaysSo)
{
    Field& cell = form->get<Field>("Cell");
    // typeText replaces the value: the "one" from the table is gone and the full width of 8 is
    // free for the new text.
    ASSERT_TRUE(runtime.typeText(cell, "123456789"));
    EXPECT_EQ(cell.text(), "12345678");
    EXPECT_EQ(runtime.status(), "The field is full: at most 8 characters.");
    ASSERT_TRUE(runtime.typeText(form->get<Field>("Free"), "123456789"));
    EXPECT_EQ(form->get<Field>("Free").text(), "123456789");
}

/// Frames whose new rows could never be filled in refuse them, by key and by a value
/// typed into an empty frame; others take them.
TEST_F(FieldEditing, FramesWithReadOnlyKeyColumnsRefuseNewRows)
{
    testing_support::makeTable(session, ":WORK:PLAIN.DB", {{"Name", "A8"}, {"Note", "A8"}}, {});
    testing_support::makeTable(
        session, ":WORK:KEYED.DB", {{"Name", "A8"}, {"Note", "A8"}}, {{"a", "x"}}, {"Name"});
    // Without a key, one read-only column is enough to refuse new rows; with a key, only a
    // read-only key column does.
    struct FrameCase {
        const char* name;
        const char* table;
        bool nameReadOnly;
        bool noteReadOnly;
        bool refused;
    } frameCases[] = {
        {"no key, a read-only column", ":WORK:PLAIN.DB", true, false, true},
        {"no key, every column typed", ":WORK:PLAIN.DB", false, false, false},
        {"a read-only key column", ":WORK:KEYED.DB", true, false, true},
        {"a read-only column outside the key", ":WORK:KEYED.DB", false, true, false},
    };
    for (const auto& c : frameCases) {
        SCOPED_TRACE(c.name);
        // c refers to an element of frameCases, which outlives the form, so the lambda can hold it
        // by reference. NEW is defined afresh on each turn.
        define("NEW", [&c](Form& design) {
            TableFrame& frame = design.page()->addTableFrame("Rows", {0, 0, 3000, 1000}, c.table);
            frame.addColumn("NameCell", "Name", 1000, "Name").setReadOnly(c.nameReadOnly);
            frame.addColumn("NoteCell", "Note", 1000, "Note").setReadOnly(c.noteReadOnly);
        });
        auto shown = open("NEW");
        ASSERT_TRUE(shown);
        TableFrame& frame = shown->get<TableFrame>("Rows");
        ASSERT_TRUE(frame.edit());
        // The count is taken before the key is pressed, so the check holds for the empty table and
        // for the one that starts with a row.
        const int64_t rows = frame.rowCount();
        // The focus goes to a column that can be typed in, so a refusal comes from the frame and
        // not from the field.
        Field& typed = shown->get<Field>(c.nameReadOnly ? "NoteCell" : "NameCell");
        ASSERT_TRUE(runtime.focus(typed));
        ASSERT_TRUE(runtime.pressKey(*parseKey("Ins")));
        EXPECT_EQ(frame.rowCount(), c.refused ? rows : rows + 1);
        EXPECT_EQ(runtime.status(), c.refused ? "Rows are added with the arrow buttons." : "");
        // Only the first case gets here: the other refused one starts with a row, so typing there
        // would change that row and not need a new one.
        if (c.refused && rows == 0) {
            EXPECT_FALSE(runtime.typeText(typed, "typed"));
            EXPECT_EQ(frame.rowCount(), 0);
        }
        shown->close();
        // Clears the refusal's message, or the next turn would find it where it expects an empty
        // status.
        runtime.message("");
    }
}

} // namespace
