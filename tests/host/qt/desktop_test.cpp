// The desktop mirrors the model and hands input to it: places from twips, clicks,
// keys, lists, frames, menus, boxes and prompts, and the nested loop of a modal wait.
#include "host/qt/control_widgets.h"
#include "host/qt/file_dialog.h"
#include "host/qt/twips.h"
#include "tests/host/qt/qt_fixture.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace host::ui;
using host::qt::TwipScale;
using testing_support::makeTable;

// Drives the Qt desktop with simulated input and compares its widgets with the form model behind
// them. Most tests define a form by name, open it, find its widget and click or type, then read
// the result from the model, the widget, the transcript or a log that the form's handlers fill.
// Modal boxes hold up the call that opens them, so whatever dismisses one is scheduled beforehand.
// The first test needs no form and checks the conversion from twips to pixels alone.
TEST(TwipScaleTest, FifteenTwipsAPixelAt96DpiScaledByTheScreen)
{
    // Pixels are twips * dpi / 1440, rounded to the nearest: at 96 dpi 7 twips are 0.47 and give
    // 0, while 8 are 0.53 and give 1. At 192 dpi 300 twips are exactly 40.
    struct Case {
        double dpi;
        int twips;
        int pixels;
    } cases[] = {
        {96, 1440, 96},
        {96, 15, 1},
        {96, 11340, 756},
        {96, 7, 0},
        {96, 8, 1},
        {144, 1440, 144},
        {192, 300, 40},
        {120, 5760, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, " + std::to_string(c.twips) + " twips");
        EXPECT_EQ(TwipScale(c.dpi).px(c.twips), c.pixels);
    }
    // Neighbours that touch in twips touch in pixels, whatever the rounding.
    const TwipScale scale(96);
    // 1007 twips are 67.13 pixels, so the shared edge falls inside a pixel and both rectangles
    // have to round it to 67. QRect::right() is the last pixel inside the rectangle, hence the + 1
    // in the comparison.
    const QRect left = scale.rect({0, 0, 1007, 300});
    const QRect right = scale.rect({1007, 0, 1000, 300});
    EXPECT_EQ(left.right() + 1, right.left());
}

TEST_F(DesktopTest, FormAndControlsStandAtTheirTwips)
{
    define(
        "GEO",
        [](Form& form) {
            Box& box = form.page()->addBox("Outer", {1500, 1500, 3000, 1500}, true);
            // These twips count from the box's corner. On the page the button stands at 1500 + 300
            // = 1800 across and 1500 + 450 = 1950 down, the numbers used when its place is mapped
            // to the view.
            box.addButton("Inner", {300, 450, 1500, 600}, "Go");
        },
        6000, 4005);
    auto form = open("GEO");
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->setPosition(1500, 750, 6000, 4005));
    // The checks below read the widgets, not the model, so the new position is brought over to
    // them first.
    driver.refreshAll();
    const double dpi = viewOf(*form).scale().dpi();
    // The expected pixels are worked out from the dpi the view really uses, so the test does not
    // depend on a 96 dpi screen.
    const auto px = [dpi](int twips) { return static_cast<int>(std::lround(twips * dpi / 1440)); };
    host::qt::FormWindow& window = *driver.windowFor(*form);
    EXPECT_EQ(window.windowTitle(), "GEO form");
    EXPECT_EQ(window.pos(), QPoint(px(1500), px(750)));
    EXPECT_EQ(viewOf(*form).size(), QSize(px(6000), px(4005)));
    EXPECT_EQ(widgetOf(*form, "Outer").geometry(), QRect(px(1500), px(1500), px(3000), px(1500)));
    // A control in a box stands relative to the box.
    EXPECT_EQ(widgetOf(*form, "Inner").geometry(), QRect(px(300), px(450), px(1500), px(600)));
    EXPECT_EQ(
        widgetOf(*form, "Inner").mapTo(&viewOf(*form), QPoint(0, 0)), QPoint(px(1800), px(1950)));

    // A form that maximizes the host maximizes the application window.
    form->maximize();
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(driver.mainWindow().isMaximized());
}

