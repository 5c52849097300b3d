// The report window on a report run through the runtime: the answer's first rows on its
// first page, the header band and the frame in their colours, paging, the greyed
// buttons and the page field, the keys that close it, Copy, its cascaded place and the
// Window menu, and the PDF export of a turned report.
#include "host/data/import/table_builder.h"
#include "host/qt/chart_view.h"
#include "host/qt/report_export.h"
#include "host/qt/report_window.h"
#include "host/report/drill.h"
#include "host/report/report.h"
#include "tests/host/qt/qt_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using host::data::Value;
using host::qt::ReportWindow;
using host::report::Rgb;

namespace {

// Builds a small answer table, runs the report module on it through the runtime's viewer, and
// checks the window that becomes active on the desktop. A test calls makeAnswer first, since the
// report is pointed at :PRIV:ANSWER.DB; it then opens the window and acts on it through its
// actions, keys or methods. The session, runtime, driver and transcript come from the base fixture
// and are shared by the helpers. Row i holds i, "name i" and i / 2, so the expected text of a row
// follows from its number alone.
class ReportTest : public DesktopTest {
protected:
    // The base has already made a fresh workspace with a :VELTA: directory of its own, so the
    // module is copied there from the build. copy_file throws when the source is missing or the
    // target exists, which fails the test before its body runs.
    ReportTest()
    {
        std::filesystem::copy_file(std::filesystem::path(VELTA_MODULE_DIR) / "VELTARP.VRL",
            workspace.velta() / "VELTARP.VRL");
    }

    /// ANSWER.DB with `rows` rows of `columns` fields (Id, Name, Half, then text).
    void makeAnswer(int rows, int columns = 3)
    {
        host::data::TableSchema schema;
        schema.fields = {*host::data::FieldDef::make("Id", "I"),
            *host::data::FieldDef::make("Name", "A20"), *host::data::FieldDef::make("Half", "N")};
        // Starts at 4 because three fields are fixed: 12 columns give Extra4 to Extra12, nine
        // more, and 3 or fewer add none. The loop that fills the rows keeps the same bounds, so
        // that a row has a value for each field.
        for (int c = 4; c <= columns; ++c)
            schema.fields.push_back(
                *host::data::FieldDef::make("Extra" + std::to_string(c), "A30"));
        host::data::TableBuilder builder(session);
        ASSERT_TRUE(builder.begin(":PRIV:ANSWER.DB", schema, true).ok());
        for (int i = 1; i <= rows; ++i) {
            std::vector<Value> row {i, "name " + std::to_string(i), i * 0.5};
            for (int c = 4; c <= columns; ++c)
                row.emplace_back("a text of some length " + std::to_string(c));
            ASSERT_TRUE(builder.append(row).ok());
        }
        ASSERT_TRUE(builder.finish().ok()) << "the table could not be built";
    }

    /// Runs VELTARP on ANSWER.DB as the query form does; the window it opened.
    ReportWindow* runReport(Rgb header = {192, 192, 192}, Rgb frame = {255, 255, 255})
    {
        host::report::Report report(session, &runtime.reportViewer());
        if (!report.load(":VELTA:VELTARP"))
            return nullptr;
        // The objects come from the loaded design, so load goes first, and the colours are set
        // before run so that the window opens with them.
        report.object("GTFHeader")->setColor(header);
        report.object("GTF")->setColor(frame);
        if (!report.object("GTF")->setTableName(":PRIV:ANSWER.DB") || !report.run())
            return nullptr;
        // Events are run so that the new window is shown and active before it is looked up. With
        // no active window, or with another kind such as a form in front, the result is null.
        QApplication::processEvents();
        QMdiSubWindow* active = driver.mainWindow().area().activeSubWindow();
        return active ? dynamic_cast<ReportWindow*>(active->widget()) : nullptr;
    }

