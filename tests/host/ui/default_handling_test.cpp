// The keys the host handles when no handler keeps them from it: what each does to the
// open forms, the focus, the fields, the clipboard and the rows of a frame's table.
#include "tests/host/ui/runtime_fixture.h"
#include "tests/support/tables.h"

#include <algorithm>
#include <functional>
#include <ostream>

using namespace host::ui;
using host::data::Value;

namespace {

/// What a key can change, as the user and the table file see it.
struct Outcome {
    std::string forms; // open, bottom to top
    std::string focus; // on the form the keys go to, while it is open
    std::string fieldView; // the fields that show their field view
    std::string clipboard;
    std::string shown; // the frame's rows, while its form is open
    std::string stored; // the table's rows, read by a cursor of its own
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << "forms [" << o.forms << "] focus [" << o.focus << "] field view [" << o.fieldView
         << "] clipboard [" << o.clipboard << "] shown [" << o.shown << "] stored [" << o.stored
         << "]";
}

std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const auto& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

struct Case {
    const char* key;
    const char* focus; // a field of the form, or a frame column on the frame's second row
    std::function<void(Outcome&)> change; // what the key changes from the outcome before it
};

/// Under the form KEYS, the form UNDER; on KEYS the fields First, Second (holding
/// "copy me") and Third, then a frame in edit mode on the rows one, two, three.
class DefaultKeys : public RuntimeFixture, public ::testing::WithParamInterface<Case> {
protected:
    static constexpr const char* rowsTable = ":WORK:ROWS.DB";
    std::shared_ptr<Form> form;

    void SetUp() override
    {
        testing_support::makeTable(
            session, rowsTable, {{"Name", "A12"}}, {{"one"}, {"two"}, {"three"}});
        define("UNDER", [](Form&) {});
        define("KEYS", [](Form& keys) {
            Page& page = *keys.page();
            page.addField("First", {0, 0, 1000, 300});
            page.addField("Second", {0, 400, 1000, 300});
            page.addField("Third", {0, 800, 1000, 300});
            page.addTableFrame("Rows", {0, 1200, 3000, 1000}, rowsTable)
                .addColumn("NameFld", "Name", 1000, "Name");
        });
        ASSERT_TRUE(open("UNDER"));
        form = open("KEYS");
        ASSERT_TRUE(form);
        ASSERT_TRUE(form->get<Field>("Second").setValue(Value("copy me")));
        ASSERT_TRUE(form->get<TableFrame>("Rows").edit());
    }

    Outcome outcome()
    {
        Outcome now;
        std::vector<std::string> names;
        for (const Form* open : runtime.forms())
            names.push_back(open->name());
        now.forms = joined(names);
        names.clear();
        for (const char* name : {"First", "Second", "Third", "NameFld"}) {
            if (form->get<Field>(name).isFieldView())
                names.push_back(name);
        }
        now.fieldView = joined(names);
        for (const auto& line : driver.seen) {
            if (line.rfind("clipboard ", 0) == 0)
                now.clipboard = line.substr(10);
        }
        if (form->isOpen()) {
            now.focus = form->active()->name();
            names.clear();
            for (const auto& row : form->get<TableFrame>("Rows").ownBinding()->rows(1, 10))
                names.push_back(row.at(0).isBlank() ? "_" : row.at(0).display());
            now.shown = joined(names);
        }
        now.stored = joined(testing_support::column(session, rowsTable));
        return now;
    }
};

TEST_P(DefaultKeys, DoWhatTheyStandFor)
{
    const Case& c = GetParam();
    if (c.focus == std::string("NameFld"))
        ASSERT_TRUE(runtime.moveToRow(form->get<TableFrame>("Rows"), 2));
    else
        ASSERT_TRUE(runtime.focus(form->get<Field>(c.focus)));
    ASSERT_EQ(form->active()->name(), c.focus);
    Outcome expected = outcome();
    c.change(expected);
    ASSERT_TRUE(runtime.pressKey(*parseKey(c.key)));
    EXPECT_EQ(outcome(), expected);
}

const Case cases[] = {
    {"Tab", "Second", [](Outcome& o) { o.focus = "Third"; }},
    {"Shift+Tab", "Second", [](Outcome& o) { o.focus = "First"; }},
    {"Shift+Tab", "First", [](Outcome& o) { o.focus = "NameFld"; }},
    {"Enter", "Second", [](Outcome& o) { o.focus = "Third"; }},
    {"Ctrl+F4", "Second",
        [](Outcome& o) {
            o.forms = "UNDER";
            o.focus = o.shown = "";
        }},
    {"Alt+F4", "Second", [](Outcome& o) { o.forms = o.focus = o.shown = ""; }},
    {"F2", "Second", [](Outcome& o) { o.fieldView = "Second"; }},
    {"Ctrl+Ins", "Second", [](Outcome& o) { o.clipboard = "copy me"; }},
    {"Ins", "NameFld", [](Outcome& o) { o.shown = "one _ two three"; }},
    {"Ctrl+Del", "NameFld", [](Outcome& o) { o.shown = o.stored = "one three"; }},
};

INSTANTIATE_TEST_SUITE_P(
    Keys, DefaultKeys, ::testing::ValuesIn(cases), [](const ::testing::TestParamInfo<Case>& param) {
        std::string name = std::string(param.param.key) + "_on_" + param.param.focus;
        std::replace(name.begin(), name.end(), '+', '_');
        return name;
    });

} // namespace
