// The help viewer module loaded by name: its design, the row it is put on by a caller's
// resync, its Close button's return, and its bar's commands on the active field.
#include "common/form_menu.h"
#include "tests/common/form_fixture.h"

using namespace host::ui;

namespace {

// Sets every test up with the viewer module and a small help table of its own, so the expected
// texts do not depend on the delivered help.
class ViewerTest : public testing_support::FormFixture {
protected:
    // The order of these rows is part of the tests: the first is what the viewer shows when just
    // opened, and the last is where moving forward stops. HELPBUTTON occurs twice, so finding a
    // row takes both columns.
    void SetUp() override
    {
        installViewerModule();
        makeHelpTable({
            {"VELTA.FSL", "HELPBUTTON", "# General"},
            {"VELTA.FSL", "AQ_QUERYBUTTON", "# Query"},
            {"VELTATBS.FSL", "HELPBUTTON", "# Catalogue"},
        });
    }
};

TEST_F(ViewerTest, DesignHasItsControlsInTheirPlaces)
{
    auto viewer = open("VELTAHLP");
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->title(), "Velta Help");
    EXPECT_EQ(viewer->rect(), (Rect {0, 0, 8640, 6225}));
    ASSERT_TRUE(viewer->page());
    ASSERT_TRUE(viewer->page()->ownBinding());
    EXPECT_EQ(viewer->page()->ownBinding()->tablePath(), ":VELTA:VELTAHLP.DB");

    // Rectangles are left, top, width and height, and those of caption and value are relative to
    // their field. For FmName the caption ends at 90 + 1080 = 1170, just before the value at 1185,
    // which ends at 2595 inside the field's width of 2730. The memo has no caption, so both of its
    // inner rectangles are empty.
    struct FieldCase {
        const char* name;
        const char* column;
        Rect rect;
        const char* caption;
        Rect captionRect;
        Rect valueRect;
        FieldDisplay display;
    } fields[] = {
        {"FmName", "FmName", {150, 120, 2730, 555}, "Form Name:", {90, 90, 1080, 240},
            {1185, 90, 1410, 300}, FieldDisplay::Plain},
        {"AN_ObjName", "ObjName", {2985, 120, 4545, 555}, "Object Name:", {30, 90, 1200, 240},
            {1365, 90, 3030, 300}, FieldDisplay::Plain},
        {"AH_HelpText", "HelpText", {210, 870, 7215, 5535}, "", {}, {}, FieldDisplay::Memo},
    };
    for (const auto& c : fields) {
        SCOPED_TRACE(c.name);
        auto& field = viewer->get<Field>(c.name);
        EXPECT_EQ(field.container(), viewer->page());
        EXPECT_EQ(field.column(), c.column);
        EXPECT_EQ(field.rect(), c.rect);
        EXPECT_EQ(field.caption(), c.caption);
        EXPECT_EQ(field.captionRect(), c.captionRect);
        EXPECT_EQ(field.valueRect(), c.valueRect);
        EXPECT_EQ(field.display(), c.display);
    }
    // No one has moved the viewer yet, so it shows the first row of the table.
    EXPECT_EQ(viewer->get<Field>("AH_HelpText").text(), "# General");

    auto& close = viewer->get<Button>("AC_CloseButton");
    EXPECT_EQ(close.text(), "Close");
    EXPECT_EQ(close.rect(), (Rect {7725, 5820, 870, 480}));

    // The page's objects in enumeration order: the unnamed box with its vertical text
    // stands between the memo and the Close button.
    std::vector<std::string> names;
    viewer->page()->enumObjectNames(names);
    // Six names are three fields, the box, its text and the button. The enumeration goes down into
    // the box, which is why the text follows it at index 4. The count is asserted before the list
    // is indexed.
    ASSERT_EQ(names.size(), 6u);
    auto* box = viewer->attach(names[3]);
    auto* text = viewer->attach(names[4]);
    ASSERT_TRUE(box && text);
    EXPECT_EQ(box->objectClass(), ObjectClass::Box);
    EXPECT_EQ(box->rect(), (Rect {7530, 1965, 480, 2370}));
    EXPECT_EQ(text->objectClass(), ObjectClass::Text);
    EXPECT_EQ(text->container(), box);
    EXPECT_EQ(text->rect(), (Rect {120, 45, 210, 2250}));
    // The vertical look comes from the text itself, with a line break after each letter and an
    // empty line between the two words.
    EXPECT_EQ(text->text(), "H\ne\nl\np\n\nT\ne\nx\nt");
    EXPECT_EQ(viewer->attach(names[5]), &close);
}