    static QAction* tool(ReportWindow& window, const QString& text)
    {
        for (QAction* action : window.findChild<QToolBar*>()->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << "no tool " << text.toStdString();
        return nullptr;
    }
};

} // namespace

TEST_F(ReportTest, OpensOnTheFirstPageWithTheBandAndFrameInTheirColours)
{
    makeAnswer(1000);
    const Rgb header {128, 128, 255};
    const Rgb frame {255, 255, 160};
    ReportWindow* window = runReport(header, frame);
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isReadable());
    auto& pages = window->pages();
    const int64_t perPage = pages.rowsPerPage();
    // Rounded up, so that a part page counts: if 30 rows fitted a page, (1000 + 29) / 30 would
    // give 34 pages, the last with 10 rows.
    EXPECT_EQ(window->pageCount(), (1000 + perPage - 1) / perPage);
    std::vector<std::vector<Value>> rows;
    ASSERT_TRUE(pages.rows(0, rows));
    ASSERT_EQ(static_cast<int64_t>(rows.size()), perPage);
    EXPECT_EQ(rows[0], (std::vector<Value> {1, "name 1", 0.5}));
    EXPECT_EQ(transcript.str().substr(0, 24), "report \":PRIV:ANSWER.DB\"");

    // Sample the painted page: the band under the title, the first row under the band.
    const QImage page = window->page().grab().toImage();
    // A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel. The band is then sampled at 1380
    // / 15 = 92, halfway down its 360 twips, and the first row at 1590 / 15 = 106, 30 twips below
    // the band's end, clear of the edges.
    const double twip = window->page().logicalDpiY() / 1440.0;
    const int left = static_cast<int>((720 + 30) * twip);
    const int bandMiddle = static_cast<int>((720 + 480 + 180) * twip);
    const int rowTop = static_cast<int>((720 + 480 + 360 + 30) * twip);
    EXPECT_EQ(QColor(page.pixel(left, bandMiddle)), QColor(128, 128, 255));
    EXPECT_EQ(QColor(page.pixel(left, rowTop)), QColor(255, 255, 160));

    // The last page holds the rest.
    window->showPage(window->pageCount() - 1);
    ASSERT_TRUE(pages.rows(window->page().index(), rows));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back()[1].display(), "name 1000");
    window->showPage(window->pageCount() + 5);
    EXPECT_EQ(window->page().index(), window->pageCount() - 1);
}

TEST_F(ReportTest, AnEmptyAnswerHasOnePageWithItsHeaderAndSaysNoRowsMatch)
{
    makeAnswer(0);
    ReportWindow* window = runReport();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->pageCount(), 1);
    std::vector<std::string> texts;
    for (const auto& text : window->page().content().texts)
        texts.push_back(text.lines.front());
    EXPECT_EQ(texts,
        (std::vector<std::string> {
            "Velta Query", "Id", "Name", "Half", "No rows match.", "Page 1 of 1"}));
}

TEST_F(ReportTest, ButtonsGreyAtTheEndsAndThePageFieldTakesANumber)
{
    makeAnswer(200);
    ReportWindow* window = runReport();
    ASSERT_TRUE(window);
    ASSERT_GT(window->pageCount(), 2);
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("PageField"));
    ASSERT_TRUE(field);
    const auto enabled = [&] {
        return std::vector<bool> {tool(*window, "First")->isEnabled(),
            tool(*window, "Previous")->isEnabled(), tool(*window, "Next")->isEnabled(),
            tool(*window, "Last")->isEnabled()};
    };
    EXPECT_EQ(enabled(), (std::vector<bool> {false, false, true, true}));
    EXPECT_EQ(field->text(), "1");
    // Kept while the field shows 1 and First and Previous are grey; the same x on the last page
    // shows that neither another number nor the buttons' state shifts the field.
    const int fieldLeft = field->mapTo(window, QPoint(0, 0)).x();

    QTest::keyClick(window, Qt::Key_PageDown);
    EXPECT_EQ(window->page().index(), 1);
    EXPECT_EQ(enabled(), (std::vector<bool> {true, true, true, true}));

    tool(*window, "Last")->trigger();
    EXPECT_EQ(window->page().index(), window->pageCount() - 1);
    EXPECT_EQ(enabled(), (std::vector<bool> {true, true, false, false}));
    EXPECT_EQ(field->text(), QString::number(window->pageCount()));
    EXPECT_EQ(field->mapTo(window, QPoint(0, 0)).x(), fieldLeft);

    field->setFocus();
    // The old number is selected so that typing replaces it; otherwise the 2 would be added to the
    // digits already there. The field counts from 1 and the index from 0, so 2 gives index 1.
    field->selectAll();
    QTest::keyClicks(field, "2");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(window->page().index(), 1);
    // A number past the last page shows the last page.
    field->selectAll();
    QTest::keyClicks(field, QString::number(window->pageCount() + 7));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(window->page().index(), window->pageCount() - 1);
    EXPECT_EQ(field->text(), QString::number(window->pageCount()));
}

