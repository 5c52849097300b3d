// Name-based accelerators on test forms: which names answer which keys, the walk to the
// page from any focused object, enumeration order, push versus focus, and the default
// handling that a key keeps or loses.
#include "common/form_menu.h"
#include "common/hot_key.h"
#include "tests/common/form_fixture.h"

using namespace host::ui;
using host::data::Value;
using testing_support::makeTable;

namespace {

class HotKeyTest : public testing_support::FormFixture {
protected:
    std::vector<std::string> pushed;

    Handler logPush(const std::string& name)
    {
        return [this, name](Event&) { pushed.push_back(name); };
    }
    Button& button(Control& container, const std::string& name, int y)
    {
        Button& b = container.addButton(name, {4000, y, 900, 300}, name);
        b.on(EventKind::PushButton, logPush(name));
        return b;
    }

    /// A form with an accelerator for each case: nested in boxes, in a list field, in a
    /// frame record, on a non-button with a push handler, two on one key.
    void defineKeysForm()
    {
        makeTable(session, ":WORK:ROWS.DB", {{"Name", "A20"}, {"Note", "A20"}},
            {{"one", "a"}, {"two", "b"}});
        define("KEYS", [this](Form& form) {
            Page& page = *form.page();
            page.addField("AN_Name", {100, 100, 1500, 300});
            Box& outer = page.addBox("Outer", {100, 500, 3000, 1000});
            Box& inner = outer.addBox("Inner", {100, 100, 2000, 600});
            button(inner, "AB_Deep", 100);
            page.addListField("AL_ListBox", {100, 1600, 1500, 800}, "AL_List");
            TableFrame& frame
                = page.addTableFrame("Frame", {100, 2500, 3000, 900}, ":WORK:ROWS.DB");
            frame.addColumn("AK_Cell", "Name", 1500, "Name");
            frame.addColumn("Other", "Note", 1500, "Note");
            page.addField("AP_Pushable", {2000, 100, 1000, 300})
                .on(EventKind::PushButton, logPush("AP_Pushable"));
            button(page, "CZ_Ctrl", 100);
            button(page, "VE_Enter", 500);
            button(page, "VX_Escape", 900);
            button(page, "AD_First", 1300);
            button(page, "AD_Second", 1700);
            Box& box = page.addBox("AE_Box", {4000, 2100, 1000, 1000});
            button(box, "AE_InBox", 100);
            common::installFormKeyHandler(form);
        });
    }

