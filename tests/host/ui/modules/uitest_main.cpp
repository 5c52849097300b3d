// UITESTA: a test form with one control of every kind, a menu bar, a table frame and a
// sub-form it waits on, for the end-to-end session of the runtime.
#include "common/hot_key.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/ui/form.h"
#include "host/ui/library.h"
#include "host/ui/menu.h"
#include "host/ui/module.h"
#include "host/ui/runtime.h"

using namespace host::ui;
using host::data::Value;

namespace {

// The form builds its whole design in its constructor and attaches handlers that report through
// messages and boxes, so a session driving it can see what ran. Opening the form first makes the
// rows table when it does not exist, and the table frame then goes into edit mode on it. Arriving
// on the page shows the menu bar, whose commands come back to the page as menu ids. The sub-form
// button passes a value through a shared library, waits for the second form and reports how that
// wait ended.
constexpr const char* RowsTable = ":WORK:ROWS.DB";
constexpr int CloseId = UserMenu + 1;
constexpr int NewId = UserMenu + 2;

class MainTestForm final : public Form {
public:
    explicit MainTestForm(Runtime& runtime)
        : Form(runtime, "UITESTA", "Runtime Test", 6000, 4000)
    {
        // The form's handler also sees the Open of its page and controls, as a prefilter call.
        // Skipping those calls makes the table once, at the form's own Open, which comes before
        // the frame opens on it.
        on(EventKind::Open, [this](Event& e) {
            if (!e.isPreFilter())
                makeRowsTable();
        });
        common::installFormKeyHandler(*this, [this](KeyEvent& e) {
            // Shift+F1 is answered with the name of the object the key was meant for, and
            // disableDefault then keeps the key from its normal handling.
            if (e.vChar() == "VK_F1" && e.isShiftKeyDown()) {
                message("help for " + e.getTarget()->name());
                e.disableDefault();
            }
        });

        Page& page = addPage("Page");
        page.on(EventKind::Arrive, [this](Event&) { showBar(); });
        page.onMenu([this](MenuEvent& e) {
            if (e.id() == CloseId)
                close();
        });

        Field& name = page.addField("AN_Name", {100, 100, 2000, 300});
        // The lambda keeps a reference to the field and reads its text when the event comes, so it
        // reports the new value and not the one at construction.
        name.on(EventKind::NewValue, [&name, this](Event&) { message("name is " + name.text()); });

        Field& items = page.addListField("Items", {100, 500, 2000, 900}, "ItemList");
        // Selecting one past the end and then setting a value appends an item: with count 0 the
        // selection becomes 1 and takes "one", with count 1 it becomes 2 and takes "two". Emptying
        // the list first stops a repeated Open from adding the items again.
        items.list()->on(EventKind::Open, [&items](Event&) {
            List& list = *items.list();
            list.setCount(0);
            for (const char* text : {"one", "two", "three"}) {
                list.setSelection(list.count() + 1);
                list.setValue(text);
            }
            // Filling leaves the selection on the last item, so it is put back on the first.
            list.setSelection(1);
        });
        items.list()->on(EventKind::MouseDouble,
            [&items, this](Event&) { msgInfo("Picked", items.list()->value()); });

        Field& colour = page.addDropDownField("Colour", {100, 1500, 2000, 300}, "ColourList");
        // Items are written at fixed positions instead of at count + 1, and the selection stays on
        // 2, "green".
        colour.list()->on(EventKind::Open, [&colour](Event&) {
            colour.list()->setSelection(1);
            colour.list()->setValue("red");
            colour.list()->setSelection(2);
            colour.list()->setValue("green");
        });
        colour.on(
            EventKind::NewValue, [&colour, this](Event&) { message("colour " + colour.text()); });

        TableFrame& rows = page.addTableFrame("Rows", {2300, 100, 3000, 1500}, RowsTable);
        rows.setRows(4, 255, 300);
        rows.addColumn("RowName", "Name", 2000, "Name");
        // Rows other than the current one are gray. The record's Arrive and Depart handlers below
        // switch its own colour between white and gray to match.
        rows.record().setOtherRowsColor(Gray);
        rows.on(EventKind::Open, [&rows](Event&) {
            if (!rows.isEdit())
                rows.edit();
        });
        rows.record().on(EventKind::Arrive, [&rows](Event&) { rows.record().setColor(White); });
        rows.record().on(EventKind::Depart, [&rows](Event&) { rows.record().setColor(Gray); });

        Button& greet = page.addButton("AG_Greet", {100, 2000, 1000, 400}, "Greet");
        greet.on(EventKind::PushButton,
            [&name, this](Event&) { msgInfo("Greeting", "Hello " + name.text()); });
        greet.on(EventKind::MouseEnter, [this](Event&) { message("Say hello"); });

        // The alias in the table name begins with a colon of its own, so the text reads
        // "Careful::WORK:ROWS.DB".
        page.addButton("Warn", {1200, 2000, 1000, 400}, "Warn")
            .on(EventKind::PushButton,
                [this](Event&) { msgStop("Warning", "Careful:" + std::string(RowsTable)); });
        page.addButton("Ask", {2300, 2000, 1000, 400}, "Ask")
            .on(EventKind::PushButton,
                [this](Event&) { message("answer " + view("Question", "initial")); });
        page.addButton("Secret", {3400, 2000, 1000, 400}, "Secret")
            .on(EventKind::PushButton, [this](Event&) {
                // Only the size of the answer goes into the message, never the answer itself.
                std::string secret = view("Password", "", true);
                message("secret of " + std::to_string(secret.size()) + " characters");
            });
        page.addButton("AS_Sub", {4500, 2000, 1000, 400}, "Sub")
            .on(EventKind::PushButton, [this](Event&) { runSubForm(); });
        Box& box = page.addBox("Frame", {100, 2600, 5000, 1000}, true);
        box.addField("AD_Deep", {100, 100, 2000, 300});
    }

private:
    // Does nothing when the table already exists or its name cannot be attached, so rows from an
    // earlier session are kept.
    void makeRowsTable()
    {
        host::data::Table table(session());
        if (!table.attach(RowsTable) || table.isTable())
            return;
        host::data::TCursor cursor(session());
        bool made = table.create({{"Name", "A20"}}) && cursor.open(RowsTable) && cursor.edit();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            // Going to the end before inserting after the current record keeps the order alpha,
            // beta, gamma. Once a step fails, made stays false and short-circuiting skips the
            // remaining steps.
            made = made && cursor.end() && cursor.insertAfterRecord()
                && cursor.setValue("Name", name) && cursor.postRecord();
        }
        // A broken fixture shows in the transcript rather than as odd rows later.
        if (!made || !cursor.endEdit())
            msgStop("Fixture Error", "Unable to make:" + std::string(RowsTable));
    }

