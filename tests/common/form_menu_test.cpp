// The form menu bar: its menus and items with labels, states and identifiers, and the
// handling of its five commands on the form that is active when one is chosen.
#include "common/form_menu.h"
#include "tests/common/form_fixture.h"

#include <sstream>

using namespace host::ui;
using host::data::Value;
using testing_support::makeTable;

namespace {

/// The bar as lines: "MENU|LABEL|STATE|ID", "MENU|-" for a separator.
std::vector<std::string> describe(const Menu& bar)
{
    // Both loops keep the bar's own order, so comparing with a fixed list also checks the order of
    // menus and items. A menu without items would give no line here, so the menu names need a
    // comparison of their own.
    std::vector<std::string> lines;
    for (const auto& [menu, popUp] : bar.popUps()) {
        for (const auto& item : popUp.items()) {
            std::ostringstream line;
            line << menu << '|';
            if (item.separator)
                line << '-';
            else
                line << item.label << '|' << item.state << '|' << item.id;
            lines.push_back(line.str());
        }
    }
    return lines;
}

class FormMenuTest : public testing_support::FormFixture {
protected:
    // Both kinds of form handle menu commands, but the bar itself is built on Arrive only if
    // `buildsBar` is true. A test can thus open a form that has to rely on the bar another form
    // has shown.
    void defineMenuForm(const std::string& name, bool buildsBar)
    {
        // The design runs later, when the form is opened, so `buildsBar` is captured by value. The
        // handlers may hold `form` by reference because they belong to a page of that same form,
        // which lives on the heap.
        define(name, [buildsBar](Form& form) {
            Page& page = *form.page();
            page.addField("Note", {100, 100, 2000, 300});
            TableFrame& frame = page.addTableFrame("Frame", {100, 500, 3000, 900}, ":WORK:ROWS.DB");
            frame.addColumn("Cell", "Name", 1500, "Name");
            if (buildsBar)
                page.on(EventKind::Arrive,
                    [&form](Event&) { common::showFormMenuBar(form.runtime()); });
            page.onMenu([&form](MenuEvent& e) { common::handleFormMenuAction(form, e); });
        });
    }
    void SetUp() override
    {
        makeTable(session, ":WORK:ROWS.DB", {{"Name", "A20"}}, {{"one"}, {"two"}, {"three"}});
    }
};

TEST_F(FormMenuTest, TheBarHasFourMenusOfFixedItems)
{
    common::showFormMenuBar(runtime);
    ASSERT_TRUE(runtime.menuBar());
    const Menu& bar = *runtime.menuBar();
    std::vector<std::string> menus;
    for (const auto& entry : bar.popUps())
        menus.push_back(entry.first);
    EXPECT_EQ(menus, (std::vector<std::string> {"&File", "&Edit", "&Record", "F&older"}));
    // States are compared as decimal text, so a greyed item has to carry exactly this sum; one of
    // the two flags alone would fail.
    const int grey = MenuGrayed + MenuDisabled;
    // Puts an expected line together in the format of describe(), so the two must change together.
    // The tab before a shortcut is part of the label.
    auto item = [](const char* menu, const char* label, int state, int id) {
        return std::string(menu) + "|" + label + "|" + std::to_string(state) + "|"
            + std::to_string(id);
    };
    EXPECT_EQ(describe(bar),
        (std::vector<std::string> {
            item("&File", "&New", grey, 1101),
            item("&File", "C&Lose", MenuEnabled, 1102),
            item("&File", "E&xit", grey, 1103),
            item("&Edit", "Cut\tShift+Del", grey, 1201),
            item("&Edit", "Copy\tCtrl+Ins", MenuEnabled, 1202),
            item("&Edit", "Paste\tShift+Ins", grey, 1203),
            "&Edit|-",
            item("&Edit", "Field View\tF2", MenuEnabled, 1204),
            item("&Record", "&Next", MenuEnabled, 1301),
            item("&Record", "&Prev", MenuEnabled, 1302),
            "&Record|-",
            item("&Record", "&Edit\tF9", grey, 1303),
            item("&Record", "&Insert\tIns", grey, 1304),
            item("&Record", "&Delete\tCtrl+Del", grey, 1305),
            "&Record|-",
            item("&Record", "&Cancel\tCtrl+Del", grey, 1306),
            item("F&older", "&Open", grey, 1401),
            item("F&older", "&Close", grey, 1402),
        }));
    EXPECT_EQ(UserMenu, 1000); // the identifiers above are UserMenu + the constants
}

TEST_F(FormMenuTest, EnabledCommandsActOnTheActiveObject)
{
    defineMenuForm("MENUS", true);
    auto form = open("MENUS");
    ASSERT_TRUE(form);
    ASSERT_TRUE(runtime.menuBar());
    auto& frame = form->get<TableFrame>("Frame");
    auto& note = form->get<Field>("Note");
    note.setValue(Value("copy me"));

    // Next and Prev go to the active object, so the focus must first be in a cell of the frame.
    // Starting on row 1, two steps down give 3 and one back gives 2.
    ASSERT_TRUE(runtime.focus(form->get<Field>("Cell")));
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::RecordNext));
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::RecordNext));
    EXPECT_EQ(frame.currentRow(), 3);
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::RecordPrev));
    EXPECT_EQ(frame.currentRow(), 2);

    ASSERT_TRUE(runtime.focus(note));
    driver.seen.clear();
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::EditCopy));
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"clipboard copy me"}));
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::FieldView));
    EXPECT_TRUE(note.isFieldView());
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::FieldView));
    EXPECT_FALSE(note.isFieldView());
    EXPECT_EQ(frame.currentRow(), 2); // Next and Prev went to the frame only

    // Greyed items cannot be chosen; an identifier the bar does not handle is left alone.
    for (int id : {common::FileNew, common::FileExit, common::EditCut, common::EditPasteClip,
             common::RecordEdit, common::RecordIns, common::RecordDel, common::RecordCancel,
             common::FolderOpen, common::FolderClose})
        EXPECT_FALSE(runtime.chooseMenu(UserMenu + id)) << id;
    // chooseMenu refuses a greyed item, as the loop above checks, so the handler is called
    // directly with an event built by hand. Left alone means that the default stays enabled, the
    // three rows remain and the form stays open.
    MenuEvent other(&note, UserMenu + common::RecordDel);
    common::handleFormMenuAction(*form, other);
    EXPECT_FALSE(other.defaultDisabled());
    EXPECT_EQ(frame.rowCount(), 3);
    EXPECT_TRUE(form->isOpen());

    driver.seen.clear();
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::FileClose));
    EXPECT_FALSE(form->isOpen());
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"close MENUS"}));
}