TEST_F(DesktopTest, ClicksAndKeysReachTheModelThroughTheRuntime)
{
    std::vector<std::string> log;
    define("IN", [&log](Form& form) {
        form.onKey([&log](KeyEvent& e) {
            // Only the prefilter pass is logged, in which the form sees a key before the control
            // it is meant for. getTarget names that control.
            if (e.isPreFilter())
                log.push_back(
                    e.key().describe() + e.key().character + " on " + e.getTarget()->name());
        });
        Page& page = *form.page();
        page.addButton("Go", {100, 100, 1200, 450}, "Go").on(EventKind::PushButton, [&log](Event&) {
            log.push_back("push Go");
        });
        page.addField("Name", {100, 700, 2000, 300});
        Field& list = page.addListField("Pick", {100, 1200, 2000, 1200}, "PickList");
        list.list()->on(EventKind::Open, [&list](Event&) {
            for (const char* item : {"one", "two", "three"}) {
                // Selecting one past the last item and setting a value there appends: with two
                // items in the list, place 3 is selected and becomes "three".
                list.list()->setSelection(list.list()->count() + 1);
                list.list()->setValue(item);
            }
        });
        list.list()->on(EventKind::MouseDouble,
            [&log, &list](Event&) { log.push_back("double " + list.list()->value()); });
    });
    auto form = open("IN");
    ASSERT_TRUE(form);
    QWidget& view = viewOf(*form);

    QTest::mouseClick(&widgetOf(*form, "Go"), Qt::LeftButton);
    EXPECT_EQ(log, std::vector<std::string> {"push Go"});

    // The field has the focus: typed keys pass the form's prefilter, then fill the field.
    log.clear();
    // Keys are sent to the form's view and not to the field's widget, because the model decides
    // which control receives them.
    QTest::keyClicks(&view, "Ab");
    QTest::keyClick(&view, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(&view, Qt::Key_F1, Qt::ShiftModifier);
    // Each entry is the key's description followed by the character it types: A gives "A" and "A",
    // b gives "B" and "b". The Alt and Shift+F1 combinations add no character, and they leave the
    // field's text at Ab.
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "AA on Name", "Bb on Name", "Alt+S on Name", "Shift+F1 on Name"}));
    EXPECT_EQ(form->get<Field>("Name").text(), "Ab");
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(form->get<Field>("Name").text(), "A");

    // Tab moves the model's focus, not Qt's.
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(form->active()->name(), "Pick");

    // A click on the second item selects it and makes it the field's value; a double
    // click on the third selects it once and reaches the list.
    auto& pick = static_cast<host::qt::ListBoxWidget&>(widgetOf(*form, "Pick"));
    // itemRect counts items from 1, as the list's selection does, so 2 is the second item in both.
    QTest::mouseClick(&pick, Qt::LeftButton, {}, pick.itemRect(2).center());
    EXPECT_EQ(form->get<Field>("Pick").list()->selection(), 2);
    EXPECT_EQ(form->get<Field>("Pick").text(), "two");
    log.clear();
    QTest::mouseDClick(&pick, Qt::LeftButton, {}, pick.itemRect(3).center());
    EXPECT_EQ(log, std::vector<std::string> {"double three"});
}

