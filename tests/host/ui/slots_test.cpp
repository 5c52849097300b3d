// SLOTLIB loaded by name: every opener shares one instance while any handle holds it.
#include "host/ui/library.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using host::data::Value;
using host::ui::Library;

// The steps run in order on one runtime: write through one handle, read and overwrite through a
// second, then close both and open again to see what lasts.
TEST(SlotLibrary, OneInstanceSharedByEveryOpener)
{
    testing_support::TempWorkspace workspace(VELTA_MODULE_DIR);
    host::data::Session session(workspace.aliases());
    TestDriver driver;
    host::ui::Runtime runtime(session, driver);

    Library maintenance(runtime);
    ASSERT_TRUE(maintenance.open(":VELTA:SLOTLIB"));
    const std::string table = "INVLINE12.DB";
    const std::string field(40, 'F');
    maintenance.call("SetVar1", {table});
    maintenance.call("SetVar2", {field});

    Library picker(runtime);
    // The bare lower-case name must reach the instance opened above with its alias, or the two
    // reads below would not find the stored values.
    ASSERT_TRUE(picker.open("slotlib"));
    EXPECT_EQ(picker.call("GetVar1")->text(), table);
    EXPECT_EQ(picker.call("GetVar2")->text(), field);

    picker.call("SetVar1", {""});
    EXPECT_TRUE(maintenance.call("GetVar1")->isBlank());
    EXPECT_EQ(maintenance.call("GetVar2")->text(), field);
    picker.call("SetVar2", {"Other"});
    EXPECT_TRUE(maintenance.call("GetVar1")->isBlank());
    // The first handle still holds the instance, so the value set through the closed one stays
    // readable.
    picker.close();
    EXPECT_EQ(maintenance.call("GetVar2")->text(), "Other");

    // An unknown method and a call without its argument both give an empty result, so a result
    // must be tested before it is dereferenced.
    EXPECT_FALSE(maintenance.call("NoSuchMethod"));
    EXPECT_FALSE(maintenance.call("SetVar1"));

    // This is the last open handle; were another still open, the next opener would read "Other"
    // instead of a blank.
    maintenance.close();
    Library fresh(runtime);
    ASSERT_TRUE(fresh.open(":VELTA:SLOTLIB"));
    EXPECT_TRUE(fresh.call("GetVar2")->isBlank());

    Library missing(runtime);
    EXPECT_FALSE(missing.open(":VELTA:NOSUCHLIB"));
    // A path that climbs with ".." is refused even though it ends in the name of a library that
    // exists.
    EXPECT_FALSE(missing.open(":VELTA:VELTA/../SLOTLIB"));
}
