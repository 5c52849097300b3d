// The keyboard after a form that another waited on closes: the waiting form's window is
// active again and its keys reach its last focused control, however the other closed.
#include "tests/host/qt/qt_fixture.h"

#include <QMdiArea>
#include <QTest>

using namespace host::ui;

namespace {

// Checks that typing goes back to the right field when a form opened from a button's handler
// closes. The main form's handler opens the second form and waits on it, so a timer set just
// before the wait has to do the closing. The test parameter picks the way: a click on Done, whose
// handler closes with false or true, or closing the window itself. Both forms' handlers capture
// that parameter when they are defined.
enum class CloseBy { Handler, HandlerWithTrue, CloseBox };

struct Case {
    const char* name;
    CloseBy closeBy;
};

class FocusAfterClose : public DesktopTest, public ::testing::WithParamInterface<Case> { };

TEST_P(FocusAfterClose, GivesTheKeysBackToTheFormThatWaited)
{
    const CloseBy closeBy = GetParam().closeBy;
    define("SUB", [closeBy](Form& form) {
        form.page()->addField("SubField", {100, 100, 2000, 300});
        form.page()
            ->addButton("Done", {100, 600, 1200, 450}, "Done")
            .on(EventKind::PushButton,
                [&form, closeBy](Event&) { form.close(closeBy == CloseBy::HandlerWithTrue); });
    });
    define("MAIN", [this, closeBy](Form& form) {
        form.page()->addField("First", {100, 100, 2000, 300});
        form.page()->addField("Second", {100, 500, 2000, 300});
        form.page()
            ->addButton("Open", {100, 900, 1200, 450}, "Open")
            .on(EventKind::PushButton, [this, &form, closeBy](Event&) {
                FormRef sub(form.runtime());
                ASSERT_TRUE(sub.open("SUB", WinStyle::Hidden));
                sub.bringToTop();
                Form* shown = sub.form();
                // Set before the wait below, which holds this handler until the form closes; set
                // after it, nothing would press Done.
                const Later close(20, [this, shown, closeBy] {
                    if (closeBy == CloseBy::CloseBox)
                        driver.windowFor(*shown)->close();
                    else
                        QTest::mouseClick(&widgetOf(*shown, "Done"), Qt::LeftButton);
                });
                sub.wait();
                sub.close();
            });
    });
    auto form = open("MAIN");
    ASSERT_TRUE(form);
    // The second field, not the first, so that focus merely falling back to the form's first field
    // would fail the test.
    ASSERT_TRUE(runtime.focus(form->get<Field>("Second")));
    QTest::mouseClick(&widgetOf(*form, "Open"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(runtime.activeForm(), form.get());
    EXPECT_EQ(driver.mainWindow().area().activeSubWindow(), driver.windowFor(*form));
    // Asserted, not just expected, because the keys below are sent to whatever widget this
    // returns, and it can be null.
    ASSERT_EQ(QApplication::focusWidget(), &viewOf(*form));
    // The user types on at once, without a click.
    QTest::keyClicks(QApplication::focusWidget(), "ok");
    EXPECT_EQ(form->get<Field>("Second").text(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Closes, FocusAfterClose,
    ::testing::Values(Case {"ItsHandler", CloseBy::Handler},
        Case {"ItsHandlerWithTrue", CloseBy::HandlerWithTrue},
        Case {"ItsCloseBox", CloseBy::CloseBox}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