    /// Calls the routine directly with the focus on `focusName` (the page when empty).
    bool press(Form& form, const std::string& focusName, const std::string& keyText)
    {
        if (focusName.empty())
            form.setActive(nullptr);
        else
            EXPECT_TRUE(form.attach(focusName)->moveTo()) << focusName;
        auto key = parseKey(keyText);
        EXPECT_TRUE(key) << keyText;
        KeyEvent event(form.active(), *key);
        return common::hotKeyL(form, event);
    }
};

TEST_F(HotKeyTest, EachNameAnswersItsKeyFromAnyFocusOnThePage)
{
    defineKeysForm();
    auto form = open("KEYS");
    ASSERT_TRUE(form);
    struct Case {
        const char* focus;
        const char* key;
        bool acted;
        std::vector<std::string> pushed;
        const char* activeAfter;
    } cases[] = {
        // Buttons nested two boxes deep, reached from a field, a frame cell, the page.
        {"AN_Name", "Alt+B", true, {"AB_Deep"}, "AN_Name"},
        {"AK_Cell", "Alt+B", true, {"AB_Deep"}, "AK_Cell"},
        {"", "Alt+B", true, {"AB_Deep"}, "Page"},
        {"AL_List", "Alt+B", true, {"AB_Deep"}, "AL_List"},
        // Non-buttons take the focus, even one with a push handler.
        {"AK_Cell", "Alt+N", true, {}, "AN_Name"},
        {"AN_Name", "Alt+K", true, {}, "AK_Cell"},
        {"AN_Name", "Alt+P", true, {}, "AP_Pushable"},
        // The list field is enumerated before the list inside it.
        {"AN_Name", "Alt+L", true, {}, "AL_ListBox"},
        // One modifier looked at each; the others are ignored.
        {"AN_Name", "Alt+Shift+B", true, {"AB_Deep"}, "AN_Name"},
        {"AN_Name", "Ctrl+Alt+B", true, {"AB_Deep"}, "AN_Name"},
        {"AN_Name", "Ctrl+Z", true, {"CZ_Ctrl"}, "AN_Name"},
        {"AN_Name", "Ctrl+Shift+Z", true, {"CZ_Ctrl"}, "AN_Name"},
        {"AN_Name", "Alt+Z", false, {}, "AN_Name"},
        {"AN_Name", "Ctrl+N", false, {}, "AN_Name"},
        // "V" names answer Enter and Escape whatever modifiers are held.
        {"AK_Cell", "Enter", true, {"VE_Enter"}, "AK_Cell"},
        {"AN_Name", "Ctrl+Enter", true, {"VE_Enter"}, "AN_Name"},
        {"AN_Name", "Shift+Enter", true, {"VE_Enter"}, "AN_Name"},
        {"AN_Name", "Alt+Enter", true, {"VE_Enter"}, "AN_Name"},
        {"AN_Name", "Escape", true, {"VX_Escape"}, "AN_Name"},
        {"AN_Name", "Alt+E", true, {}, "AN_Name"}, // the box AE_Box comes first, takes no focus
        {"AN_Name", "Alt+D", true, {"AD_First"}, "AN_Name"}, // first in design order wins
        // Keys that end at the early test or match no name.
        {"AN_Name", "N", false, {}, "AN_Name"},
        {"AN_Name", "Shift+B", false, {}, "AN_Name"},
        {"AN_Name", "Shift+F1", false, {}, "AN_Name"},
        {"AN_Name", "Tab", false, {}, "AN_Name"},
        {"AN_Name", "F2", false, {}, "AN_Name"},
        {"AN_Name", "Alt+F4", false, {}, "AN_Name"},
        {"AN_Name", "Ctrl+Ins", false, {}, "AN_Name"},
        {"AN_Name", "Alt+1", false, {}, "AN_Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.focus) + " " + c.key);
        pushed.clear();
        EXPECT_EQ(press(*form, c.focus, c.key), c.acted);
        EXPECT_EQ(pushed, c.pushed);
        EXPECT_EQ(form->active()->name(), c.activeAfter);
    }
}

TEST_F(HotKeyTest, NamesOfTheWrongShapeAnswerNoKey)
{
    define("WRONG", [this](Form& form) {
        Page& page = *form.page();
        page.addField("Typing", {100, 100, 1500, 300});
        int y = 0;
        for (const char* name :
            {"aW_LowerModifier", "Aw_LowerKey", "cW_LowerCtrl", "Cw_LowerCtrlKey",
                "A_W_UnderscoreSecond", "AWX_NoUnderscore", "AW-Dash", "AW", "A", "VQ_NeitherEorX",
                "Ve_LowerE", "vE_LowerV", "vx_Lower", "XW_OtherModifier", "EW_Enter", "W_A_x"})
            button(page, name, y += 100);
        page.addField("aQ_LowerField", {100, 500, 1500, 300});
        page.addField("VEX_Long", {100, 900, 1500, 300});
        common::installFormKeyHandler(form);
    });
    auto form = open("WRONG");
    ASSERT_TRUE(form);
    for (const char* key : {"Alt+W", "Ctrl+W", "Ctrl+Alt+W", "Enter", "Escape", "Alt+Q", "Alt+E",
             "Alt+X", "Alt+A", "Alt+V", "Ctrl+Enter"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(press(*form, "Typing", key));
        EXPECT_EQ(form->active()->name(), "Typing");
    }
    EXPECT_TRUE(pushed.empty());
}

TEST_F(HotKeyTest, ActingSuppressesTheKeysDefaultAndOtherKeysKeepIt)
{
    defineKeysForm();
    auto form = open("KEYS");
    ASSERT_TRUE(form);
    common::showFormMenuBar(runtime);
    auto& name = form->get<Field>("AN_Name");
    name.setValue(Value("abc"));
    auto& cell = form->get<Field>("AK_Cell");

    // Enter in a frame cell pushes the Enter button; the cell keeps the focus.
    ASSERT_TRUE(runtime.focus(cell));
    runtime.pressKey(*parseKey("Enter"));
    EXPECT_EQ(pushed, (std::vector<std::string> {"VE_Enter"}));
    EXPECT_EQ(form->active(), &cell);

    // An accelerator letter that is also a menu's mnemonic never opens the menu; a letter
    // without a control opens it.
    driver.seen.clear();
    ASSERT_TRUE(runtime.focus(cell));
    runtime.pressKey(*parseKey("Alt+N"));
    EXPECT_EQ(form->active(), &name);
    runtime.pressKey(*parseKey("Alt+E"));
    runtime.pressKey(*parseKey("Alt+R"));
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"menu &Record"}));