TEST_F(ReportTest, EscapeAndCtrlF4CloseTheWindow)
{
    makeAnswer(3);
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier},
        {"Ctrl+F4", Qt::Key_F4, Qt::ControlModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<ReportWindow> window = runReport();
        ASSERT_TRUE(window);
        window->setFocus();
        QTest::keyClick(window.data(), c.key, c.modifiers);
        QApplication::processEvents();
        // processEvents does not carry out deleteLater when no event loop is running, so the
        // deferred deletes are sent by hand. Without this the pointer could still be set although
        // the window had closed.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window);
    }
}

TEST_F(ReportTest, CopyPutsTheShownPagesRowsOnTheClipboard)
{
    makeAnswer(200);
    ReportWindow* window = runReport();
    ASSERT_TRUE(window);
    window->showPage(1);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
    const int64_t perPage = window->pages().rowsPerPage();
    ASSERT_EQ(lines.size(), perPage + 2); // the header, the rows, nothing after the last LF
    EXPECT_EQ(lines[0], "Id\tName\tHalf");
    // The second page starts at row perPage + 1; with 30 rows to a page the line would be 31, name
    // 31 and 15.5, parted by tabs. The first arg fills both %1 marks.
    EXPECT_EQ(lines[1],
        QStringLiteral("%1\tname %1\t%2")
            .arg(perPage + 1)
            .arg(static_cast<double>(perPage + 1) * 0.5));
}

TEST_F(ReportTest, OpensCascadedFromTheActiveWindowAndIsListedInTheWindowMenu)
{
    makeAnswer(3);
    define("RUNNER", [](host::ui::Form&) {});
    auto form = open("RUNNER");
    ASSERT_TRUE(form);
    QMdiArea& area = driver.mainWindow().area();
    QMdiSubWindow* formWindow = area.activeSubWindow();
    ASSERT_TRUE(formWindow);
    ReportWindow* first = runReport();
    ASSERT_TRUE(first);
    QMdiSubWindow* firstFrame = area.activeSubWindow();
    EXPECT_GT(firstFrame->pos().x(), formWindow->pos().x());
    EXPECT_GT(firstFrame->pos().y(), formWindow->pos().y());
    ReportWindow* second = runReport();
    ASSERT_TRUE(second);
    EXPECT_NE(area.activeSubWindow()->pos(), firstFrame->pos());

    QMenuBar* bar = driver.mainWindow().menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    // The Window menu, before the Help menu at the end of the bar.
    ASSERT_GE(bar->actions().size(), 2);
    QMenu* menu = bar->actions()[bar->actions().size() - 2]->menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), "&Window");
    // The menu is never popped up here, so its signal is sent by hand to let it bring its list of
    // windows up to date.
    emit menu->aboutToShow();
    QStringList items;
    QAction* checked = nullptr;
    for (QAction* action : menu->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        if (action->isChecked())
            checked = action;
    }
    EXPECT_EQ(items,
        (QStringList {
            "&Cascade", "&Tile", "-", "&1 RUNNER form", "&2 Velta Query", "&3 Velta Query"}));
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->text(), "&3 Velta Query");
    // Index 3 is the first window entry, after Cascade, Tile and the separator: the form, which
    // comes back to the front from behind both reports.
    menu->actions()[3]->trigger();
    EXPECT_EQ(area.activeSubWindow(), formWindow);
}