TEST_F(DesktopTest, ButtonsAreTabStopsThatShowTheFocusTheirLetterAndTheirNameToScreenReaders)
{
    std::vector<std::string> log;
    define("KEYS", [&log](Form& form) {
        Page& page = *form.page();
        // The text has no name of its own and is found further down as #Text1. It stands just left
        // of the field, which makes it the field's label.
        page.addText("", {100, 100, 600, 270}, "Table:");
        page.addField("AT_Table", {800, 100, 2000, 300});
        Button& go = page.addButton("AG_GoButton", {100, 700, 1200, 450}, "Go & see");
        go.setHint("Go there and see.");
        go.on(EventKind::PushButton, [&log](Event&) { log.push_back("push Go"); });
        page.addButton("btnUp", {1500, 700, 600, 450}, "");
    });
    auto form = open("KEYS");
    ASSERT_TRUE(form);
    QWidget& view = viewOf(*form);
    auto& button = widgetOf(*form, "AG_GoButton");
    // Taken before the button has had the focus. The picture must differ from this one while the
    // button has the focus and be identical again once Tab has moved on.
    const QImage unfocused = button.grab().toImage();

    // A click pushes the button and leaves the focus where it was; Tab reaches it.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(form->active()->name(), "AT_Table");
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(form->active()->name(), "AG_GoButton");
    EXPECT_NE(button.grab().toImage(), unfocused);
    QTest::keyClick(&view, Qt::Key_Space);
    // The log is not cleared in between: the first entry is from the mouse click, the second from
    // the space bar on the focused button.
    EXPECT_EQ(log, (std::vector<std::string> {"push Go", "push Go"}));
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(form->active()->name(), "btnUp");
    EXPECT_EQ(button.grab().toImage(), unfocused);

    // The accelerator's letter: in the caption, and for the field in the label beside it.
    const host::qt::FormView& shown = viewOf(*form);
    // An ampersand marks the letter after it, so the caption's own ampersand is doubled to be
    // drawn as a sign. The marked letters are those in the names, G in AG_GoButton and T in
    // AT_Table; btnUp has no such beginning and its text stays unmarked.
    EXPECT_EQ(shown.drawnText(form->get<Button>("AG_GoButton"), "Go & see"), "&Go && see");
    EXPECT_EQ(shown.drawnText(*form->attach("#Text1"), "Table:"), "&Table:");
    EXPECT_EQ(shown.drawnText(form->get<Button>("btnUp"), "Up"), "Up");

    // Screen readers hear each control's name in words and its hint.
    EXPECT_EQ(button.accessibleName(), "Go Button");
    EXPECT_EQ(button.accessibleDescription(), "Go there and see.");
    EXPECT_EQ(widgetOf(*form, "btnUp").accessibleName(), "Btn Up");
    EXPECT_EQ(widgetOf(*form, "AT_Table").accessibleName(), "Table");
}

TEST_F(DesktopTest, TheFileDialogTakesANameWithOrWithoutItsExtension)
{
    QTemporaryDir dir;
    // An empty file will do: join3 has to be found on disk when opening, while join4 below is a
    // new name for saving.
    QFile(dir.filePath("join3.vsel")).open(QIODevice::WriteOnly);
    // What the dialog hands back for a typed name, opening or saving.
    const auto chosen = [&dir](const QString& typed, bool forSaving) {
        QFileDialog dialog(nullptr, QStringLiteral("Open Selection"), dir.path());
        // Typing into the dialog needs Qt's own widgets. A native dialog has no fileNameEdit child
        // to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        host::qt::setUpFileDialog(dialog, QStringLiteral("Selections (*.vsel)"), forSaving);
        // Set up before exec, which does not return until the dialog is closed. The typing then
        // runs inside the dialog's own event loop.
        Later type(0, [&dialog, &typed] {
            dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // QFileDialog makes accept protected, so it is called through the base class. Being
            // virtual, it still runs QFileDialog's own handling of the typed name.
            static_cast<QDialog&>(dialog).accept();
        });
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // value(0) gives an empty string when nothing is selected, and a dialog that was not
        // accepted gives one too, so both fail the comparison instead of crashing.
        return accepted ? QFileInfo(dialog.selectedFiles().value(0)).fileName() : QString();
    };
    EXPECT_EQ(chosen(QStringLiteral("join3"), false), "join3.vsel");
    EXPECT_EQ(chosen(QStringLiteral("join3.vsel"), false), "join3.vsel");
    EXPECT_EQ(chosen(QStringLiteral("join4"), true), "join4.vsel");
}

