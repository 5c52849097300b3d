// The catalogue form VELTATBS loaded by name from a module directory of its own: what its
// help entry points pass to the help routine, the menu commands it handles without a bar
// of its own, its working-directory field, the order of its accelerator names, and the
// wait pointer while the links are rebuilt.
#include "common/form_menu.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/ui/form.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace host::ui;
using host::data::Value;
using testing_support::makeTable;

namespace {

class CatalogueFormTest : public ::testing::Test {
protected:
    testing_support::TempWorkspace workspace;
    // The order of these members matters: the session needs the workspace's aliases, and the
    // runtime needs both the session and the driver. They are destroyed in reverse, so the form's
    // pointer goes first and the workspace last.
    host::data::Session session {workspace.aliases()};
    TestDriver driver;
    Runtime runtime {session, driver};
    std::shared_ptr<Form> form;

    void SetUp() override
    {
        // The form is opened as :VELTA:VELTATBS, so its module has to be found in the workspace's
        // own directory.
        std::filesystem::create_symlink(std::filesystem::path(VELTA_MODULE_DIR) / "VELTATBS.so",
            workspace.velta() / "VELTATBS.so");
        makeTable(session, ":WORK:VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}},
            {{"ARTISTS.DB", "Artists"}, {"GENRES.DB", "Genres"}});
        // Left empty, so that a link found later can only come from a rebuild, and its Seq starts
        // at 1.
        makeTable(session, ":WORK:VLTLINKS.DB",
            {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, {}, {"TblName1", "TblName2"});
        // A help table without a row of this form's: every lookup misses.
        makeTable(session, ":VELTA:VELTAHLP.DB",
            {{"FmName", "A12"}, {"ObjName", "A30"}, {"HelpText", "F"}}, {});
        std::string error;
        form = runtime.openForm(":VELTA:VELTATBS", WinStyle::Default, error);
        ASSERT_TRUE(form) << error;
        driver.seen.clear();
    }

    /// The working-directory field: the last field of the tab order (buttons follow it).
    Field* workingDirectoryField() const
    {
        const auto order = form->tabOrder();
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            if ((*it)->objectClass() == ObjectClass::Field)
                return static_cast<Field*>(*it);
        }
        return nullptr;
    }

    std::vector<std::vector<std::string>> rowsOf(const std::string& path)
    {
        std::vector<std::vector<std::string>> rows;
        host::data::TCursor cursor(session);
        // A table that cannot be opened gives no rows, so a test that expects some fails in its
        // comparison.
        if (!cursor.open(path))
            return rows;
        for (bool more = cursor.nRecords() > 0; more; more = cursor.nextRecord()) {
            std::vector<Value> values;
            cursor.copyToArray(values);
            std::vector<std::string> row;
            for (const auto& value : values)
                row.push_back(value.display());
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(CatalogueFormTest, TheLoopsOverRowsShowTheWaitPointerWhileTheyRun)
{
    struct Case {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"including every table",
            [&] { runtime.clickButton(form->get<Button>("IncludeAddAllBtn")); }},
        {"taking every table back",
            [&] { runtime.clickButton(form->get<Button>("SourceAddAllBtn")); }},
        {"the links rebuild as the form closes",
            [&] { runtime.clickButton(form->get<Button>("VE_CloseButton")); }},
    };
    // The cases share one form and run in this order. The last one closes it, so a new case has to
    // go before that one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the list below holds the shapes of this action alone.
        driver.pointers.clear();
        c.work();
        // Exactly one change to the wait pointer and one back: a loop that set the pointer for
        // each row would fail here.
        EXPECT_EQ(driver.pointers, (std::vector<MouseShape> {MouseShape::Wait, MouseShape::Arrow}));
    }
}

TEST_F(CatalogueFormTest, HelpEntryPointsPassTheFormKeyAndTheirOwnNames)
{
    const std::string noHelp
        = "stop No Help Available|Sorry, but there is no help available for the object:";
    Field* workingDirectory = workingDirectoryField();
    ASSERT_TRUE(workingDirectory && workingDirectory->isCalculated());
    struct Case {
        Control* focus; // Shift+F1 with the focus here; null: push HelpButton
        std::string name;
    } cases[] = {
        // The lists answer under their own names, as spelled.
        {form->attach("AT_TableListbox"), "TableList"},
        {form->attach("AD_DescListBox"), "DescList"},
        {form->attach("AS_SourceListBox"), "SourceList"},
        // Any other control reaches the form's own stage, which upper-cases the name.
        {workingDirectory, host::toUpper(workingDirectory->name())},
        {nullptr, "HelpButton"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        driver.seen.clear();
        if (c.focus) {
            ASSERT_TRUE(runtime.focus(*c.focus));
            ASSERT_TRUE(runtime.pressKey(*parseKey("Shift+F1")));
        } else {
            ASSERT_TRUE(runtime.clickButton(form->get<Button>("HelpButton")));
        }
        // The catalogue form's copy shows the box for the missed row and again for the
        // missed general entry.
        const std::string box = noHelp + "VELTATBS.FSL." + c.name;
        EXPECT_EQ(driver.seen, (std::vector<std::string> {box, box}));
    }
    // F1 without Shift is no help key.
    driver.seen.clear();
    runtime.pressKey(*parseKey("F1"));
    EXPECT_TRUE(driver.seen.empty());
}

TEST_F(CatalogueFormTest, MenuCommandsOfAnotherFormsBarActOnThisForm)
{
    common::showFormMenuBar(runtime);
    // Copy takes its text from the focused control. The list stands on its first row, hence
    // ARTISTS.DB on the clipboard.
    ASSERT_TRUE(runtime.focus(form->get<Field>("AT_TableListbox")));
    // The menu constants are offsets, and the runtime expects them added to UserMenu.
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::EditCopy));
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"clipboard ARTISTS.DB"}));

    driver.seen.clear();
    ASSERT_TRUE(runtime.chooseMenu(UserMenu + common::FileClose));
    EXPECT_FALSE(form->isOpen());
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"close VELTATBS"}));
    // The close rebuilt the links.
    EXPECT_EQ(rowsOf(":WORK:VLTLINKS.DB"),
        (std::vector<std::vector<std::string>> {{"ARTISTS.DB", "GENRES.DB", "1"}}));
}