TEST_F(ReportTest, CascadeAfterTileKeepsEachWindowAtItsFormsSizeOrItsOwn)
{
    makeAnswer(3);
    define(
        "WIDE",
        [](host::ui::Form& form) {
            form.page()->addField("F", {100, 100, 2000, 300});
        },
        9000, 6000);
    auto form = open("WIDE");
    ASSERT_TRUE(form);
    QMdiArea& area = driver.mainWindow().area();
    auto* formWindow = dynamic_cast<host::qt::FormWindow*>(area.activeSubWindow());
    ASSERT_TRUE(formWindow);
    const QSize formSize = formWindow->formSize();
    ASSERT_TRUE(runReport());
    QMdiSubWindow* reportFrame = area.activeSubWindow();
    // Both sizes are taken before any arranging, for they are what cascade has to bring back after
    // tile may have changed them.
    const QSize reportSize = reportFrame->size();

    // Twice, as a user tried: neither window is ever smaller than the form or than it was.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        driver.mainWindow().arrangement().tile();
        EXPECT_GE(formWindow->width(), formSize.width());
        EXPECT_GE(formWindow->height(), formSize.height());
        driver.mainWindow().arrangement().cascade();
        EXPECT_EQ(formWindow->size(), formSize);
        EXPECT_EQ(reportFrame->size(), reportSize);
        EXPECT_EQ(formWindow->pos(), QPoint(0, 0));
        EXPECT_GT(reportFrame->pos().x(), 0);
        EXPECT_EQ(area.activeSubWindow(), reportFrame);
    }
}

TEST_F(ReportTest, TheReportMenuHoldsTheOutputsAndAnExportSaysWhatItWrote)
{
    makeAnswer(412);
    ReportWindow* window = runReport();
    ASSERT_TRUE(window);
    // The menu at the start of the bar holds the bar's own output actions, then what the
    // report shows beside its rows.
    auto* button = window->findChild<QToolButton*>(QStringLiteral("ReportMenu"));
    ASSERT_TRUE(button && button->menu());
    QStringList inMenu;
    for (QAction* action : button->menu()->actions()) {
        if (!action->isSeparator())
            inMenu << action->text();
    }
    EXPECT_EQ(inMenu,
        (QStringList {"Copy", "Print Preview...", "Print...", "Export PDF...", "Export CSV...",
            "Export XLSX...", "&Group By", "About This Answer at the &Start", "&Chart View",
            "Close"}));
    // The same pointer, not just the same text: bar and menu share one action, so its enabled
    // state and its handler agree in both places. Index 5 counts separators too, and none comes
    // before this entry.
    EXPECT_EQ(tool(*window, "Export XLSX..."), button->menu()->actions()[5]);

    // Export CSV: the status line says what it did, which is no write of the system's, and
    // the wait pointer it showed is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath("answer.csv");
    // Set up before exportCsv, which does not return until the dialog closes; the helper's timer
    // fires inside the dialog's own event loop.
    whenDialogShows([&dir](QWidget& modal) {
        auto* files = qobject_cast<QFileDialog*>(&modal);
        ASSERT_TRUE(files);
        // Typed into the dialog's name field, as a user would.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        name->setText(dir.filePath("answer.csv"));
        // accept is protected in QFileDialog but public in QDialog. The call through the base
        // class still reaches the file dialog's override, as it is virtual.
        static_cast<QDialog*>(files)->accept();
    });
    const std::string before = transcript.str();
    window->exportCsv();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(driver.mainWindow().statusText(), "Exported 412 rows to answer.csv.");
    EXPECT_EQ(transcript.str(), before);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReportTest, AWideReportExportsTurnedPagesToPdf)
{
    makeAnswer(130, 12);
    ReportWindow* window = runReport();
    ASSERT_TRUE(window);
    auto& pages = window->pages();
    EXPECT_GT(pages.sheet().width, pages.sheet().height);
    QTemporaryDir dir;
    QString error;
    const QString pdf = dir.filePath("answer.pdf");
    ASSERT_TRUE(host::qt::exportPdf(pages, "Answer", pdf, {}, error)) << error.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(content.startsWith("%PDF-"));
    // [^s] leaves out /Type /Pages, the node over the pages, so that the count is of page objects
    // alone.
    EXPECT_EQ(
        content.count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), pages.pageCount());
    // A4 turned: 842 points wide, 595 high.
    const auto box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                         .match(content);
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());

    // A stopped export leaves no file behind.
    const QString stopped = dir.filePath("stopped.pdf");
    EXPECT_FALSE(host::qt::exportPdf(
        pages, "Answer", stopped, [](int64_t) { return false; }, error));
    EXPECT_EQ(error, "The export was stopped.");
    EXPECT_FALSE(QFile::exists(stopped));
}