    // Ordinary typing and Ctrl keys that match nothing keep their default handling.
    driver.seen.clear();
    runtime.pressKey(*parseKey("x"));
    EXPECT_EQ(name.text(), "abcx");
    runtime.pressKey(*parseKey("Ctrl+Ins"));
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"clipboard abcx"}));

    // Alt+F4 matches no name: the application window closes.
    driver.seen.clear();
    runtime.pressKey(*parseKey("Alt+F4"));
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"close KEYS"}));
}

TEST_F(HotKeyTest, WithoutAnEnterNameEnterMovesOnAndEscapeIsLeftAlone)
{
    define("PLAIN", [](Form& form) {
        form.page()->addField("First", {100, 100, 1500, 300});
        form.page()->addField("Second", {100, 500, 1500, 300});
        common::installFormKeyHandler(form);
    });
    auto form = open("PLAIN");
    ASSERT_TRUE(form);
    runtime.pressKey(*parseKey("Enter"));
    EXPECT_EQ(form->active()->name(), "Second");
    runtime.pressKey(*parseKey("Escape"));
    EXPECT_EQ(form->active()->name(), "Second");
    EXPECT_TRUE(form->isOpen());
}

TEST_F(HotKeyTest, NamesAreReadAfreshForEveryKey)
{
    defineKeysForm();
    auto form = open("KEYS");
    ASSERT_TRUE(form);
    EXPECT_FALSE(press(*form, "AN_Name", "Alt+G"));
    button(*form->get<Box>("Inner").container(), "AG_Late", 2500);
    EXPECT_TRUE(press(*form, "AN_Name", "Alt+G"));
    EXPECT_EQ(pushed, (std::vector<std::string> {"AG_Late"}));
}

TEST_F(HotKeyTest, KeysInAFormOpenedByAPushedButtonGoToThatFormsRoutine)
{
    // Alt+O on OUTER pushes a button that opens INNER and waits; Alt+C there pushes
    // INNER's button, which returns; Alt+O then works on OUTER again.
    define("OUTER", [this](Form& form) {
        form.page()->addField("Here", {100, 100, 1500, 300});
        form.page()
            ->addButton("AO_Open", {100, 500, 900, 300}, "Open")
            .on(EventKind::PushButton, [this, &form](Event&) {
                pushed.push_back("AO_Open");
                FormRef inner(form.runtime());
                ASSERT_TRUE(inner.open("INNER", WinStyle::Hidden));
                inner.bringToTop();
                inner.wait();
                pushed.push_back(inner.close() ? "closed INNER" : "INNER already closed");
            });
        common::installFormKeyHandler(form);
    });
    define("INNER", [this](Form& form) {
        form.page()->addField("There", {100, 100, 1500, 300});
        form.page()
            ->addButton("AC_Back", {100, 500, 900, 300}, "Back")
            .on(EventKind::PushButton, [this, &form](Event&) {
                pushed.push_back("AC_Back");
                form.formReturn();
            });
        common::installFormKeyHandler(form);
    });
    auto outer = open("OUTER");
    ASSERT_TRUE(outer);
    then([this] { runtime.pressKey(*parseKey("Alt+O")); }); // INNER has no such name
    then([this] { runtime.pressKey(*parseKey("Alt+C")); });
    runtime.pressKey(*parseKey("Alt+O"));
    EXPECT_EQ(pushed, (std::vector<std::string> {"AO_Open", "AC_Back", "closed INNER"}));
    EXPECT_EQ(runtime.activeForm(), outer.get());
}

} // namespace