TEST_F(FormMenuTest, ACommandGoesToTheFormActiveWhenItIsChosen)
{
    // BUILDER shows the bar; HANDLER builds none but handles its commands, as the
    // catalogue form does; its C&Lose closes it and leaves BUILDER open.
    defineMenuForm("BUILDER", true);
    defineMenuForm("HANDLER", false);
    auto builder = open("BUILDER");
    auto handler = open("HANDLER");
    ASSERT_TRUE(builder && handler);
    // HANDLER was opened last and is active, though the bar on show came from BUILDER. The checks
    // after this depend on that order of opening.
    ASSERT_EQ(runtime.activeForm(), handler.get());
    ASSERT_TRUE(runtime.focus(handler->get<Field>("Cell")));
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::RecordNext));
    // Both frames show the same table but keep a current row each: HANDLER moves from 1 to 2 while
    // BUILDER stays on 1.
    EXPECT_EQ(handler->get<TableFrame>("Frame").currentRow(), 2);
    EXPECT_EQ(builder->get<TableFrame>("Frame").currentRow(), 1);
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::FileClose));
    EXPECT_FALSE(handler->isOpen());
    EXPECT_TRUE(builder->isOpen());
    EXPECT_EQ(runtime.activeForm(), builder.get());
}

} // namespace