TEST_F(DesktopTest, ListsOfOneTableScrollTogetherSoTheirRowsStayInStep)
{
    // Thirty rows are far more than fit in a list of 1500 twips, which is 100 pixels at 96 dpi, so
    // the lists have something to scroll.
    testing_support::Rows rows;
    for (int i = 1; i <= 30; ++i)
        rows.push_back({"T" + std::to_string(i) + ".DB", "Table " + std::to_string(i)});
    testing_support::makeTable(session, ":WORK:CAT.DB", {{"Name", "A12"}, {"Desc", "A20"}}, rows);
    define("TWO", [](Form& form) {
        Page& page = *form.page();
        Field& names = page.addListField("Names", {100, 100, 2000, 1500}, "NameList");
        Field& descs = page.addListField("Descs", {2200, 100, 2000, 1500}, "DescList");
        Field& other = page.addListField("Other", {4400, 100, 1000, 1500}, "OtherList");
        // All three lists read the table CAT, Names and Other its Name field and Descs its Desc
        // field. The shared table is what they have in common, not the field.
        page.on(EventKind::Open, [&names, &descs, &other](Event&) {
            names.list()->setDataSource("[:WORK:CAT.Name]");
            descs.list()->setDataSource("[:WORK:CAT.Desc]");
            other.list()->setDataSource("[:WORK:CAT.Name]");
        });
    });
    auto form = open("TWO");
    ASSERT_TRUE(form);
    auto& names = static_cast<host::qt::ListBoxWidget&>(widgetOf(*form, "Names"));
    auto& descs = static_cast<host::qt::ListBoxWidget&>(widgetOf(*form, "Descs"));
    ASSERT_EQ(descs.topItem(), 0);
    // The last row selected in one list scrolls it into view; the other follows.
    ASSERT_TRUE(runtime.selectItem(form->get<Field>("Names"), 30));
    // Lets pending events run, so that the widgets have caught up with the model before their
    // scroll places are read.
    QApplication::processEvents();
    EXPECT_GT(names.topItem(), 0);
    EXPECT_EQ(descs.topItem(), names.topItem());
    EXPECT_EQ(
        static_cast<host::qt::ListBoxWidget&>(widgetOf(*form, "Other")).topItem(), names.topItem());
    // The link works in both directions and without a selection: here Descs is scrolled directly
    // and Names follows.
    descs.scrollTo(3);
    EXPECT_EQ(names.topItem(), 3);
}

TEST_F(DesktopTest, TableFrameShowsItsRowsAndMovesOnAClick)
{
    makeTable(session, ":WORK:ROWS.DB", {{"Name", "A20"}, {"Size", "I"}},
        {{"alpha", 1}, {"beta", 2}, {"gamma", 3}, {"delta", 4}, {"epsilon", 5}});
    define("FR", [](Form& form) {
        TableFrame& frame
            = form.page()->addTableFrame("Rows", {100, 100, 4000, 1500}, ":WORK:ROWS.DB");
        // Three rows are in view for a table of five, so reaching row 4 has to scroll the frame.
        frame.setRows(3, 300, 300);
        frame.addColumn("RowName", "Name", 2000, "Name");
        frame.addColumn("RowSize", "Size", 1000, "Size");
        frame.record().setColor(White);
        frame.record().setOtherRowsColor(Gray);
    });
    auto form = open("FR");
    ASSERT_TRUE(form);
    auto& frame = form->get<TableFrame>("Rows");
    auto& widget = static_cast<host::qt::FrameWidget&>(widgetOf(*form, "Rows"));
    // cellRect counts the rows in view from 0, while currentRow counts the table's rows from 1.
    // Place 1 in an unscrolled frame is therefore row 2.
    const QRect second = widget.cellRect(1, form->get<Field>("RowSize"));
    QTest::mouseClick(&widget, Qt::LeftButton, {}, second.center());
    EXPECT_EQ(frame.currentRow(), 2);
    EXPECT_EQ(form->active()->name(), "RowSize");

    // The current row in the record's colour, the others in otherRowsColor.
    const QImage picture = widget.grab().toImage();
    // The click made row 2 current, so its cell has the record's White. Row 3 below it is one of
    // the others and has Gray, 192 in each channel.
    EXPECT_EQ(QColor(picture.pixel(second.right() - 2, second.top() + 2)), QColor(255, 255, 255));
    const QRect third = widget.cellRect(2, form->get<Field>("RowSize"));
    EXPECT_EQ(QColor(picture.pixel(third.right() - 2, third.top() + 2)), QColor(192, 192, 192));

    // Rows past the view come into it as the current row moves.
    QTest::keyClick(&viewOf(*form), Qt::Key_Down);
    QTest::keyClick(&viewOf(*form), Qt::Key_Down);
    EXPECT_EQ(frame.currentRow(), 4);
    // Two Downs lead from row 2 to row 4. With three rows in view the top moves just far enough,
    // from 1 to 2, and so the last place in view, place 2, now holds row 4.
    EXPECT_EQ(frame.topRow(), 2);
    EXPECT_EQ(widget.cellAt(widget.cellRect(2, form->get<Field>("RowName")).center()).row, 4);
}

