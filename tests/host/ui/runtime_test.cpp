// The form runtime's rules: event order at open, key routing, default handling, modal
// waits, closing, lists bound to a column and frames that follow a master.
#include "host/data/cursor/tcursor.h"
#include "tests/host/ui/runtime_fixture.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"

#include <gtest/gtest.h>

using namespace host::ui;
using host::data::Value;
using testing_support::makeTable;

namespace {

// The tests define small forms by name, open them through the fixture's runtime and then act as
// the user would, with keys, clicks, typing and row moves. Results are read from three places: the
// event log kept here, the boxes and window events the driver has seen, and the tables as another
// cursor reads them. Tests of modal waits queue steps in the driver beforehand, because the click
// that starts a wait does not return until the wait is over. Several tests share one master and
// detail pair, whose starting rows their expected values depend on.
class RuntimeTest : public RuntimeFixture {
protected:
    std::vector<std::string> log;

    /// A handler that logs the event as "[pre:]WHO:TARGET".
    Handler logger(const std::string& who)
    {
        // The handler holds a pointer to the fixture and a copy of the label, so it may outlive
        // the call that made it but not the test.
        return [this, who](Event& e) {
            log.push_back(
                std::string(e.isPreFilter() ? "pre:" : "") + who + ":" + e.getTarget()->name());
        };
    }
    /// A links frame (a:1, b:2) and a joins frame following it on Seq (1x, 2y, 2z).
    void defineLinksAndJoins()
    {
        makeTable(session, ":WORK:LINKS.DB", {{"Name", "A12"}, {"Seq", "I"}}, {{"a", 1}, {"b", 2}},
            {"Name"});
        // Seq and Fld together form the key, so 2y and 2z may stand side by side, but changing z
        // to y in the second is a key violation.
        makeTable(session, ":WORK:JOINS.DB", {{"Seq", "I"}, {"Fld", "A12"}},
            {{1, "x"}, {2, "y"}, {2, "z"}}, {"Seq", "Fld"});
        define("A", [](Form& form) {
            TableFrame& links
                = form.page()->addTableFrame("Links", {0, 0, 3000, 1000}, ":WORK:LINKS.DB");
            links.addColumn("LinkName", "Name", 1000, "Name");
            TableFrame& joins
                = form.page()->addTableFrame("Joins", {0, 2000, 3000, 1000}, ":WORK:JOINS.DB");
            joins.addColumn("JoinFld", "Fld", 1000, "Field");
            // The joins frame shows only rows whose Seq equals that of the current links row: one
            // row for a, two for b.
            joins.follow(links, "Seq");
        });
    }
    // Reads through a cursor of its own, so it sees what is stored and not what a frame still
    // holds as an unposted edit. A table that cannot be opened gives no rows.
    std::vector<std::string> joinRows()
    {
        host::data::TCursor check(session);
        std::vector<std::string> rows;
        if (!check.open(":WORK:JOINS.DB"))
            return rows;
        // The count guards the first pass, since an empty table has no record to read. After that,
        // nextRecord ends the loop when it cannot move on.
        for (bool more = check.nRecords() > 0; more; more = check.nextRecord())
            rows.push_back(check.value("Seq").display() + check.value("Fld").display());
        return rows;
    }
};

// The form's handler logs its own Open without the prefix and then runs as a prefilter before the
// other objects' handlers. Inner comes before Last because a container's children open right after
// it, ahead of its next sibling.
TEST_F(RuntimeTest, OpenRunsFormPageThenControlsContainersFirst)
{
    define("A", [this](Form& form) {
        form.on(EventKind::Open, logger("form"));
        form.page()->on(EventKind::Open, logger("page"));
        Box& box = form.page()->addBox("Outer", {0, 0, 1000, 1000});
        box.on(EventKind::Open, logger("box"));
        box.addField("Inner", {10, 10, 100, 100}).on(EventKind::Open, logger("inner"));
        form.page()
            ->addButton("Last", {0, 2000, 100, 100}, "Go")
            .on(EventKind::Open, logger("last"));
    });
    ASSERT_TRUE(open("A"));
    EXPECT_EQ(log,
        (std::vector<std::string> {"form:A", "pre:form:Page", "page:Page", "pre:form:Outer",
            "box:Outer", "pre:form:Inner", "inner:Inner", "pre:form:Last", "last:Last"}));
}

// A key reaches the form as a prefilter, then the focused control's own handler. If a plain field
// has no handler the form gets the key a second time; a list without one ends the route, as
// "Silent" shows.
TEST_F(RuntimeTest, KeysGoToTheFormThenTheControlThenTheFormUnlessAList)
{
    define("A", [this](Form& form) {
        form.on(EventKind::KeyPhysical, logger("form"));
        form.page()->addField("Plain", {0, 0, 100, 100});
        form.page()->addField("Own", {0, 200, 100, 100}).on(EventKind::KeyPhysical, logger("own"));
        // Focusing a list field puts the focus on the list inside it, so the logged target is
        // TheList and not ListBox.
        Field& listField = form.page()->addListField("ListBox", {0, 400, 100, 100}, "TheList");
        listField.list()->on(EventKind::KeyPhysical, logger("list"));
        form.page()->addListField("Silent", {0, 600, 100, 100}, "SilentList");
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    struct Case {
        const char* focus;
        std::vector<std::string> expected;
    } cases[] = {
        {"Plain", {"pre:form:Plain", "form:Plain"}},
        {"Own", {"pre:form:Own", "own:Own"}},
        {"ListBox", {"pre:form:TheList", "list:TheList"}},
        {"Silent", {"pre:form:SilentList"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.focus);
        ASSERT_TRUE(runtime.focus(*form->attach(c.focus)));
        // Clearing comes after the focus change and right before the key, so the log holds this
        // key's events alone.
        log.clear();
        runtime.pressKey(*parseKey("Shift+F1"));
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(RuntimeTest, DisableDefaultInThePrefilterKeepsTheKeyFromTheField)
{
    // The handler holds this flag by reference, so one open form can be switched from blocking to
    // passing between two keys. The first x is lost; the next x and Y arrive as "xY".
    bool block = true;
    define("A", [&block](Form& form) {
        form.onKey([&block](KeyEvent& e) {
            if (e.isPreFilter() && block)
                e.disableDefault();
        });
        form.page()->addField("Name", {0, 0, 100, 100});
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    auto& field = form->get<Field>("Name");
    runtime.pressKey(*parseKey("x"));
    EXPECT_EQ(field.text(), "");
    block = false;
    runtime.pressKey(*parseKey("x"));
    runtime.pressKey(*parseKey("Y"));
    EXPECT_EQ(field.text(), "xY");
}

TEST_F(RuntimeTest, NestedWaitsThreeDeepEndEachWay)
{
    // A waits on B, B waits on C. C returns; B closes C (succeeds), then B is closed
    // with True; A's close of B then fails because B closed itself.
    std::vector<std::string> results;
    auto name = [](WaitResult r) {
        return r == WaitResult::Returned  ? "returned"
            : r == WaitResult::ClosedTrue ? "true"
                                          : "closed";
    };
    // Makes a design whose button opens the child, waits on it and then tries to close it. self
    // and child are captured by copy because they are parameters that are gone when the button is
    // clicked; results and name are locals of the test and outlive the forms' use of them.
    auto opener = [&](const std::string& self, const std::string& child) {
        return [&, self, child](Form& form) {
            form.page()
                ->addButton("Go", {0, 0, 100, 100}, "Go")
                .on(EventKind::PushButton, [&, self, child](Event&) {
                    FormRef sub(form.runtime());
                    // A failed assertion here leaves only the button's handler, not the test, so
                    // the results would then come up short.
                    ASSERT_TRUE(sub.open(child, WinStyle::Hidden));
                    sub.bringToTop();
                    results.push_back(self + " waited: " + name(sub.wait()));
                    results.push_back(self + " closed it: " + (sub.close() ? "yes" : "no"));
                });
        };
    };
    define("A", opener("A", "B"));
    define("B", opener("B", "C"));
    define("C", [](Form&) {});
    auto a = open("A");
    ASSERT_TRUE(a);
    // The steps run in order as the waits need input. The first clicks Go in B while A waits, the
    // second returns from C while B waits, and the third closes B with True once A's wait is the
    // one left.
    driver.steps.push_back([&] { runtime.clickButton(runtime.activeForm()->get<Button>("Go")); });
    driver.steps.push_back([&] { runtime.activeForm()->formReturn(); });
    driver.steps.push_back([&] { runtime.activeForm()->close(true); });
    runtime.clickButton(a->get<Button>("Go"));
    // B's lines come first although A started waiting first, because the inner wait has to end
    // before the outer one can.
    EXPECT_EQ(results,
        (std::vector<std::string> {
            "B waited: returned", "B closed it: yes", "A waited: true", "A closed it: no"}));
    EXPECT_EQ(runtime.activeForm(), a.get());

    // The window's close box ends a wait with no value.
    results.clear();
    // Defining B again replaces its design for the next open, so this B has no button and opens no
    // third form.
    define("B", [](Form&) {});
    driver.steps.push_back([&] { runtime.closeBox(*runtime.activeForm()); });
    runtime.clickButton(a->get<Button>("Go"));
    EXPECT_EQ(results, (std::vector<std::string> {"A waited: closed", "A closed it: no"}));
}

// The second close reports failure and leaves no second "close A" with the driver.
TEST_F(RuntimeTest, ClosingAClosedFormFails)
{
    define("A", [](Form&) {});
    auto form = open("A");
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->close());
    EXPECT_EQ(driver.seen, (std::vector<std::string> {"open A", "close A"}));
}

// The rows are neither sorted nor filtered: "Second" stays ahead of "First", and the blank
// description still takes up an item.
TEST_F(RuntimeTest, ListBoundToAColumnFillsInTableOrder)
{
    makeTable(session, ":WORK:TBLS.DB", {{"Name", "A12"}, {"Desc", "A20"}},
        {{"B.DB", "Second"}, {"A.DB", "First"}, {"C.DB", ""}});
    define("A", [](Form& form) {
        form.page()->addDropDownField("Pick", {0, 0, 100, 100}, "PickList");
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    List& list = form->get<List>("PickList");
    // The source is written in lower case and without the .DB ending, yet finds TBLS.DB. A column
    // that does not exist makes the call fail and empties the list instead of leaving the old
    // items.
    EXPECT_TRUE(list.setDataSource("[:work:tbls.Desc]"));
    EXPECT_EQ(list.items(), (std::vector<std::string> {"Second", "First", ""}));
    EXPECT_FALSE(list.setDataSource("[:work:tbls.Nothing]"));
    EXPECT_EQ(list.count(), 0);

    list.setCount(0);
    // Selecting position i succeeds when it is one past the last item, and the value set there
    // makes the list grow from 0 to 3.
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(list.setSelection(i));
        ASSERT_TRUE(list.setValue("item" + std::to_string(i)));
    }
    // Raising the count adds an empty fourth item and leaves the selection on 3.
    list.setCount(4);
    EXPECT_EQ(list.items(), (std::vector<std::string> {"item1", "item2", "item3", ""}));
    EXPECT_EQ(list.selection(), 3);
}

// No call tells the detail frame to refresh. Its row count follows the master's move from 1 to 2,
// and then the record posted by a separate cursor from 2 to 3.
TEST_F(RuntimeTest, DetailFrameFollowsItsMasterAndSeesOtherCursorsChanges)
{
    defineLinksAndJoins();
    auto form = open("A");
    ASSERT_TRUE(form);
    auto& links = form->get<TableFrame>("Links");
    auto& joins = form->get<TableFrame>("Joins");
    EXPECT_EQ(joins.rowCount(), 1);
    EXPECT_EQ(form->get<Field>("JoinFld").text(), "x");
    ASSERT_TRUE(runtime.moveToRow(links, 2));
    EXPECT_EQ(joins.rowCount(), 2);
    EXPECT_EQ(form->get<Field>("JoinFld").text(), "y");

    host::data::TCursor other(session);
    ASSERT_TRUE(other.open(":WORK:JOINS.DB"));
    ASSERT_TRUE(other.edit());
    ASSERT_TRUE(other.insertRecord());
    ASSERT_TRUE(other.setValue("Seq", 2));
    ASSERT_TRUE(other.setValue("Fld", "a"));
    // The values are set on a record still being entered, and posting stores it with Seq 2, which
    // puts it within the master's current row.
    ASSERT_TRUE(other.postRecord());
    EXPECT_EQ(joins.rowCount(), 3);
}

// Checks that an edit lands in the row the master has just moved to. If the detail were still on
// Seq 1, the w would replace x and the stored rows would begin with "1w".
TEST_F(RuntimeTest, DetailFrameWritesAndMovesWithinTheMastersCurrentRow)
{
    defineLinksAndJoins();
    auto form = open("A");
    ASSERT_TRUE(form);
    auto& links = form->get<TableFrame>("Links");
    auto& joins = form->get<TableFrame>("Joins");
    ASSERT_TRUE(joins.edit());
    // Nothing looks at the detail between the master's move and the typing.
    ASSERT_TRUE(runtime.moveToRow(links, 2));
    ASSERT_TRUE(runtime.typeText(form->get<Field>("JoinFld"), "w"));
    ASSERT_TRUE(runtime.moveToRow(links, 1));
    // The master's move stores the detail's edit at once.
    EXPECT_EQ(joinRows(), (std::vector<std::string> {"1x", "2w", "2z"}));
    ASSERT_TRUE(runtime.moveToRow(links, 2));
    // Down acts on the focused control, so the focus must be in the detail. It goes from 2w to 2z
    // and stays within the rows of Seq 2.
    ASSERT_TRUE(form->get<Field>("JoinFld").moveTo());
    runtime.pressKey(*parseKey("Down"));
    EXPECT_EQ(form->get<Field>("JoinFld").text(), "z");
    EXPECT_TRUE(joins.endEdit());
    // The rows are the same as before, so neither moving down nor ending the edit wrote anything
    // more.
    EXPECT_EQ(joinRows(), (std::vector<std::string> {"1x", "2w", "2z"}));
}

// Tries several ways of leaving a row whose change cannot be stored. In all of them one box
// appears, both frames stay on row 2, and the field keeps the text and the focus.
TEST_F(RuntimeTest, ARefusedPostShowsWhyAndKeepsTheRowWithItsChange)
{
    defineLinksAndJoins();
    const std::string keyViolation
        = "stop Key Violation|Key already exists. Correct the record, or press Escape to "
          "cancel the change.";
    // The typed value replaces the z of 2z, so "y" repeats the key of 2y. The last text has 13
    // characters for a field of 12; typing would stop at 12 and be accepted, so that case sets the
    // value directly.
    struct Case {
        const char* name;
        const char* typed; // into the join row 2z of the master row b
        std::function<void(Form&)> leave;
        std::string box;
        bool setByHandler = false; // typing stops at the field's width; a handler's value does not
    } cases[] = {
        {"a key that repeats, the row left for the one above", "y",
            [&](Form&) { runtime.pressKey(*parseKey("Up")); }, keyViolation},
        {"a key that repeats, the master moved to another row", "y",
            [&](Form& form) { runtime.moveToRow(form.get<TableFrame>("Links"), 1); }, keyViolation},
        {"a key that repeats, the record posted by its action", "y",
            [&](Form& form) { form.get<Field>("JoinFld").action(ActionId::DataPostRecord); },
            keyViolation},
        {"a text too long for its field", "abcdefghijklm",
            [&](Form&) { runtime.pressKey(*parseKey("Up")); },
            "stop Record Not Posted|The text is too long for field \"Fld\". Correct the record, "
            "or press Escape to cancel the change.",
            true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver outlives the forms, so its record is cleared before the open and should then
        // hold "open A" and one box.
        driver.seen.clear();
        auto form = open("A");
        ASSERT_TRUE(form);
        auto& links = form->get<TableFrame>("Links");
        auto& joins = form->get<TableFrame>("Joins");
        auto& field = form->get<Field>("JoinFld");
        ASSERT_TRUE(joins.edit());
        ASSERT_TRUE(runtime.moveToRow(links, 2));
        ASSERT_TRUE(runtime.moveToRow(joins, 2));
        if (c.setByHandler) {
            // Setting a value does not go through typing, so the focus is given explicitly. The
            // key in leave and the later check of the active control depend on it.
            ASSERT_TRUE(runtime.focus(field));
            ASSERT_TRUE(field.setValue(Value(c.typed)));
        } else {
            ASSERT_TRUE(runtime.typeText(field, c.typed));
        }
        c.leave(*form);
        EXPECT_EQ(driver.seen, (std::vector<std::string> {"open A", c.box}));
        EXPECT_EQ(links.currentRow(), 2);
        EXPECT_EQ(joins.currentRow(), 2);
        EXPECT_EQ(field.text(), c.typed);
        EXPECT_EQ(form->active(), &field);
        // Escape drops the change; then the row can be left.
        runtime.pressKey(*parseKey("Escape"));
        EXPECT_EQ(field.text(), "z");
        EXPECT_TRUE(runtime.moveToRow(links, 1));
        EXPECT_EQ(links.currentRow(), 1);
        // The tables are made once for all the cases, so a refused change that reached the table
        // would also spoil the next case.
        EXPECT_EQ(joinRows(), (std::vector<std::string> {"1x", "2y", "2z"}));
        form->close();
    }
}

// A refused post does not stop the form from closing: close succeeds, the box comes before the
// window goes, and the table still holds 2z.
TEST_F(RuntimeTest, ClosingAFormWithARefusedChangeSaysSoBeforeTheChangeIsLost)
{
    defineLinksAndJoins();
    auto form = open("A");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->get<TableFrame>("Joins").edit());
    ASSERT_TRUE(runtime.moveToRow(form->get<TableFrame>("Links"), 2));
    ASSERT_TRUE(runtime.moveToRow(form->get<TableFrame>("Joins"), 2));
    ASSERT_TRUE(runtime.typeText(form->get<Field>("JoinFld"), "y"));
    EXPECT_TRUE(form->close());
    EXPECT_EQ(driver.seen,
        (std::vector<std::string> {"open A",
            "stop Key Violation|Key already exists. Correct the record, or press Escape to "
            "cancel the change.",
            "close A"}));
    EXPECT_EQ(joinRows(), (std::vector<std::string> {"1x", "2y", "2z"}));
}

// Ins on row 2 puts the new record there and pushes "two" down to row 3. The frame stays on row 2,
// so what is typed goes into the new record.
TEST_F(RuntimeTest, AFrameShowsANewRecordInThePlaceItWasInsertedAt)
{
    makeTable(session, ":WORK:ROWS.DB", {{"Name", "A12"}}, {{"one"}, {"two"}, {"three"}});
    define("A", [](Form& form) {
        form.page()
            ->addTableFrame("Frame", {0, 0, 3000, 1000}, ":WORK:ROWS.DB")
            .addColumn("NameFld", "Name", 1000, "Name");
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    auto& frame = form->get<TableFrame>("Frame");
    ASSERT_TRUE(frame.edit());
    ASSERT_TRUE(runtime.moveToRow(frame, 2));
    runtime.pressKey(*parseKey("Ins"));
    ASSERT_TRUE(runtime.typeText(form->get<Field>("NameFld"), "new"));
    std::vector<std::string> shown;
    // Asks for up to ten rows from the first, more than the four expected, so an extra row would
    // show too.
    for (const auto& row : frame.ownBinding()->rows(1, 10))
        shown.push_back(row.at(0).display());
    EXPECT_EQ(shown, (std::vector<std::string> {"one", "new", "two", "three"}));
    EXPECT_EQ(frame.currentRow(), 2);
}

// With no row to type into, typing first raises the insert action, which the page's handler can
// stop. A stopped insert makes typeText return false and leaves the field empty; once allowed, the
// text goes into a new record that endEdit stores.
TEST_F(RuntimeTest, TypingIntoAFrameWithoutRowsInsertsThroughTheInsertAction)
{
    makeTable(session, ":WORK:ROWS.DB", {{"Name", "A12"}}, {});
    bool refuse = true;
    define("A", [&refuse](Form& form) {
        TableFrame& frame
            = form.page()->addTableFrame("Frame", {0, 0, 3000, 1000}, ":WORK:ROWS.DB");
        frame.addColumn("NameFld", "Name", 1000, "Name");
        form.page()->onAction([&refuse](ActionEvent& event) {
            if (refuse && event.id() == ActionId::DataInsertRecord)
                event.disableDefault();
        });
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    auto& frame = form->get<TableFrame>("Frame");
    ASSERT_TRUE(frame.edit());
    auto& name = form->get<Field>("NameFld");
    EXPECT_FALSE(runtime.typeText(name, "refused"));
    EXPECT_EQ(name.text(), "");
    refuse = false;
    EXPECT_TRUE(runtime.typeText(name, "taken"));
    EXPECT_TRUE(frame.endEdit());
    EXPECT_EQ(frame.rowCount(), 1);
    EXPECT_EQ(name.text(), "taken");
}

// NOLINKS.DB is never made, yet the form opens. JOINS has two rows, so a count of 0 shows that a
// detail without a working master is empty and does not fall back to the whole table. Row 0 means
// there is no current row.
TEST_F(RuntimeTest, DetailFrameOfAMasterThatDidNotOpenShowsNoRows)
{
    makeTable(session, ":WORK:JOINS.DB", {{"Seq", "I"}, {"Fld", "A12"}}, {{1, "x"}, {2, "y"}},
        {"Seq", "Fld"});
    define("A", [](Form& form) {
        TableFrame& links
            = form.page()->addTableFrame("Links", {0, 0, 3000, 1000}, ":WORK:NOLINKS.DB");
        links.addColumn("LinkSeq", "Seq", 1000, "Seq");
        TableFrame& joins
            = form.page()->addTableFrame("Joins", {0, 2000, 3000, 1000}, ":WORK:JOINS.DB");
        joins.addColumn("JoinFld", "Fld", 1000, "Field");
        joins.follow(links, "Seq");
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    auto& joins = form->get<TableFrame>("Joins");
    EXPECT_EQ(joins.rowCount(), 0);
    EXPECT_EQ(joins.currentRow(), 0);
    EXPECT_EQ(form->get<Field>("JoinFld").text(), "");
}

} // namespace

// A box the system shows for a table it could not open says only what the system knows;
// when the table engine met a failure of the storage on the way (another process holds
// the table), the host's status line says which, and only for the input that met it.
TEST_F(RuntimeTest, AStopBoxAfterAFailureOfTheStorageIsExplainedOnTheStatusLine)
{
    makeTable(session, ":WORK:T.DB", {{"Name", "A12"}}, {{"a"}});
    std::string error;
    // A separate connection to the same file plays the other process. Its exclusive transaction
    // keeps the table locked until the rollback at the end.
    auto holder = testing_support::openSqlite(
        workspace.work() / "T.DB", host::data::sql::OpenMode::ReadWrite, error);
    ASSERT_TRUE(holder && holder->exec("BEGIN EXCLUSIVE").ok()) << error;
    // Limits the wait for the lock to 50 milliseconds, so the open fails quickly.
    session.setBusyTimeoutMs(50);
    define("A", [this](Form& form) {
        form.page()
            ->addButton("Open", {0, 0, 100, 100}, "Open")
            .on(EventKind::PushButton, [this](Event&) {
                host::data::TCursor cursor(session);
                // The box is raised in the same click that met the lock, which lets the runtime
                // link the two and put the reason on the status line.
                if (!cursor.open(":WORK:T.DB"))
                    runtime.msgStop("File Error", "Unable to open the table::WORK:T.DB");
            });
        form.page()
            ->addButton("Other", {0, 200, 100, 100}, "Other")
            .on(EventKind::PushButton,
                [this](Event&) { runtime.msgStop("Other", "A box of the system's own."); });
    });
    auto form = open("A");
    ASSERT_TRUE(form);
    runtime.clickButton(form->get<Button>("Open"));
    EXPECT_EQ(runtime.statusShown(),
        "Another user is writing to the table; try again in a moment (the table is locked by "
        "another process).");
    // This click touches no table, so its box has nothing to explain and the earlier text must
    // stay.
    runtime.clickButton(form->get<Button>("Other"));
    EXPECT_EQ(runtime.statusShown(),
        "Another user is writing to the table; try again in a moment (the table is locked by "
        "another process).")
        << "a box of the system's own leaves the status line as it was";
    // Releases the lock while the connection is still at hand, before the workspace is torn down.
    ASSERT_TRUE(holder->exec("ROLLBACK").ok());
}
