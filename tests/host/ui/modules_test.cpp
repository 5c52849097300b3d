// Modules load by name from :VELTA:; anything missing or not one of ours is refused.
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/temp_workspace.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

// Both tests copy built modules into a temporary workspace and open them through a runtime, as
// forms or as libraries. The first covers names that lead to nothing, to a file that cannot be
// loaded or to a module of the wrong kind, and then opens a good one. The second puts loadable
// files in other directories and uses an environment variable, set by their constructor, to prove
// that a refusal came before loading.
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
        // The literal is split because a hex escape takes in all the hex digits that follow:
        // joined, the E of ELF would become part of the escape. The enclosing block closes the
        // stream, so the bytes are on disk before the runtime opens the file.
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
        // A fresh string for each case keeps an earlier message from satisfying the check that a
        // refusal gives a reason.
        std::string error;
        if (c.form)
            EXPECT_FALSE(runtime.openForm(c.path, host::ui::WinStyle::Hidden, error));
        else
            EXPECT_FALSE(runtime.openLibrary(c.path, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // A bare lower-case name finds UITESTA.so, and the form reports the name it was built with,
    // not the one asked for.
    auto form = runtime.openForm("uitesta", host::ui::WinStyle::Hidden, error);
    ASSERT_TRUE(form) << error;
    EXPECT_EQ(form->name(), "UITESTA");
    EXPECT_FALSE(form->isShown());
}

// The same marking object is copied under two module names outside :VELTA:, so a loader that
// searched those directories would find and load it.
TEST(Modules, AreLoadedOnlyFromTheModuleDirectory)
{
    testing_support::TempWorkspace workspace;
    const auto loud = std::filesystem::path(UITEST_APP_DIR) / "LOUDCTOR.so";
    std::filesystem::copy_file(loud, workspace.work() / "VELTATBS.so");
    std::filesystem::copy_file(loud, workspace.priv() / "SLOTLIB.so");
    std::filesystem::copy_file(
        std::filesystem::path(UITEST_APP_DIR) / "UITESTA.so", workspace.velta() / "UITESTA.so");
    host::data::Session session(workspace.aliases());
    TestDriver driver;
    host::ui::Runtime runtime(session, driver);
    // The variable belongs to the process and may be set already. Without clearing it, the check
    // below could fail though nothing was loaded here.
    unsetenv("VELTA_LOUD_CONSTRUCTOR_RAN");
    for (const char* path : {":WORK:VELTATBS", ":work:VELTATBS", ":PRIV:SLOTLIB", ":NONE:X"}) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_FALSE(runtime.openForm(path, host::ui::WinStyle::Hidden, error));
        EXPECT_FALSE(runtime.openLibrary(path, error));
        // The message repeats the path as it was given, so ":work:VELTATBS" keeps its lower case.
        EXPECT_EQ(error,
            "no module " + std::string(path) + ": modules are loaded only from :VELTA: ("
                + workspace.velta().string() + ")");
    }
    // A shared object's constructor runs during loading, before its exports can be looked up. An
    // unset variable therefore means the files were never loaded, not merely rejected afterwards.
    EXPECT_EQ(getenv("VELTA_LOUD_CONSTRUCTOR_RAN"), nullptr) << "a file outside :VELTA: was loaded";
    std::string error;
    // A lower-case alias works for the right directory, so the refusal of ":work:" above was not a
    // matter of case.
    EXPECT_TRUE(runtime.openForm(":velta:UITESTA", host::ui::WinStyle::Hidden, error)) << error;
}
