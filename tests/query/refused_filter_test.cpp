// A filter the included-fields table refuses to store (a file another process locks): every
// button of the main form stops at the refusal's box, and none acts on the value stored
// before the one the cell shows; the filter stays as typed, on its row.
#include "host/data/sql/sql.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

namespace {

using namespace host::ui;
using testing_support::column;

class RefusedFilter : public ::testing::Test {
protected:
    testing_support::TempWorkspace workspace {VELTA_MODULE_DIR};
    host::data::Session session {workspace.aliases()};
    TestDriver driver;
    Runtime runtime {session, driver};
    std::shared_ptr<Form> form;

    void SetUp() override
    {
        testing_support::makeTable(
            session, ":WORK:VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}}, {{"T.DB", "T"}});
        testing_support::makeTable(
            session, ":WORK:T.DB", {{"A", "A10"}, {"B", "A10"}, {"C", "A10"}}, {{"a", "b", "c"}});
        std::string error;
        form = runtime.openForm(":VELTA:VELTA", WinStyle::Default, error);
        ASSERT_TRUE(form) << error;
        // A lock held elsewhere fails a write at once.
        session.setBusyTimeoutMs(20);
    }
    void push(const char* button) { runtime.clickButton(form->get<Button>(button)); }
};

TEST_F(RefusedFilter, KeepsEveryButtonFromActingOnTheStoredValue)
{
    const char* buttons[] = {"AQ_QueryButton", "IncludeAddBtn", "IncludeAddAllBtn", "SourceAddBtn",
        "SourceAddAllBtn", "ClearButton", "btnUp", "btnDown"};
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        push("ClearButton");
        push("IncludeAddBtn");
        push("IncludeAddBtn");
        TableFrame& included = form->get<TableFrame>("VELTASRC");
        Field& filter = form->get<Field>("AI_FldFilter");
        ASSERT_TRUE(runtime.moveToRow(included, 2));
        ASSERT_TRUE(runtime.typeText(filter, "typed"));
        const auto fields = column(session, ":PRIV:__VLTSRC.DB", "FldName");
        const auto source = form->get<Field>("AS_SourceListBox").list()->items();
        driver.seen.clear();

        // Another process holds the table's write lock: it can be read, not written.
        std::string error;
        auto other = testing_support::openSqlite(
            workspace.priv() / "__VLTSRC.DB", host::data::sql::OpenMode::ReadWrite, error);
        ASSERT_TRUE(other && other->exec("BEGIN IMMEDIATE").ok()) << error;
        push(button);
        ASSERT_TRUE(other->exec("ROLLBACK").ok());

        EXPECT_EQ(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].rfind("stop Record Not Posted|", 0), 0u) << driver.seen[0];
        EXPECT_EQ(column(session, ":PRIV:__VLTSRC.DB", "FldName"), fields);
        EXPECT_EQ(
            column(session, ":PRIV:__VLTSRC.DB", "FldFilter"), (testing_support::Names {"", ""}));
        EXPECT_EQ(form->get<Field>("AS_SourceListBox").list()->items(), source);
        EXPECT_EQ(included.currentRow(), 2);
        EXPECT_EQ(filter.text(), "typed");
        // The table takes the filter again: the button does its work with it.
        runtime.pressKey(*host::ui::parseKey("Escape"));
    }
}

} // namespace
