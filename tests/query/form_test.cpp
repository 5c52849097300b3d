// The VELTA module loaded by name: its design, and the working tables its opening makes.
#include "host/data/table.h"
#include "host/ui/runtime.h"
#include "tests/host/ui/test_driver.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using host::ui::Control;
using host::ui::Rect;

// Opens the VELTA form once per test against a temporary copy of the module directory, then reads
// the live form and the tables on disk. Two tests walk the form's objects for their places, texts
// and order. The last looks only at the tables that the opening left behind. The members depend on
// one another in order: the session needs the workspace's aliases, and the runtime needs the
// session and the driver.
class VeltaModule : public ::testing::Test {
protected:
    testing_support::TempWorkspace workspace {VELTA_MODULE_DIR};
    host::data::Session session {workspace.aliases()};
    TestDriver driver;
    host::ui::Runtime runtime {session, driver};
    // Declared last, so this reference is dropped before the runtime, driver, session and
    // workspace are destroyed.
    std::shared_ptr<host::ui::Form> form;

    void SetUp() override
    {
        std::string error;
        form = runtime.openForm(":VELTA:VELTA", host::ui::WinStyle::Default, error);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use `form`
        // without checking it.
        ASSERT_TRUE(form) << error;
    }
};

TEST_F(VeltaModule, ControlsStandWhereTheDesignPutsThem)
{
    EXPECT_EQ(form->title(), "Velta Querying");
    EXPECT_EQ(form->position(), (Rect {100, 100, 11340, 5760}));
    EXPECT_EQ(form->page()->rect(), (Rect {0, 0, 11340, 5760}));

    // Rectangles are left, top, width and height within the container. The Close button, for
    // instance, stands at 0, 0 in a box whose top is 5088, which puts it level with the Query
    // button.
    struct Expected {
        const char* name;
        const char* className;
        const char* container; // "" for the page
        Rect rect;
        const char* text;
    } controls[] = {
        {"IncludedBox", "Box", "", {4314, 1722, 6813, 3168}, ""},
        {"VELTASRC", "TableFrame", "IncludedBox", {66, 78, 6543, 2430}, ""},
        {"ClearButton", "Button", "IncludedBox", {576, 2553, 525, 525}, ""},
        {"btnUp", "Button", "IncludedBox", {2268, 2607, 429, 429}, ""},
        {"btnDown", "Button", "IncludedBox", {2919, 2607, 429, 429}, ""},
        {"SourceBox", "Box", "", {102, 1722, 2715, 3168}, ""},
        {"AS_SourceListBox", "Field", "SourceBox", {204, 228, 2304, 2694}, ""},
        {"IncludeAddAllBtn", "Button", "", {138, 168, 714, 594}, ""},
        {"IncludeAddBtn", "Button", "", {138, 878, 714, 594}, ""},
        {"SourceAddBtn", "Button", "", {138, 1708, 714, 594}, ""},
        {"SourceAddAllBtn", "Button", "", {138, 2388, 714, 594}, ""},
        {"AQ_QueryButton", "Button", "", {533, 5088, 1545, 438}, "Query"},
        {"AT_TableDescription", "Field", "", {1305, 105, 3135, 270}, ""},
        {"SourceTableNameFld", "Field", "", {1305, 390, 4260, 315}, ""},
        {"AM_TableMaintenanceButton", "Button", "", {5457, 93, 1290, 603}, "Table Maintenance"},
        {"HelpButton", "Button", "", {10245, 285, 900, 900}, "Shift+F1"},
        {"VE_CloseButton", "Button", "", {0, 0, 1545, 438}, "Close"},
    };
    // The trace puts the control's name in each failure message, since all the rows share the same
    // expectations.
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        Control* control = form->attach(c.name);
        ASSERT_TRUE(control);
        EXPECT_EQ(control->className(), c.className);
        // An empty container name means no check here, so such a row says nothing about which
        // object holds the control.
        if (*c.container) {
            EXPECT_EQ(control->containerName(), c.container);
        }
        EXPECT_EQ(control->rect(), c.rect);
        // Texts are compared for buttons alone. An empty text on a button row is a real
        // expectation, while on a box, frame or field row it is not looked at.
        if (control->objectClass() == host::ui::ObjectClass::Button) {
            EXPECT_EQ(control->text(), c.text);
        }
    }
    // The middle column, the framed box and its outer box, and the Close button's box.
    const std::pair<const char*, Rect> containers[] = {
        {"IncludeAddBtn", {3075, 1722, 990, 3168}},
        {"AT_TableDescription", {285, 165, 6930, 780}},
        {"VE_CloseButton", {9026, 5088, 1545, 438}},
    };
    // These containers are reached through a control inside them, so no name for the container
    // itself is needed.
    for (const auto& [name, rect] : containers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(form->attach(name)->container()->rect(), rect);
    }
    EXPECT_EQ(form->attach("AT_TableDescription")->container()->container()->rect(),
        (Rect {135, 225, 7455, 1095}));
    EXPECT_TRUE(form->attach("AT_TableDescription")->container()->isFramed());

    auto& frame = form->get<host::ui::TableFrame>("VELTASRC");
    std::vector<std::string> columns;
    // Each column becomes one string of name, bound field, header and width, so that a single
    // comparison covers them all. The third shows why name and field are both listed: AI_FldFilter
    // is bound to FldFilter.
    for (auto* column : frame.columns())
        columns.push_back(column->name() + ":" + column->column() + ":" + column->header() + ":"
            + std::to_string(column->rect().width));
    EXPECT_EQ(columns,
        (std::vector<std::string> {"TblName:TblName:Table:1395", "FldName:FldName:Field:2386",
            "AI_FldFilter:FldFilter:Filter:2162"}));
    EXPECT_EQ(frame.rowsInView(), 8);
    EXPECT_EQ(frame.rowHeight(), 240);
    EXPECT_EQ(form->get<host::ui::Field>("AS_SourceListBox").list()->name(), "AS_SourceList");
    EXPECT_EQ(form->get<host::ui::Field>("AT_TableDescription").list()->name(), "TblDescList");

    std::vector<std::string> labels;
    std::vector<std::string> names;
    form->page()->enumObjectNames(names);
    // The labels are found by object class rather than by name, and their order is the order of
    // enumeration.
    for (const auto& path : names) {
        Control* control = form->attach(path);
        if (control->objectClass() == host::ui::ObjectClass::Text)
            labels.push_back(control->text());
    }
    EXPECT_EQ(labels,
        (std::vector<std::string> {"User-Configurable Querying Routine",
            "Included Fields:", "Source Fields:", "Table:", "File Name:", "Rev. 5.0  08/25/95"}));
}