TEST_F(ViewerTest, ACallersResyncPutsTheWholeViewerOnItsRowAndCloseReturns)
{
    // An empty form is enough here: it stands for the form that opens the viewer and waits for it.
    define("CALLER", [](Form&) {});
    auto caller = open("CALLER");
    ASSERT_TRUE(caller);
    FormRef viewer(runtime);
    // Opened hidden, so that the viewer can be put on its row before anyone sees it on the first
    // one.
    ASSERT_TRUE(viewer.open(":VELTA:VELTAHLP", WinStyle::Hidden));
    EXPECT_FALSE(viewer->isShown());
    host::data::TCursor help(session);
    ASSERT_TRUE(help.open(":VELTA:VELTAHLP"));
    // Both columns are needed: HELPBUTTON alone would also fit the first row, and the viewer would
    // then show the general text.
    ASSERT_TRUE(help.locate({{1, "VELTATBS.FSL"}, {2, "HELPBUTTON"}}));
    // The resync is asked of a single field, but the other fields share its table binding and must
    // follow, as the next three checks show.
    ASSERT_TRUE(viewer->get<Field>("FmName").resync(help));
    EXPECT_EQ(viewer->get<Field>("FmName").text(), "VELTATBS.FSL");
    EXPECT_EQ(viewer->get<Field>("AN_ObjName").text(), "HELPBUTTON");
    EXPECT_EQ(viewer->get<Field>("AH_HelpText").text(), "# Catalogue");
    ASSERT_TRUE(viewer.bringToTop());
    EXPECT_EQ(runtime.activeForm(), viewer.form());

    // Its bar is the common one, built when its page was arrived at.
    ASSERT_TRUE(runtime.menuBar());
    // A copy is taken before the common bar is shown; a reference would risk comparing the new bar
    // with itself.
    const Menu built = *runtime.menuBar();
    common::showFormMenuBar(runtime);
    ASSERT_EQ(built.popUps().size(), runtime.menuBar()->popUps().size());
    for (std::size_t i = 0; i < built.popUps().size(); ++i) {
        const auto& mine = built.popUps()[i];
        const auto& common = runtime.menuBar()->popUps()[i];
        EXPECT_EQ(mine.first, common.first);
        ASSERT_EQ(mine.second.items().size(), common.second.items().size());
        for (std::size_t j = 0; j < mine.second.items().size(); ++j) {
            EXPECT_EQ(mine.second.items()[j].label, common.second.items()[j].label);
            EXPECT_EQ(mine.second.items()[j].state, common.second.items()[j].state);
            EXPECT_EQ(mine.second.items()[j].id, common.second.items()[j].id);
        }
    }

    // Copy and Field View act on the focused field.
    ASSERT_TRUE(runtime.pressKey(*parseKey("Alt+H")));
    // Alt+H has just moved the focus to this memo. The menu commands below name no field, so they
    // depend on that step.
    auto& memo = viewer->get<Field>("AH_HelpText");
    EXPECT_EQ(viewer->active(), &memo);
    // Forgets what the driver recorded so far, so that the copy is the one entry compared.
    driver.seen.clear();
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::EditCopy));
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"clipboard # Catalogue"}));
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::FieldView));
    EXPECT_TRUE(memo.isFieldView());

    // Arranged before the wait, because wait does not give control back until the viewer returns,
    // and the click is what makes it return.
    then([this] { runtime.clickButton(activeForm().get<Button>("AC_CloseButton")); });
    EXPECT_EQ(viewer.wait(), WaitResult::Returned);
    // Returning ends the wait but does not close the form. The caller still holds it and has to
    // close it.
    EXPECT_TRUE(viewer->isOpen());
    EXPECT_TRUE(viewer.close());
}

TEST_F(ViewerTest, NextAndPrevStopAtTheEndsOfTheHelpTable)
{
    auto viewer = open("VELTAHLP");
    ASSERT_TRUE(viewer);
    auto& name = viewer->get<Field>("AN_ObjName");
    ASSERT_TRUE(runtime.pressKey(*parseKey("Alt+N")));
    std::vector<std::string> seen;
    // From row 1, Prev stays on 1, then Next goes to 2, to 3 and stays on 3, and Prev goes back to
    // 2. At the ends the command is still accepted and does not wrap round.
    for (int id : {common::RecordPrev, common::RecordNext, common::RecordNext, common::RecordNext,
             common::RecordPrev}) {
        ASSERT_TRUE(runtime.chooseMenu(UserMenu + id));
        seen.push_back(viewer->get<Field>("FmName").text() + " " + name.text());
    }
    EXPECT_EQ(seen,
        (std::vector<std::string> {"VELTA.FSL HELPBUTTON", "VELTA.FSL AQ_QUERYBUTTON",
            "VELTATBS.FSL HELPBUTTON", "VELTATBS.FSL HELPBUTTON", "VELTA.FSL AQ_QUERYBUTTON"}));
    // Moving between records leaves the focus where Alt+N put it.
    EXPECT_EQ(viewer->active(), &name);
}

} // namespace