    void showBar()
    {
        PopUpMenu file;
        file.addText("&New", MenuGrayed + MenuDisabled, NewId);
        // NewId is shown grayed and disabled, and the page's menu handler acts on CloseId alone.
        file.addSeparator();
        file.addText("C&Lose", MenuEnabled, CloseId);
        Menu bar;
        bar.addPopUp("&File", std::move(file));
        bar.show(runtime());
    }

    // Stops with a box if the library or the form cannot be opened. Otherwise it blocks in wait
    // until the sub-form returns or is closed.
    void runSubForm()
    {
        Library slots(runtime());
        if (!slots.open(":VELTA:SLOTLIB")) {
            msgStop("Library Error", "Unable to open:SLOTLIB");
            return;
        }
        // The name is stored in the library before the sub-form is opened, so it is already there
        // when that form's Open handlers run.
        slots.call("SetVar1", {get<Field>("AN_Name").text()});
        FormRef sub(runtime());
        if (!sub.open(":VELTA:UITESTB", WinStyle::Hidden)) {
            msgStop("Form Error", "Unable to open:UITESTB");
            return;
        }
        sub.setPosition(500, 500);
        sub.bringToTop();
        switch (sub.wait()) {
        case WaitResult::ClosedTrue:
            message("sub said " + slots.call("GetVar2")->display());
            break;
        case WaitResult::Returned:
            message("sub returned");
            break;
        case WaitResult::Closed:
            message("sub closed");
            break;
        }
        // A form that only returned is still open and is closed here. One that ended the wait by
        // closing makes close fail, so the second message follows "sub closed" or "sub said".
        if (!sub.close())
            message("Previous form already closed");
    }
};

} // namespace

// The name repeats the one the constructor passes to Form, so the module and the form it makes
// answer to the same name.
VELTA_FORM_MODULE("UITESTA", MainTestForm)
