// Context help against a help table of the test's own and the real help viewer module:
// the lookup by form key and name, the fall-back to the general entry, the two copies'
// messages, and the ways the viewer can end.
#include "common/context_help.h"
#include "common/form_menu.h"
#include "tests/common/form_fixture.h"

using namespace host::ui;
using common::HelpCopy;
using host::data::Value;

namespace {

class ContextHelpTest : public testing_support::FormFixture {
protected:
    std::shared_ptr<Form> caller;

    void SetUp() override
    {
        installViewerModule();
        makeHelpTable({
            {"MAIN.FSL", "HELPBUTTON", "general"},
            {"MAIN.FSL", "OWN", "own text"},
            {"MAIN.FSL", "TWICE", "first"},
            {"MAIN.FSL", "TWICE", "second"},
            {"MAIN.FSL", "lower", "a name in lower case"},
            {"main.fsl", "MIXED", "a key in lower case"},
            {"BARE", "OWN", "bare own text"},
        });
        define("CALLER", [](Form&) {});
        caller = open("CALLER");
    }

    /// While the viewer is shown: notes what it shows, then ends it with `end`.
    void whileShown(std::function<void()> end)
    {
        then([this, end = std::move(end)] {
            Form& viewer = activeForm();
            driver.seen.push_back("viewer " + viewer.get<Field>("FmName").text() + "|"
                + viewer.get<Field>("AN_ObjName").text() + "|"
                + viewer.get<Field>("AH_HelpText").text());
            end();
        });
    }
    void pushClose() { runtime.clickButton(activeForm().get<Button>("AC_CloseButton")); }
    std::vector<std::string> ask(HelpCopy copy, const std::string& formKey, const std::string& name)
    {
        driver.seen.clear();
        whileShown([this] { pushClose(); });
        common::HelpMe(*caller, copy, formKey, name);
        driver.steps.clear();
        return driver.seen;
    }
};

const std::string NoHelp
    = "stop No Help Available|Sorry, but there is no help available for the object:";

TEST_F(ContextHelpTest, LooksUpTheControlThenTheGeneralEntry)
{
    struct Case {
        HelpCopy copy;
        const char* formKey;
        const char* name;
        std::vector<std::string> seen;
    } cases[] = {
        // Own row: the viewer on it, no message. Both keys are compared in upper case.
        {HelpCopy::MainForm, "MAIN.FSL", "Own",
            {"open VELTAHLP", "viewer MAIN.FSL|OWN|own text", "close VELTAHLP"}},
        {HelpCopy::MainForm, "main.fsl", "OWN",
            {"open VELTAHLP", "viewer MAIN.FSL|OWN|own text", "close VELTAHLP"}},
        {HelpCopy::CatalogueForm, "MAIN.FSL", "own",
            {"open VELTAHLP", "viewer MAIN.FSL|OWN|own text", "close VELTAHLP"}},
        // Two rows with the same keys: the first in table order.
        {HelpCopy::MainForm, "MAIN.FSL", "TWICE",
            {"open VELTAHLP", "viewer MAIN.FSL|TWICE|first", "close VELTAHLP"}},
        // No own row: the general entry, silently on the main form, after a box on the
        // catalogue form. Rows stored in lower case are never found.
        {HelpCopy::MainForm, "MAIN.FSL", "Nothing",
            {"open VELTAHLP", "viewer MAIN.FSL|HELPBUTTON|general", "close VELTAHLP"}},
        {HelpCopy::MainForm, "MAIN.FSL", "lower",
            {"open VELTAHLP", "viewer MAIN.FSL|HELPBUTTON|general", "close VELTAHLP"}},
        {HelpCopy::MainForm, "MAIN.FSL", "MIXED",
            {"open VELTAHLP", "viewer MAIN.FSL|HELPBUTTON|general", "close VELTAHLP"}},
        {HelpCopy::CatalogueForm, "MAIN.FSL", "Nothing",
            {NoHelp + "MAIN.FSL.Nothing", "open VELTAHLP", "viewer MAIN.FSL|HELPBUTTON|general",
                "close VELTAHLP"}},
        {HelpCopy::MainForm, "MAIN.FSL", "HelpButton",
            {"open VELTAHLP", "viewer MAIN.FSL|HELPBUTTON|general", "close VELTAHLP"}},
        // Neither: the box names the key and the control as they were passed, once on the
        // main form, twice on the catalogue form; no viewer.
        {HelpCopy::MainForm, "Bare", "Nothing", {NoHelp + "Bare.Nothing"}},
        {HelpCopy::CatalogueForm, "Bare", "Nothing",
            {NoHelp + "Bare.Nothing", NoHelp + "Bare.Nothing"}},
        {HelpCopy::MainForm, "BARE", "HelpButton", {NoHelp + "BARE.HelpButton"}},
        {HelpCopy::CatalogueForm, "BARE", "HelpButton",
            {NoHelp + "BARE.HelpButton", NoHelp + "BARE.HelpButton"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.copy == HelpCopy::MainForm ? "main " : "catalogue ") + c.formKey
            + " " + c.name);
        EXPECT_EQ(ask(c.copy, c.formKey, c.name), c.seen);
        EXPECT_EQ(runtime.activeForm(), caller.get());
    }
}

TEST_F(ContextHelpTest, AMissingHelpTableShowsOnlyTheCopysOwnBox)
{
    std::filesystem::remove(workspace.velta() / "VELTAHLP.DB");
    EXPECT_EQ(ask(HelpCopy::MainForm, "MAIN.FSL", "OWN"),
        (std::vector<std::string> {
            "stop Help File Error|Unable to open the help table::VELTA:VELTAHLP"}));
    EXPECT_EQ(ask(HelpCopy::CatalogueForm, "MAIN.FSL", "OWN"),
        (std::vector<std::string> {
            "stop Help File Error|Unable to Open the Help File-:VELTA:VELTAHLP"}));
}

TEST_F(ContextHelpTest, AViewerClosedBeforeTheRoutineClosesItIsReported)
{
    struct Case {
        const char* how;
        std::function<void()> end;
        std::vector<std::string> seen;
    } cases[] = {
        {"Close button", [this] { pushClose(); }, {"open VELTAHLP", "close VELTAHLP"}},
        {"Alt+C", [this] { runtime.pressKey(*parseKey("Alt+C")); },
            {"open VELTAHLP", "close VELTAHLP"}},
        {"C&Lose",
            [this] {
                auto item = runtime.findMenuItem("&File", "C&Lose");
                ASSERT_TRUE(item);
                runtime.chooseMenu(item->id);
            },
            {"open VELTAHLP", "close VELTAHLP", "status Previous form already closed"}},
        {"close box", [this] { runtime.closeBox(activeForm()); },
            {"open VELTAHLP", "close VELTAHLP", "status Previous form already closed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        driver.seen.clear();
        then(c.end);
        common::HelpMe(*caller, HelpCopy::MainForm, "MAIN.FSL", "OWN");
        EXPECT_EQ(driver.seen, c.seen);
        EXPECT_TRUE(driver.steps.empty());
        EXPECT_EQ(runtime.activeForm(), caller.get());
    }
}

TEST_F(ContextHelpTest, AMissingViewerModuleIsReported)
{
    std::filesystem::remove(workspace.velta() / "VELTAHLP.so");
    EXPECT_EQ(ask(HelpCopy::MainForm, "MAIN.FSL", "OWN"),
        (std::vector<std::string> {
            "stop Help Viewer Error|Unable to open the help viewer::VELTA:VELTAHLP"}));
}

TEST(ContextHelpKey, IsShiftF1WhateverCtrlAndAlt)
{
    struct Case {
        const char* key;
        bool help;
    } cases[] = {
        {"Shift+F1", true},
        {"Ctrl+Shift+F1", true},
        {"Alt+Shift+F1", true},
        {"F1", false},
        {"Ctrl+F1", false},
        {"Shift+F2", false},
        {"Shift+A", false},
    };
    for (const auto& c : cases) {
        KeyEvent event(nullptr, *parseKey(c.key));
        EXPECT_EQ(common::isHelpKey(event), c.help) << c.key;
    }
}

} // namespace