TEST_F(DesktopTest, MenuBarMirrorsTheModelAndItsChoicesReachTheForm)
{
    std::vector<int> chosen;
    define("MB", [&chosen](Form& form) {
        // The bar is built and shown as the page is arrived at, so it is already in the main
        // window when open returns.
        form.page()->on(EventKind::Arrive, [&form](Event&) {
            PopUpMenu file;
            file.addText("&New", MenuGrayed, UserMenu + 1);
            file.addSeparator();
            file.addText("C&Lose\tCtrl+F4", MenuEnabled, UserMenu + 2);
            Menu bar;
            bar.addPopUp("&File", file);
            bar.show(form.runtime());
        });
        // The handler receives the id that was given to addText, here UserMenu + 2 for the item
        // triggered below.
        form.page()->onMenu([&chosen](MenuEvent& e) { chosen.push_back(e.id()); });
    });
    auto form = open("MB");
    ASSERT_TRUE(form);
    QMenuBar* bar = driver.mainWindow().menuBar();
    ASSERT_TRUE(bar->isVisible());
    // The form's menus, then the application window's own Window and Help menus.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[0]->text(), "&File");
    EXPECT_EQ(bar->actions()[1]->text(), "&Window");
    EXPECT_EQ(bar->actions()[2]->text(), "&Help");
    const auto items = bar->actions()[0]->menu()->actions();
    // The separator is an action of the menu too, so two entries and one separator make three.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "&New");
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "C&Lose\tCtrl+F4");
    EXPECT_TRUE(items[2]->isEnabled());
    items[2]->trigger();
    EXPECT_EQ(chosen, std::vector<int> {UserMenu + 2});
    // Alt and the mnemonic go to the form first, then open the menu.
    QTest::keyClick(&viewOf(*form), Qt::Key_F, Qt::AltModifier);
    // The opened menu is looked for in the transcript, which names it by its label with the
    // ampersand still in it.
    EXPECT_NE(transcript.str().find("menu \"&File\""), std::string::npos);
}