TEST_F(CatalogueFormTest, WorkingDirectoryFieldShowsTheWorkingDirectory)
{
    Field* field = workingDirectoryField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->caption(), "Working Directory:");
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->text(), session.workingDir());
}

TEST_F(CatalogueFormTest, AcceleratorNamesComeInDesignOrder)
{
    std::vector<std::string> paths;
    form->page()->enumObjectNames(paths);
    std::vector<std::string> accelerators;
    for (const auto& path : paths) {
        const std::string& name = form->attach(path)->name();
        // An accelerator name has an underscore as its third character: AT_TableListbox counts,
        // IncludeAddAllBtn does not. The length is tested first so that a shorter name is not read
        // past its end.
        if (name.size() >= 3 && name[2] == '_')
            accelerators.push_back(name);
    }
    // The order is part of the check: AT comes before AD, so a sorted list would fail.
    EXPECT_EQ(accelerators,
        (std::vector<std::string> {"AT_TableListbox", "AD_DescListBox", "AM_ModifyDescButton",
            "AL_LinkTablesButton", "AS_SourceListBox", "VE_CloseButton"}));
}

/// Says with every status line whether the wait pointer shows.
class PointerDriver : public TestDriver {
public:
    MouseShape shape = MouseShape::Arrow;
    // Only the latest shape is kept, and the call is not passed on to TestDriver.
    void setMouseShape(MouseShape newShape) override { shape = newShape; }
    void statusChanged(const std::string& text) override
    {
        // The mark is added before TestDriver records the line, so seen shows the text and the
        // pointer of the same moment together.
        TestDriver::statusChanged(text + (shape == MouseShape::Wait ? " (wait)" : ""));
    }
};

TEST(CatalogueFormRebuild, ShowsTheWaitPointerWhileItRuns)
{
    testing_support::TempWorkspace workspace;
    host::data::Session session {workspace.aliases()};
    PointerDriver driver;
    Runtime runtime {session, driver};
    std::filesystem::create_symlink(
        std::filesystem::path(VELTA_MODULE_DIR) / "VELTATBS.so", workspace.velta() / "VELTATBS.so");
    makeTable(session, ":WORK:VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}},
        {{"ARTISTS.DB", "Artists"}, {"GENRES.DB", "Genres"}});
    // ALBUMS.DB is not in the catalogue, so the rebuild has a link to delete and a status line to
    // show while it runs.
    makeTable(session, ":WORK:VLTLINKS.DB",
        {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, {{"ALBUMS.DB", "ARTISTS.DB"}},
        {"TblName1", "TblName2"});
    std::string error;
    auto form = runtime.openForm(":VELTA:VELTATBS", WinStyle::Default, error);
    ASSERT_TRUE(form) << error;
    driver.seen.clear();

    // Before the link form opens (missing here), the pointer is back.
    ASSERT_TRUE(runtime.clickButton(form->get<Button>("AL_LinkTablesButton")));
    // The deletion and the count of links gone through both come under the wait pointer. The third
    // line has no mark, so the pointer was back before the attempt to open the link form ended.
    EXPECT_EQ(driver.seen,
        (std::vector<std::string> {"status deleting:ALBUMS.DB+ARTISTS.DB (wait)", "status 1 (wait)",
            "status Previous form already closed"}));
    EXPECT_EQ(driver.shape, MouseShape::Arrow);

    driver.seen.clear();
    ASSERT_TRUE(runtime.clickButton(form->get<Button>("VE_CloseButton")));
    // Closing rebuilds once more. The link of ARTISTS.DB and GENRES.DB from the first rebuild is
    // kept, so there is a count but no deletion.
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"status 1 (wait)", "close VELTATBS"}));
    EXPECT_EQ(driver.shape, MouseShape::Arrow);
}

} // namespace