namespace {

/// Records what the report window drills into and shows the same answer again.
class RecordingDrill : public host::report::AnswerDrill {
public:
    // The values are recorded before anything can fail, so a test sees what was asked for even
    // when the load fails. The report handed in is then loaded and pointed at the same table, and
    // the answer is passed on to it; false means it could not be prepared.
    bool drill(const host::report::AnswerContext& answer,
        const std::vector<host::report::GroupValue>& values, host::report::Report& report,
        std::string&) override
    {
        drilled.push_back(values);
        if (!report.load(":VELTA:VELTARP")
            || !report.object("GTF")->setTableName(":PRIV:ANSWER.DB"))
            return false;
        report.setAnswer(answer);
        return true;
    }
    std::vector<std::vector<host::report::GroupValue>> drilled;
};

} // namespace

TEST_F(ReportTest, ChartGroupsAboutAndDrillDownOfAnAnswerWithASummary)
{
    makeAnswer(30);
    // Built here and not with runReport, because the answer's context has to be given to the
    // report before it runs.
    host::report::Report report(session, &runtime.reportViewer());
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ASSERT_TRUE(report.object("GTF")->setTableName(":PRIV:ANSWER.DB"));
    host::report::AnswerContext answer;
    // One entry for each column of the answer, in the same order: table, field and what the query
    // asked of it. Sm.. turns up in the About block as a condition, and calc sum marks Half as a
    // summary, which is no part of a group's values.
    answer.fields = {{"T.DB", "Id", ""}, {"T.DB", "Name", "Sm.."}, {"T.DB", "Half", "calc sum"}};
    answer.selectionChart = true;
    report.setAnswer(answer);
    RecordingDrill drill;
    runtime.setAnswerDrill(&drill);
    ASSERT_TRUE(report.run());
    QApplication::processEvents();
    auto* window
        = dynamic_cast<ReportWindow*>(driver.mainWindow().area().activeSubWindow()->widget());
    ASSERT_TRUE(window);
    auto& book = window->book();
    const int64_t rowPages = window->pages().pageCount();
    // The About block ends the report, naming the condition.
    ASSERT_EQ(book.pageCount(), rowPages + 1);
    host::report::PageContent about;
    ASSERT_TRUE(book.content(rowPages, about));
    std::string text;
    for (const auto& block : about.texts)
        text += block.lines.front() + "\n";
    EXPECT_NE(text.find("Name starts with Sm"), std::string::npos) << text;
    window->setAboutFirst(true);
    ASSERT_TRUE(book.content(0, about));
    EXPECT_EQ(about.texts.front().lines.front(), "About this answer");
    // With About in front the body moves back by one: book page 0 is no body page, hence -1, and
    // book page 1 is body page 0.
    EXPECT_EQ(book.bodyPage(0), -1);
    EXPECT_EQ(book.bodyPage(1), 0);
    window->setAboutFirst(false);

    // The Chart view: its chart prints as a page, and the main form's selection keeps it.
    EXPECT_FALSE(runtime.answerChart());
    window->showChart(true);
    ASSERT_TRUE(window->chartView());
    EXPECT_EQ(window->chartView()->spec().x, "Name");
    // Rows, chart and About: the chart takes index rowPages, so the About page moves to the end
    // after it.
    EXPECT_EQ(book.pageCount(), rowPages + 2);
    host::report::PageContent chart;
    ASSERT_TRUE(book.content(rowPages, chart));
    ASSERT_TRUE(chart.chart);
    EXPECT_EQ(chart.chart->categories.size(), host::report::MaxChartCategories);
    auto spec = window->chartView()->spec();
    spec.kind = host::report::ChartKind::Line;
    window->chartView()->setSpec(spec);
    // Called by hand with the changed spec; after it the runtime holds a chart, where it had none
    // before the view was opened.
    window->chartView()->onChanged(window->chartView()->spec());
    ASSERT_TRUE(runtime.answerChart());
    EXPECT_EQ(runtime.answerChart()->kind, host::report::ChartKind::Line);
    // Exported from the view as a PNG picture or an SVG drawing.
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(window->chartView()->exportTo(dir.filePath("chart.svg"), error))
        << error.toStdString();
    ASSERT_TRUE(window->chartView()->exportTo(dir.filePath("chart.png"), error))
        << error.toStdString();
    QFile svg(dir.filePath("chart.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray drawing = svg.readAll();
    EXPECT_TRUE(drawing.contains(">Half<") && drawing.contains(">name 30<")) << drawing.size();
    EXPECT_FALSE(QImage(dir.filePath("chart.png")).isNull());
    window->showChart(false);

    // A double click on the second row drills into its group values, the summary left out.
    int secondRow = -1;
    // Tries heights down the sheet in steps of 20 until one falls on row 2. Rows count from 1
    // here, so 2 is the second; if none is hit, -1 stays and the check below fails.
    for (int y = 0; y < book.sheet().height && secondRow < 0; y += 20) {
        if (window->pages().rowAt(0, y) == 2)
            secondRow = y;
    }
    ASSERT_GE(secondRow, 0);
    ASSERT_TRUE(window->drillAt(0, secondRow));
    ASSERT_EQ(drill.drilled.size(), 1u);
    EXPECT_EQ(drill.drilled[0],
        (std::vector<host::report::GroupValue> {
            {"T.DB", "Id", Value(2)}, {"T.DB", "Name", Value("name 2")}}));
    auto* drilled
        = dynamic_cast<ReportWindow*>(driver.mainWindow().area().activeSubWindow()->widget());
    ASSERT_TRUE(drilled);
    EXPECT_NE(drilled, window);

    // Group By: a header and a subtotal around each group; a subtotal drills into its group.
    ASSERT_TRUE(window->groupBy({"Name"}));
    ASSERT_TRUE(window->groupedPages());
    const auto& lines = window->groupedPages()->groups().lines();
    // The 30 names differ, so each group has one row and three lines: header, row, subtotal. 30 *
    // 3 plus one line more makes 91, and index 2 is the first group's subtotal.
    ASSERT_EQ(lines.size(), 30u * 3 + 1);
    EXPECT_EQ(lines[2].kind, host::report::GroupLine::Kind::Subtotal);
    EXPECT_EQ(lines[2].values[2], Value(0.5)); // Half's sum over the group
    int subtotal = -1;
    for (int y = 0; y < book.sheet().height && subtotal < 0; y += 20) {
        // Lines count from 0 here, unlike the rows above, so 2 is the same subtotal that was just
        // read from lines.
        if (window->groupedPages()->lineAt(0, y) == 2)
            subtotal = y;
    }
    ASSERT_TRUE(window->drillAt(0, subtotal));
    ASSERT_EQ(drill.drilled.size(), 2u);
    EXPECT_EQ(drill.drilled[1],
        (std::vector<host::report::GroupValue> {{"T.DB", "Name", Value("name 1")}}));
    // An empty list of fields ends the grouping. lines refers to data of the grouped pages, so it
    // is not to be used after this.
    ASSERT_TRUE(window->groupBy({}));
    EXPECT_FALSE(window->groupedPages());
    // drill is a local and the runtime outlives it, so the runtime's pointer is taken back before
    // the test ends.
    runtime.setAnswerDrill(nullptr);
}
