// Scroll bars on the desktop: a frame's while it holds more rows than it shows, the
// thumbs of list boxes against their white, and a form window made smaller than its
// form.
#include "tests/host/qt/qt_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

using namespace host::ui;
using testing_support::makeTable;

namespace {

// Defines forms in twips, opens them on the fixture's desktop and reads the Qt scroll bars behind
// their objects. A test registers its form with define, opens it and finds the widget or window
// that shows it; it then moves the view from one side to see the other follow, or measures the
// painted or resized result. Events have to run after a change of window size before the bars are
// read.
TEST_F(DesktopTest, AFrameShowsAScrollBarWhileItHoldsMoreRowsThanItShows)
{
    struct Case {
        int rows;
        bool bar;
    } cases[] = {{3, false}, {4, true}, {10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        testing_support::Rows rows;
        for (int i = 1; i <= c.rows; ++i)
            rows.push_back({i});
        const std::string path = ":WORK:N" + std::to_string(c.rows) + ".DB";
        makeTable(session, path, {{"N", "I"}}, rows);
        define("SB", [path](Form& form) {
            TableFrame& frame = form.page()->addTableFrame("Rows", {100, 100, 3000, 1200}, path);
            frame.setRows(3, 300, 300);
            frame.addColumn("NCell", "N", 1500, "N");
        });
        auto form = open("SB");
        ASSERT_TRUE(form);
        auto& widget = static_cast<host::qt::FrameWidget&>(widgetOf(*form, "Rows"));
        QScrollBar& bar = widget.scrollBar();
        EXPECT_EQ(bar.isVisible(), c.bar);
        if (c.bar) {
            TableFrame& frame = form->get<TableFrame>("Rows");
            // With 10 rows and 3 shown the maximum is 7: the bar counts from 0 and topRow from 1,
            // so 0 to 7 stand for top rows 1 to 8.
            EXPECT_EQ(bar.maximum(), c.rows - 3);
            EXPECT_EQ(bar.pageStep(), 3);
            // Keys move the view, and the bar follows.
            ASSERT_TRUE(runtime.moveToRow(frame, c.rows));
            driver.refreshAll();
            EXPECT_EQ(bar.value(), c.rows - 3);
            // The bar moves the view, and the current row comes along into it.
            bar.setValue(0);
            EXPECT_EQ(frame.topRow(), 1);
            // The current row was the last one; with rows 1 to 3 in view it is brought to 3, the
            // nearest row shown.
            EXPECT_EQ(frame.currentRow(), 3);
        }
        // Closed so that the next round opens SB from its own definition, on its own table.
        form->close();
    }
}

TEST_F(DesktopTest, AListBoxThumbStandsOutAgainstTheList)
{
    define("LB", [](Form& form) {
        Field& field = form.page()->addListField("Pick", {100, 100, 2000, 1200}, "PickList");
        field.list()->on(EventKind::Open, [&field](Event&) {
            for (int i = 1; i <= 30; ++i) {
                // Selecting the place one past the end makes setValue add an item, so the list
                // grows from empty to 30.
                field.list()->setSelection(field.list()->count() + 1);
                field.list()->setValue("item " + std::to_string(i));
            }
        });
    });
    auto form = open("LB");
    ASSERT_TRUE(form);
    QWidget& list = widgetOf(*form, "Pick");
    auto* bar = list.findChild<QScrollBar*>();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(bar->isVisible());
    // QScrollBar keeps its own initStyleOption protected, so the option is filled by hand; the
    // thumb's place is worked out from these values and they must match the bar's.
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->value();
    option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect thumb = bar->style()->subControlRect(
        QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    ASSERT_TRUE(thumb.isValid());
    const QImage picture = bar->grab().toImage();
    const QColor face = picture.pixel(thumb.center());
    // The bar is at its top, so 6 pixels under the thumb there is groove.
    const QColor groove = picture.pixel(thumb.center().x(), thumb.bottom() + 6);
    EXPECT_LT(face.lightness(), 220) << "the thumb is lost against the list's white";
    EXPECT_GT(std::abs(face.lightness() - groove.lightness()), 20)
        << "the thumb is lost against its groove";
}

TEST_F(DesktopTest, AFormWindowSmallerThanItsFormScrollsInsteadOfClipping)
{
    define(
        "BIG",
        [](Form& form) {
            // Ends at 8700 by 4950 twips of 9000 by 5400, so it lies outside the view once the
            // window is halved.
            form.page()->addButton("Far", {7500, 4500, 1200, 450}, "Far");
        },
        9000, 5400);
    auto form = open("BIG");
    ASSERT_TRUE(form);
    host::qt::FormWindow& window = *driver.windowFor(*form);
    auto* scroller = qobject_cast<QScrollArea*>(window.widget());
    ASSERT_TRUE(scroller);
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    window.resize(window.width() / 2, window.height() / 2);
    QApplication::processEvents();
    EXPECT_TRUE(scroller->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroller->horizontalScrollBar()->isVisible());
    // The form keeps its size: the far button is reached by scrolling, not squeezed.
    EXPECT_EQ(viewOf(*form).size(), viewOf(*form).minimumSize());
    scroller->ensureWidgetVisible(&widgetOf(*form, "Far"));
    // Mapped to the viewport, so that contains tests the whole button against what is shown.
    const QRect far(widgetOf(*form, "Far").mapTo(scroller->viewport(), QPoint(0, 0)),
        widgetOf(*form, "Far").size());
    EXPECT_TRUE(scroller->viewport()->rect().contains(far));
}

} // namespace
