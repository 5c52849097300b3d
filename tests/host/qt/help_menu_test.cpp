// The application window's Help menu: each topic opens the manual's page, built into the
// desktop library, at its section in the help browser; Alt+H opens the menu from a form;
// links lead through the manual's pages and back.
#include "host/qt/help_browser.h"
#include "host/qt/main_window.h"
#include "tests/host/qt/qt_fixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

using namespace host::ui;

namespace {

QMenu* helpMenu(host::qt::MainWindow& window)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == "&Help")
            return action->menu();
    }
    return nullptr;
}

// The text at the top of the browser's view: the heading of the section it shows.
QString topLine(QTextBrowser& text)
{
    QTextCursor cursor = text.cursorForPosition(QPoint(4, 4));
    cursor.select(QTextCursor::BlockUnderCursor);
    return cursor.selectedText().trimmed();
}

} // namespace

TEST_F(DesktopTest, EachHelpTopicOpensItsSectionOfTheManual)
{
    host::qt::MainWindow& window = driver.mainWindow();
    QMenu* menu = helpMenu(window);
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction* action : menu->actions())
        labels << action->text();
    EXPECT_EQ(labels,
        (QStringList {
            "&Writing conditions", "&Counts and totals", "&Joining tables", "&Keyboard"}));

    struct Case {
        const char* item;
        const char* heading; // at the top of the view
        const char* holds; // a phrase of the page
    } cases[] = {
        {"&Writing conditions", "Writing conditions", "like Smith"},
        {"&Counts and totals", "Counts and totals", "calc count"},
        {"&Joining tables", "Joining tables", "example element"},
        {"&Keyboard", "Keyboard", "Shift+F1"},
    };
    host::qt::HelpBrowser* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(window.chooseOwnMenu("&Help", c.item));
        host::qt::HelpBrowser* help = window.helpBrowser();
        ASSERT_TRUE(help);
        // One browser for every topic.
        if (!first)
            first = help;
        EXPECT_EQ(help, first);
        EXPECT_TRUE(help->isVisible());
        QTextBrowser& text = help->text();
        EXPECT_TRUE(text.toPlainText().contains(c.holds));
        QTest::qWait(50);
        EXPECT_GT(text.verticalScrollBar()->value(), 0);
        EXPECT_EQ(topLine(text), c.heading);
    }
}

TEST_F(DesktopTest, TheHelpBrowserFollowsTheManualsLinksAndGoesBack)
{
    host::qt::MainWindow& window = driver.mainWindow();
    ASSERT_TRUE(window.chooseOwnMenu("&Help", "&Joining tables"));
    QTextBrowser& text = window.helpBrowser()->text();
    const QUrl start = text.source();
    EXPECT_EQ(start.fileName(), "velta-query.7.html");
    // Every page of the manual is there, velta-admin(7) among them.
    text.setSource(QUrl("velta-admin.7.html"));
    EXPECT_EQ(text.source().fileName(), "velta-admin.7.html");
    EXPECT_TRUE(text.toPlainText().contains("velta catalogue add"));
    EXPECT_TRUE(text.isBackwardAvailable());
    text.backward();
    EXPECT_EQ(text.source(), start);
    // The contents page names every page.
    text.setSource(QUrl("index.html"));
    for (const char* page : {"velta(1)", "velta-query(7)", "velta-admin(7)", "velta-script(5)"})
        EXPECT_TRUE(text.toPlainText().contains(page)) << page;
}

TEST_F(DesktopTest, AltHOpensTheHelpMenuFromAForm)
{
    define("KEYS", [](Form&) {});
    auto form = open("KEYS");
    ASSERT_TRUE(form);
    QTest::keyClick(&viewOf(*form), Qt::Key_H, Qt::AltModifier);
    EXPECT_NE(transcript.str().find("menu \"&Help\""), std::string::npos);
}
