// Modules load by name from :VELTA:; anything missing or not one of ours is refused.
#include "host/ui/runtime.h"
#include "test_driver.h"
#include "tests/support/temp_workspace.h"

#include <fstream>
#include <gtest/gtest.h>

TEST(Modules, MissingOrForeignModulesAreRefused)
{
    testing_support::TempWorkspace workspace;
    for (const char* module : {"UITESTA.so", "UITESTB.so", "SLOTLIB.so", "NOTOURS.so"})
        std::filesystem::copy_file(
            std::filesystem::path(UITEST_APP_DIR) / module, workspace.velta() / module);
    host::data::Session session(workspace.aliases());
    TestDriver driver;
    host::ui::Runtime runtime(session, driver);
    {
        std::ofstream garbage(workspace.velta() / "GARBAGE.so", std::ios::binary);
        garbage << "\x7f"
                   "ELF but not really a shared object";
    }
    struct Case {
        const char* path;
        bool form;
    } cases[] = {
        {":VELTA:NOSUCH", true},
        {":VELTA:NOTOURS", true},
        {":VELTA:GARBAGE", true},
        {":VELTA:SLOTLIB", true}, // a library is no form
        {":VELTA:UITESTA", false}, // and a form no library
        {":VELTA:../velta/UITESTA", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        if (c.form)
            EXPECT_FALSE(runtime.openForm(c.path, host::ui::WinStyle::Hidden, error));
        else
            EXPECT_FALSE(runtime.openLibrary(c.path, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    auto form = runtime.openForm("uitesta", host::ui::WinStyle::Hidden, error);
    ASSERT_TRUE(form) << error;
    EXPECT_EQ(form->name(), "UITESTA");
    EXPECT_FALSE(form->isShown());
}