TEST_F(DesktopTest, TheWindowShowsTheActiveFormsOwnMenuBeforeItsWindowMenu)
{
    std::vector<int> chosen;
    define("WM", [&chosen](Form& form) {
        WindowMenu menu;
        menu.label = "Se&lection";
        // The items are given as a function, not a list, so they can be built when the menu is
        // about to be shown.
        menu.items = [] {
            PopUpMenu items;
            items.addText("&Save", MenuEnabled, UserMenu + 901);
            items.addText("&Last", MenuGrayed, UserMenu + 903);
            return items;
        };
        // A choice comes back through this function with the item's id; the form has no onMenu
        // handler here.
        menu.choose = [&chosen](int id) { chosen.push_back(id); };
        form.runtime().setWindowMenu(form, std::move(menu));
        form.page()->on(EventKind::Arrive, [&form](Event&) {
            PopUpMenu file;
            file.addText("C&Lose", MenuEnabled, UserMenu + 2);
            Menu bar;
            bar.addPopUp("&File", file);
            bar.show(form.runtime());
        });
    });
    define("TOP", [](Form&) {});
    // Reads the labels afresh at each call, because the bar's menus change as forms come to the
    // top and close.
    const auto labels = [this] {
        std::vector<QString> out;
        for (QAction* action : driver.mainWindow().menuBar()->actions())
            out.push_back(action->text());
        return out;
    };
    auto form = open("WM");
    ASSERT_TRUE(form);
    EXPECT_EQ(labels(), (std::vector<QString> {"&File", "Se&lection", "&Window", "&Help"}));
    QMenu* menu = driver.mainWindow().menuBar()->actions()[1]->menu();
    ASSERT_TRUE(menu);
    // Qt sends this signal just before a menu opens. Sending it by hand gets the items ready to be
    // read without popping the menu up.
    emit menu->aboutToShow();
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_FALSE(items[1]->isEnabled());
    items[0]->trigger();
    EXPECT_EQ(chosen, std::vector<int> {UserMenu + 901});
    // Alt and its letter open it, as they open the bar's menus.
    QTest::keyClick(&viewOf(*form), Qt::Key_L, Qt::AltModifier);
    EXPECT_NE(transcript.str().find("menu \"Se&lection\""), std::string::npos);
    // Another form on top has no such menu; the menu comes back with the form below.
    auto top = open("TOP");
    ASSERT_TRUE(top);
    // &File stays although TOP shows no bar of its own. Only the menu tied to WM goes, and the
    // application's own two menus close up behind.
    EXPECT_EQ(labels(), (std::vector<QString> {"&File", "&Window", "&Help"}));
    top->close();
    EXPECT_EQ(labels(), (std::vector<QString> {"&File", "Se&lection", "&Window", "&Help"}));
}

TEST_F(DesktopTest, BoxesAndPromptsAreShownAndDismissed)
{
    std::string answer;
    define("BX", [&answer](Form& form) {
        form.page()
            ->addButton("Warn", {100, 100, 1200, 450}, "Warn")
            .on(EventKind::PushButton, [&form](Event&) {
                form.msgStop("File Error", "Unable to open:x.db");
                form.msgInfo("Done", "All fine");
                // message opens no box: its text goes to the main window's status line, so only
                // the two calls above need dismissing.
                form.message("after the boxes");
            });
        form.page()
            ->addButton("Ask", {100, 700, 1200, 450}, "Ask")
            .on(EventKind::PushButton,
                [&form, &answer](Event&) { answer = form.view("Password", "", true); });
    });
    auto form = open("BX");
    ASSERT_TRUE(form);
    std::vector<std::string> seen;
    // Held in a std::function so that it can name itself: it captures dismiss by reference and
    // schedules itself again for the second box. It has to outlive the click below, during which
    // it runs.
    std::function<void(QWidget&)> dismiss = [&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_TRUE(box);
        seen.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|"
            + (box->icon() == QMessageBox::Critical ? "stop" : "info"));
        box->accept();
        // One scheduling catches one dialog, and the handler opens two in a row. Scheduling again
        // only after the first leaves nothing waiting for a third box that never comes.
        if (seen.size() == 1)
            whenDialogShows(dismiss);
    };
    // Has to come before the click, which does not return until the button's handler has seen both
    // boxes closed.
    whenDialogShows(dismiss);
    QTest::mouseClick(&widgetOf(*form, "Warn"), Qt::LeftButton);
    EXPECT_EQ(seen,
        (std::vector<std::string> {"File Error|Unable to open:x.db|stop", "Done|All fine|info"}));
    EXPECT_EQ(driver.mainWindow().statusText(), "after the boxes");

    // The masked prompt hides what is typed; cancel hands back the text as edited.
    whenDialogShows([](QWidget& modal) {
        auto* prompt = qobject_cast<QInputDialog*>(&modal);
        ASSERT_TRUE(prompt);
        EXPECT_EQ(prompt->windowTitle(), "Password");
        EXPECT_EQ(prompt->textEchoMode(), QLineEdit::Password);
        prompt->setTextValue("secret");
        prompt->reject();
    });
    QTest::mouseClick(&widgetOf(*form, "Ask"), Qt::LeftButton);
    EXPECT_EQ(answer, "secret");
    EXPECT_NE(transcript.str().find("prompt masked \"Password\""), std::string::npos);
}