TEST_F(VeltaModule, AcceleratorNamesComeInTheirEnumerationOrder)
{
    std::vector<std::string> names;
    form->page()->enumObjectNames(names);
    std::vector<std::string> accelerators;
    for (const auto& path : names) {
        const std::string& name = form->attach(path)->name();
        // The size test comes first so that index 2 exists. AS_SourceListBox passes, while
        // VELTASRC has a letter there and is left out.
        if (name.size() >= 3 && name[2] == '_')
            accelerators.push_back(name);
    }
    // The list AS_SourceList comes directly after the box that holds it. The comparison is by
    // order, so moving an object in the enumeration fails it.
    EXPECT_EQ(accelerators,
        (std::vector<std::string> {"AI_FldFilter", "AS_SourceListBox", "AS_SourceList",
            "AQ_QueryButton", "AT_TableDescription", "AM_TableMaintenanceButton",
            "VE_CloseButton"}));
}

// Nothing in the body makes a table; SetUp's opening of the form has already done so.
TEST_F(VeltaModule, OpeningMakesTheWorkingTablesWithTheirKeys)
{
    struct Expected {
        const char* path;
        std::vector<std::string> fields;
        std::vector<std::string> key;
    } tables[] = {
        {":WORK:VLTTBLS.DB", {"TblName A12", "TblDesc A20"}, {}},
        {":PRIV:__VLTSRC.DB", {"TblName A12", "FldName A40", "FldFilter A40"}, {}},
        {":WORK:VLTLINKS.DB", {"TblName1 A12", "TblName2 A12", "Seq +"}, {"TblName1", "TblName2"}},
        {":WORK:VLTJOINS.DB", {"Seq I", "FldLink1 A40", "FldLink2 A40"},
            {"Seq", "FldLink1", "FldLink2"}},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.path);
        host::data::Table table(session);
        // Attaching does not show that a table exists, since a handle is also attached before a
        // create; isTable settles that.
        ASSERT_TRUE(table.attach(t.path));
        ASSERT_TRUE(table.isTable());
        std::vector<std::string> fields;
        // Name and type are joined as in "TblName A12", so a changed width fails as surely as a
        // changed name, and so does a changed field order.
        for (const auto& field : table.schema().fields)
            fields.push_back(field.name + " " + field.typeSpec());
        EXPECT_EQ(fields, t.fields);
        EXPECT_EQ(table.schema().key, t.key);
    }
}

} // namespace
