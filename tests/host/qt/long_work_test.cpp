// Long work on the desktop: the wait pointer is up and the windows repaint while it
// runs, its progress box comes past half a second with the rows written so far, and
// Cancel in it stops a query of the main form with the previous answer kept whole.
#include "host/base/text.h"
#include "host/data/import/table_builder.h"
#include "host/data/long_work.h"
#include "host/qt/long_work.h"
#include "tests/host/qt/qt_fixture.h"
#include "tests/support/tables.h"

#include <QPushButton>
#include <QTest>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

using namespace host::ui;

namespace {

/// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Counts only; returning false passes the event on, so the widget still paints itself.
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(DesktopTest, WhileLongWorkRunsTheWaitPointerIsUpTheWindowsRepaintAndItsBoxShowsItsRows)
{
    // The last timer sets this while the work sleeps in its loop, so the two run on different
    // threads and the flag must be atomic.
    std::atomic<bool> release {false};
    define("LW", [this, &release](Form& form) {
        form.page()->addField("Name", {100, 100, 2000, 300});
        form.page()
            ->addButton("Work", {100, 600, 1200, 450}, "Work")
            .on(EventKind::PushButton, [this, &release](Event&) {
                // Ten rows found but only seven written, so the box has two different numbers to
                // show: "7 of 10".
                host::data::runLongWork(session, "Counting", [&release](auto& progress) {
                    for (int row = 0; row < 10; ++row)
                        progress.addFoundRow();
                    for (int row = 0; row < 7; ++row)
                        progress.addRow();
                    // Holds the work open until the last timer has looked; otherwise it would end
                    // long before the box is due.
                    while (!release)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                });
            });
    });
    auto form = open("LW");
    ASSERT_TRUE(form);
    PaintCounter counter;
    viewOf(*form).installEventFilter(&counter);

    // The timers fill this in while the work runs, and the test checks it once the click has
    // returned.
    struct Seen {
        bool waitPointer = false;
        int paints = 0;
        bool boxEarly = false;
        QString boxText;
        bool boxModal = false;
    } seen;
    // Well before the box is due. The count is set to zero before the update is asked for, so
    // paints from opening the form or pressing the button don't count.
    const Later early(100, [&] {
        const QCursor* pointer = QGuiApplication::overrideCursor();
        seen.waitPointer = pointer && pointer->shape() == Qt::WaitCursor;
        seen.boxEarly = driver.progressBox() != nullptr;
        counter.paints = 0;
        viewOf(*form).update();
    });
    // Leaves the update 200 ms to be painted, with the work still held.
    const Later repainted(300, [&] { seen.paints = counter.paints; });
    // Looks 250 ms after the box is due. The release stands outside the condition, so the work
    // ends even if no box came and the test fails instead of hanging.
    const Later late(host::qt::ProgressBoxDelayMs + 250, [&] {
        if (QProgressDialog* box = driver.progressBox()) {
            seen.boxText = box->labelText();
            seen.boxModal = box->isVisible() && QApplication::activeModalWidget() == box;
        }
        release = true;
    });
    QTest::mouseClick(&widgetOf(*form, "Work"), Qt::LeftButton);

    EXPECT_TRUE(seen.waitPointer);
    EXPECT_GT(seen.paints, 0) << "the window did not repaint while the work ran";
    EXPECT_FALSE(seen.boxEarly) << "the box showed before half a second";
    EXPECT_EQ(seen.boxText, "Counting: 7 of 10 rows written so far");
    EXPECT_TRUE(seen.boxModal);
    // The work is over: the box and the wait pointer are gone.
    EXPECT_EQ(driver.progressBox(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(driver.isRunningLongWork());
}

/// The main form on the desktop, on two tables whose join gives four million rows.
class QueryOnDesktop : public DesktopTest {
protected:
    QueryOnDesktop()
        : DesktopTest(VELTA_MODULE_DIR)
    {
    }
    void SetUp() override
    {
        using testing_support::makeTable;
        // Every row of both tables has K = 1, so each of the 2000 left rows matches all 2000 right
        // rows: 2000 x 2000 = 4,000,000.
        for (const char* side : {"Left", "Right"}) {
            host::data::TableSchema schema;
            schema.fields = {*host::data::FieldDef::make(std::string(side) + "Id", "I"),
                *host::data::FieldDef::make("K", "I")};
            host::data::TableBuilder rows(session);
            ASSERT_TRUE(rows.begin(":WORK:" + host::toUpper(side) + ".DB", schema).ok());
            for (int i = 1; i <= 2000; ++i)
                ASSERT_TRUE(rows.append({i, 1}).ok());
            ASSERT_TRUE(rows.finish().ok());
        }
        // The descriptions here are what the test picks a table by, such as "Right".
        makeTable(session, ":WORK:VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}},
            {{"LEFT.DB", "Left"}, {"RIGHT.DB", "Right"}});
        makeTable(session, ":WORK:VLTLINKS.DB",
            {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, {{"LEFT.DB", "RIGHT.DB"}},
            {"TblName1", "TblName2"});
        // Pairs K with K, the column that is the same in every row.
        makeTable(session, ":WORK:VLTJOINS.DB",
            {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}}, {{1, "K", "K"}},
            {"Seq", "FldLink1", "FldLink2"});
        std::string error;
        form = runtime.openForm(":VELTA:VELTA", WinStyle::Default, error);
        ASSERT_TRUE(form) << error;
        QApplication::processEvents();
    }
    // Runs the input through the driver, then handles the events it left waiting, so each step is
    // finished before the next one starts.
    void deliver(const std::function<void()>& input)
    {
        driver.deliver(input);
        QApplication::processEvents();
    }
    // Read as binary so that two answers compare byte for byte. A missing file gives an empty
    // string, which the test rules out before relying on it.
    std::string answerBytes() const
    {
        std::ifstream in(workspace.priv() / "__VELTA.DB", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::shared_ptr<Form> form;
};

TEST_F(QueryOnDesktop, CancelInTheProgressBoxStopsTheQueryAndKeepsThePreviousAnswerWhole)
{
    TableFrame& included = form->get<TableFrame>("VELTASRC");
    Field& filter = form->get<Field>("AI_FldFilter");
    deliver([&] { runtime.clickButton(form->get<Button>("IncludeAddBtn")); });
    deliver([&] { runtime.chooseItem(form->get<Field>("AT_TableDescription"), "Right"); });
    deliver([&] { runtime.clickButton(form->get<Button>("IncludeAddBtn")); });
    ASSERT_EQ(included.rowCount(), 2);
    // A first answer of one row.
    deliver([&] {
        // The filter field belongs to the current row, so each table is made current before
        // typing. Only Id 1 passes on each side, which leaves 1 x 1 = 1 joined row.
        runtime.moveToRow(included, 1);
        runtime.typeText(filter, "1");
        runtime.moveToRow(included, 2);
        runtime.typeText(filter, "1");
    });
    deliver([&] { runtime.clickButton(form->get<Button>("AQ_QueryButton")); });
    const std::string before = answerBytes();
    ASSERT_FALSE(before.empty());

    // Then the whole join, stopped in its box.
    deliver([&] {
        // Row 2 is still current from the first query, so its filter is cleared first, then row
        // 1's.
        runtime.typeText(filter, "");
        runtime.moveToRow(included, 1);
        runtime.typeText(filter, "");
    });
    bool cancelled = false;
    // Set up before the click, since the query runs inside it. A failed assertion leaves only this
    // function, so the flag stays false and the check after the query reports it.
    whenDialogShows([&cancelled](QWidget& modal) {
        auto* box = qobject_cast<QProgressDialog*>(&modal);
        ASSERT_TRUE(box);
        auto* cancel = box->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        cancelled = true;
    });
    // Emptied so that the comparison below sees only what the cancelled query wrote.
    transcript.str("");
    deliver([&] { runtime.clickButton(form->get<Button>("AQ_QueryButton")); });
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(driver.mainWindow().statusText(), "Query cancelled.");
    EXPECT_EQ(transcript.str(), "status \"Query cancelled.\"\n") << "no box and no report";
    // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes of both
    // files.
    EXPECT_TRUE(answerBytes() == before) << "the previous answer changed";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