TEST_F(DesktopTest, APromptForAStoredWidthStopsTypingThereAndShowsItsWholeTitle)
{
    std::string answer;
    define("PR", [&answer](Form& form) {
        form.page()
            ->addButton("Ask", {100, 100, 1200, 450}, "Ask")
            .on(EventKind::PushButton, [&form, &answer](Event&) {
                // The arguments are the title, the text to start with and the largest number of
                // characters the answer may have.
                answer = form.viewAtMost("Description of ARTISTS.DB", "Artists", 20);
            });
    });
    auto form = open("PR");
    ASSERT_TRUE(form);
    whenDialogShows([](QWidget& modal) {
        auto* prompt = qobject_cast<QInputDialog*>(&modal);
        ASSERT_TRUE(prompt);
        auto* edit = prompt->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        // Wide enough for the title in a bold title font, beside the frame's buttons.
        QFont bold = prompt->font();
        bold.setBold(true);
        EXPECT_GE(
            prompt->width(), QFontMetrics(bold).horizontalAdvance(prompt->windowTitle()) + 150);
        // With the old text selected, typing replaces "Artists". Of the 27 characters typed the
        // field takes the first 20, which end in the middle of "and".
        edit->selectAll();
        QTest::keyClicks(edit, "Recording artists and bands");
        EXPECT_EQ(edit->text(), "Recording artists an");
        // Only the end of the label is compared, since the notice about the full field comes after
        // whatever the label already says.
        EXPECT_TRUE(prompt->labelText().endsWith("The field is full: at most 20 characters."))
            << prompt->labelText().toStdString();
        prompt->accept();
    });
    QTest::mouseClick(&widgetOf(*form, "Ask"), Qt::LeftButton);
    EXPECT_EQ(answer, "Recording artists an");
    // The same notice also reaches the status line, and it is still there after the prompt has
    // been accepted.
    EXPECT_EQ(driver.mainWindow().statusText(), "The field is full: at most 20 characters.");
}

TEST_F(DesktopTest, AnExceptionAHandlerLetsEscapeIsShownAsAnInternalErrorAndTheDesktopGoesOn)
{
    int pushes = 0;
    define("EX", [&pushes](Form& form) {
        form.page()
            ->addButton("Throw", {100, 100, 1200, 450}, "Throw")
            .on(EventKind::PushButton, [&pushes](Event&) {
                ++pushes;
                // Qt does not support exceptions that pass through its event loop, so this one has
                // to be caught on its way out of the click. The box then shows the text that
                // what() gives.
                throw std::out_of_range("no item 7");
            });
    });
    auto form = open("EX");
    ASSERT_TRUE(form);
    // The second push shows that the first exception left the form open and its button working.
    // Each round schedules its own dismissal, because each push opens a new box.
    for (int push = 1; push <= 2; ++push) {
        SCOPED_TRACE(push);
        std::string seen;
        whenDialogShows([&seen](QWidget& modal) {
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_TRUE(box);
            seen = box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|"
                + (box->icon() == QMessageBox::Critical ? "stop" : "other");
            box->accept();
        });
        QTest::mouseClick(&widgetOf(*form, "Throw"), Qt::LeftButton);
        EXPECT_EQ(seen, "Internal Error|no item 7|stop");
        EXPECT_EQ(pushes, push);
        EXPECT_TRUE(form->isOpen());
    }
}

TEST_F(DesktopTest, AnExceptionFromAnyOtherEventIsShownAsAnInternalErrorToo)
{
    // An object that belongs to no form and throws on any event. With it the exception cannot be
    // caught by the code that runs a form's handlers, only where events are delivered.
    struct Throwing : QObject {
        bool event(QEvent*) override { throw std::runtime_error("bad event"); }
    } object;
    std::string seen;
    whenDialogShows([&seen](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_TRUE(box);
        seen = box->windowTitle().toStdString() + "|" + box->text().toStdString();
        box->accept();
    });
    QEvent event(QEvent::User);
    // The exception must not come out of this call: the box is shown and dismissed inside it, and
    // the event then counts as not handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&object, &event));
    EXPECT_EQ(seen, "Internal Error|bad event");
}

TEST_F(DesktopTest, WaitRunsANestedLoopWhileTheWaitingFormTakesNoInput)
{
    std::vector<std::string> log;
    define("SUB", [](Form& form) {
        form.page()
            ->addButton("Back", {100, 100, 1200, 450}, "Back")
            .on(EventKind::PushButton, [&form](Event&) { form.formReturn(); });
    });
    define("MAIN", [this, &log](Form& form) {
        form.page()
            ->addButton("Open", {100, 100, 1200, 450}, "Open")
            .on(EventKind::PushButton, [this, &form, &log](Event&) {
                FormRef sub(form.runtime());
                ASSERT_TRUE(sub.open("SUB", WinStyle::Hidden));
                sub.setPosition(500, 500, 6000, 4000);
                sub.bringToTop();
                // While the wait runs, the user works in the sub-form only.
                QTimer later;
                later.setSingleShot(true);
                QObject::connect(&later, &QTimer::timeout, [this, &form, &log, &sub] {
                    log.push_back(std::string("main enabled ")
                        + (driver.windowFor(form)->isEnabled() ? "yes" : "no"));
                    log.push_back(std::string("sub enabled ")
                        + (driver.windowFor(*sub.form())->isEnabled() ? "yes" : "no"));
                    QTest::mouseClick(&widgetOf(*sub.form(), "Back"), Qt::LeftButton);
                });
                // Started before wait, since nothing after wait runs until the sub-form returns.
                // The nested loop is what lets the timer fire.
                later.start(20);
                // Back calls formReturn, so the wait ends with Returned and not as if the user had
                // closed the form.
                log.push_back(sub.wait() == WaitResult::Returned ? "returned" : "closed");
                // Returning ends the wait but leaves the sub-form open, so its caller closes it
                // here. The transcript's "close SUB" confirms it.
                if (!sub.close())
                    form.message("Previous form already closed");
            });
    });
    auto form = open("MAIN");
    ASSERT_TRUE(form);
    QTest::mouseClick(&widgetOf(*form, "Open"), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string> {"main enabled no", "sub enabled yes", "returned"}));
    // The wait has to undo what it did: the main form takes input again and no modal level is left
    // over.
    EXPECT_TRUE(driver.windowFor(*form)->isEnabled());
    EXPECT_EQ(driver.modalDepth(), 0);
    EXPECT_NE(transcript.str().find("close SUB"), std::string::npos);
}

TEST_F(DesktopTest, TheCloseBoxAsksTheRuntimeWhichRunsTheCloseHandlers)
{
    std::vector<std::string> log;
    define("CB", [&log](Form& form) {
        form.on(EventKind::Close, [&log](Event& e) {
            // A form's handler can also be called as a prefilter, before the object an event is
            // meant for. Leaving those calls out keeps the log to the form's own closing.
            if (!e.isPreFilter())
                log.push_back("close handler");
        });
    });
    auto form = open("CB");
    ASSERT_TRUE(form);
    // Closes the Qt window, as its close box would, and not the model's form. The log shows that
    // the request still went through the form's handler.
    driver.windowFor(*form)->close();
    // Runs the events that are still pending, so that the closing is complete before the form and
    // its window are looked at.
    QApplication::processEvents();
    EXPECT_EQ(log, std::vector<std::string> {"close handler"});
    EXPECT_FALSE(form->isOpen());
    // Once the form is closed the driver has no window for it and the lookup gives null, so a
    // window pointer must not be kept across a close.
    EXPECT_EQ(driver.windowFor(*form), nullptr);
}
