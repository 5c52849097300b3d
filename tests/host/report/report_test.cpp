// Reports loaded by name from the :VELTA: directory (the VELTARP the build makes),
// their named objects, and run() handing them to the viewer; paging of the rows and
// what each page shows.
#include "host/data/import/table_builder.h"
#include "host/report/grouped_pages.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using namespace host::report;
using host::data::Value;
using testing_support::makeTable;
using testing_support::Row;

// Loads report layouts into a scratch workspace, lays tables out on pages and compares the rows,
// texts and boxes with positions worked out from the layout. A paging test writes its table, loads
// a layout into a Report, opens ReportPages over it and then asks for pages by an index counted
// from 0, while table rows are numbered from 1. Reports, pages and cursors share the workspace's
// session, so a change made through a cursor shows in pages already open. run() ends in this
// viewer, which keeps the name of the frame's table, or an empty string where there is no frame.
class RecordingViewer : public ReportViewer {
public:
    void showReport(const Report& report) override
    {
        const ReportObject* frame = report.frame();
        shown.push_back(frame ? frame->tableName() : "");
    }
    std::vector<std::string> shown;
};

/// A short page of 11 rows of ROWS.DB under a title and a header band.
constexpr const char* SmallLayout = "velta-report 1\nreport\n  pageHeight 3000\n  margin 100\n"
                                    "object Title label\n  height 400\n"
                                    "object Frame tableframe\n  TableName \"ROWS.DB\"\n"
                                    "  rowHeight 200\n"
                                    "object Header band\n  of Frame\n  height 200\n";

// GoogleTest builds a fresh fixture for each test, so layouts and tables written by one do not
// reach the next. The members are built before the constructor's body runs, which is why the body
// can already use the workspace's directory.
class ReportTest : public ::testing::Test {
protected:
    ReportTest()
    {
        // copy_file throws when the source is missing or the target exists, so a layout that was
        // not built stops the test here and not in some later load.
        std::filesystem::copy_file(std::filesystem::path(VELTA_MODULE_DIR) / "VELTARP.VRL",
            workspace.velta() / "VELTARP.VRL");
    }
    testing_support::TempWorkspace workspace;
    RecordingViewer viewer;
    FixedWidthMeasure measure;
};

// One Report goes through the whole sequence: load, change its objects, a run that fails, then a
// run that succeeds. The table is made between the two runs so that its existence is what changes
// the result.
TEST_F(ReportTest, VeltarpOffersTheFrameAndItsHeader)
{
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP")) << report.lastError();
    ReportObject* frame = report.object("GTF");
    // Objects are found without regard to case: this spelling and the GTFHeader used further down
    // name the same band.
    ReportObject* header = report.object("gtfheader");
    ASSERT_TRUE(frame);
    ASSERT_TRUE(header);
    EXPECT_EQ(frame->kind(), ObjectKind::TableFrame);
    EXPECT_EQ(header->kind(), ObjectKind::Band);
    EXPECT_EQ(report.frame(), frame);
    EXPECT_EQ(report.headerOf(*frame), header);
    EXPECT_EQ(report.object("NoSuchObject"), nullptr);

    frame->setColor(colors::White);
    header->setColor(colors::Gray);
    EXPECT_TRUE(frame->setTableName(":priv:__velta.db"));
    // A band refuses a table name, and the refusal leaves the frame's own name alone, as the
    // viewer's record shows below.
    EXPECT_FALSE(header->setTableName("X.DB"));
    EXPECT_EQ(header->color(), colors::Gray);

    // Nothing to show until the answer exists.
    EXPECT_FALSE(report.run());
    // The failed run must stop before it reaches the viewer, so nothing may have been recorded.
    EXPECT_TRUE(viewer.shown.empty());
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", {{"Name", "A10"}}, {{"a"}});
    ASSERT_TRUE(report.run()) << report.lastError();
    // The viewer sees the name in the spelling given to setTableName, although the table was
    // created in capitals. The single entry also shows that the earlier run added none.
    EXPECT_EQ(viewer.shown, (std::vector<std::string> {":priv:__velta.db"}));
    // This report has neither a loaded layout nor a viewer; run() answers false and does not call
    // through the null pointer.
    EXPECT_FALSE(Report(workspace.session(), nullptr).run());
}

TEST_F(ReportTest, LoadFailsOnAMissingOrMalformedLayout)
{
    Report report(workspace.session(), &viewer);
    EXPECT_FALSE(report.load(":VELTA:NOSUCH"));
    EXPECT_FALSE(report.load(":VELTA:../VELTARP"));
    workspace.writeFile(workspace.velta() / "BROKEN.VRL", "velta-report 1\nobject GTF chart\n");
    // A good layout is loaded first so that the next load has something to drop. A failed load
    // must leave the report empty, not holding the previous layout's objects. The lower-case name
    // also shows that the file is found whatever the case.
    ASSERT_TRUE(report.load(":VELTA:veltarp"));
    EXPECT_FALSE(report.load(":VELTA:BROKEN"));
    EXPECT_NE(report.lastError().find("line 2"), std::string::npos) << report.lastError();
    EXPECT_FALSE(report.isLoaded());
    EXPECT_EQ(report.object("GTF"), nullptr);
    EXPECT_FALSE(report.run());
}

// 25 rows at 11 a page make pages of 11, 11 and 3. Index 1 therefore runs from row 12 to row 22,
// index 2 from row 23 to row 25, and index 3 is past the end.
TEST_F(ReportTest, PagesHoldTheRowsInTableOrder)
{
    workspace.writeFile(workspace.velta() / "SMALL.VRL", SmallLayout);
    std::vector<Row> rows;
    for (int i = 1; i <= 25; ++i)
        rows.push_back({i, "row " + std::to_string(i)});
    makeTable(workspace.session(), "ROWS.DB", {{"Number", "I"}, {"Label", "A30"}}, rows);

    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:SMALL"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_EQ(pages.fields().size(), 2u);
    EXPECT_EQ(pages.fields()[1].name, "Label");
    EXPECT_EQ(pages.pagesAcross(), 1);
    // (3000 - 2 * 100 - 400 - 200) / 200 rows.
    EXPECT_EQ(pages.rowsPerPage(), 11);
    EXPECT_EQ(pages.rowCount(), 25);
    EXPECT_EQ(pages.pageCount(), 3);

    std::vector<std::vector<Value>> page;
    ASSERT_TRUE(pages.rows(1, page));
    ASSERT_EQ(page.size(), 11u);
    EXPECT_EQ(page.front()[0].integer(), 12);
    EXPECT_EQ(page.back()[1].display(), "row 22");
    ASSERT_TRUE(pages.rows(2, page));
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page.back()[0].integer(), 25);
    // Asking past the last page is answered with false; it does not give an empty page, which is
    // what a table without rows gives for page 0 below.
    EXPECT_FALSE(pages.rows(3, page));

    // The pages follow the table as it changes.
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open("ROWS.DB"));
    // empty() on a cursor deletes the table's rows; it does not ask whether there are any. The
    // pages are not reopened afterwards, so the count of 1 that follows comes from the table as it
    // is now. A table without rows still has one page.
    ASSERT_TRUE(cursor.empty());
    EXPECT_EQ(pages.pageCount(), 1);
    ASSERT_TRUE(pages.rows(0, page));
    EXPECT_TRUE(page.empty());

    // The new name is tried with a second ReportPages, because it is open() that must fail when
    // the frame's table does not exist.
    report.object("Frame")->setTableName("GONE.DB");
    ReportPages missing(report, measure);
    EXPECT_FALSE(missing.open());
}

/// The texts of `page` that stand in the row band from `top` to `top + height`.
std::vector<std::string> textsBetween(const PageContent& page, int top, int height)
{
    // Top and height must both match exactly, so a text in a row grown taller than asked for is
    // left out. Only the first line of a wrapped text is returned. A blank cell counts too, as an
    // empty string, which keeps the results in step with the columns.
    std::vector<std::string> texts;
    for (const auto& text : page.texts) {
        if (text.box.y == top && text.box.height == height)
            texts.push_back(text.lines.front());
    }
    return texts;
}

TEST_F(ReportTest, APageShowsTheTitleTheHeaderTheRowsAndItsNumber)
{
    // Three narrow columns fit on an upright sheet, one page across. Bob's blank date must still
    // give a cell, and the two amounts must come out with two decimals.
    makeTable(workspace.session(), ":PRIV:__VELTA.DB",
        {{"Name", "A20"}, {"Born", "D"}, {"Paid", "$"}},
        {{"Ann", "1990-02-03", 12.5}, {"Bob", Value(), 3.0}});
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    report.object("GTFHeader")->setColor(Rgb {1, 2, 3});
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    EXPECT_LT(pages.sheet().width, pages.sheet().height);
    EXPECT_EQ(pages.pageCount(), 1);
    PageContent page;
    ASSERT_TRUE(pages.content(0, page));
    EXPECT_EQ(page.width, report.page().width);

    // VELTARP: the title (480 twips) above the band (360), the rows (300 each) below it.
    const int margin = report.page().margin;
    const int bandTop = margin + 480;
    const int rowsTop = bandTop + 360;
    EXPECT_EQ(textsBetween(page, margin, 480), (std::vector<std::string> {"Velta Query"}));
    EXPECT_EQ(
        textsBetween(page, bandTop, 360), (std::vector<std::string> {"Name", "Born", "Paid"}));
    EXPECT_EQ(textsBetween(page, rowsTop, 300),
        (std::vector<std::string> {"Ann", "1990-02-03", "12.50"}));
    EXPECT_EQ(
        textsBetween(page, rowsTop + 300, 300), (std::vector<std::string> {"Bob", "", "3.00"}));
    // The page number stands in a band 300 high that ends at the bottom margin, so its top is the
    // page height less the margin less 300.
    const int footTop = report.page().height - margin - 300;
    EXPECT_EQ(textsBetween(page, footTop, 300), (std::vector<std::string> {"Page 1 of 1"}));

    bool bandFilled = false;
    // A page can hold several filled boxes, so one match is enough. Both the place and the colour
    // are compared, which ties the fill to the colour set on the header above.
    for (const auto& fill : page.fills)
        bandFilled = bandFilled || (fill.box.y == bandTop && fill.color == Rgb {1, 2, 3});
    EXPECT_TRUE(bandFilled);
    for (const auto& text : page.texts) {
        if (text.box.y == rowsTop) {
            // In the first row the amount alone is set to the right; the name and the date stand
            // to the left.
            EXPECT_EQ(text.align, text.lines.front() == "12.50" ? Align::Right : Align::Left)
                << text.lines.front();
        }
    }
}

TEST_F(ReportTest, PagesAcrossRepeatTheFirstFieldAndAreNumberedInTurn)
{
    testing_support::FieldList fields;
    // Starting at 101 gives the names three digits each, so all the headings have the same length.
    for (int i = 1; i <= 30; ++i)
        fields.push_back({"Field" + std::to_string(100 + i), "A20"});
    std::vector<Row> rows;
    for (int r = 1; r <= 100; ++r)
        rows.push_back(Row(30, Value("row " + std::to_string(r) + " value")));
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", fields, rows);
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    EXPECT_GT(pages.sheet().width, pages.sheet().height);
    ASSERT_GT(pages.pagesAcross(), 1);
    // Pages are numbered across first and then down: with n pages across, index p shows column
    // band p % n of run p / n. The total must therefore be a whole number of runs.
    ASSERT_EQ(pages.pageCount() % pages.pagesAcross(), 0);

    // The second page across shows the first page's rows, the first field leading.
    std::vector<std::vector<Value>> first;
    std::vector<std::vector<Value>> across;
    ASSERT_TRUE(pages.rows(0, first));
    ASSERT_TRUE(pages.rows(1, across));
    EXPECT_EQ(first, across);
    PageContent page;
    ASSERT_TRUE(pages.content(1, page));
    const int bandTop = report.page().margin + 480;
    const auto header = textsBetween(page, bandTop, 360);
    ASSERT_GT(header.size(), 1u);
    EXPECT_EQ(header.front(), "Field101");
    // The second page across opens with the repeated first field and then goes on with fields that
    // the first page had no room for, so Field102 must not come next.
    EXPECT_NE(header[1], "Field102");
    // The sheet lies on its side here, so the foot is measured from the height of the page itself.
    EXPECT_EQ(textsBetween(page, page.height - report.page().margin - 300, 300),
        (std::vector<std::string> {"Page 2 of " + std::to_string(pages.pageCount())}));

    // The next run of rows starts on the page after the last one across, and the last
    // run ends with the last row.
    ASSERT_TRUE(pages.rows(pages.pagesAcross(), across));
    ASSERT_FALSE(across.empty());
    EXPECT_EQ(across.front()[0].display(), "row " + std::to_string(first.size() + 1) + " value");
    // rowsOn gives the number of the first row and the count of rows, so `last` is where the last
    // page starts. If it started at 91 with 10 rows, 91 + 10 - 1 would give 100.
    const auto [last, count] = pages.rowsOn(pages.pageCount() - 1);
    EXPECT_EQ(last + count - 1, 100);
    EXPECT_FALSE(pages.content(pages.pageCount(), page));
}

TEST_F(ReportTest, ARowIsAsTallAsItsLongestTextWhenTheTableIsMeasuredWhole)
{
    std::vector<Row> rows;
    // The long note is a single word of 400 letters, so it has to be broken inside the word. The
    // other 99 rows need one line each.
    for (int r = 1; r <= 100; ++r)
        rows.push_back({r, r == 2 ? std::string(400, 'w') : "short"});
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", {{"Id", "I"}, {"Note", "M"}}, rows);
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_EQ(pages.columns().rowLines, 3);
    // More rows on the first page than if every row took three lines.
    const auto [first, count] = pages.rowsOn(0);
    EXPECT_EQ(first, 1);
    // rowsPerPage() reckons with the tallest row for every row, so measured rows, nearly all of
    // them one line high, must fit more to the page.
    EXPECT_GT(count, pages.rowsPerPage());
    int64_t shown = 0;
    for (int64_t page = 0; page < pages.pageCount(); ++page)
        shown += pages.rowsOn(page).second;
    // The counts add up to the table's 100 rows only if no row is skipped or shown twice. This
    // holds for a table one page across; with more, the same rows would be counted once per page
    // across.
    EXPECT_EQ(shown, 100);

    PageContent page;
    ASSERT_TRUE(pages.content(0, page));
    std::vector<std::pair<int, std::size_t>> notes; // top and lines of each row's note
    for (const auto& text : page.texts) {
        // The conditions together leave the note cells: the title, the headings, the numbers and
        // the page number must not get in, or the indexes used below would point at other texts.
        if (!text.bold && text.align == Align::Left && text.box.x > report.page().margin + 500)
            notes.push_back({text.box.y, text.lines.size()});
    }
    ASSERT_GE(notes.size(), 3u);
    const int rowsTop = report.page().margin + 480 + 360;
    EXPECT_EQ(notes[0], (std::pair<int, std::size_t> {rowsTop, 1}));
    EXPECT_EQ(notes[1], (std::pair<int, std::size_t> {rowsTop + 300, 3}));
    // A row is 300 high with one line and grows by one line height for each further line. Row 2
    // has three lines, so row 3 starts 300 for row 1 plus 300 and two line heights for row 2 below
    // rowsTop.
    EXPECT_EQ(notes[2].first, rowsTop + 300 + 300 + 2 * measure.lineHeight());

    // Once the table has other rows than were measured, every row takes the tallest's lines.
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open(":PRIV:__VELTA.DB"));
    // Record 100 is far from the first page, yet deleting it is enough to set the measured heights
    // aside for that page too. The 99 rows left still fill it.
    ASSERT_TRUE(cursor.moveToRecord(100) && cursor.edit() && cursor.deleteRecord());
    ASSERT_TRUE(cursor.endEdit());
    EXPECT_EQ(pages.rowsOn(0).second, pages.rowsPerPage());
}

/// The texts of the cells below the header band on `page`, each with its lines joined by
/// blanks, top to bottom and left to right.
std::vector<std::string> cellTexts(const PageContent& page, int rowsTop)
{
    std::vector<std::string> texts;
    for (const auto& text : page.texts) {
        // The page number lies below rowsTop as well, so its position alone would not keep it out.
        if (text.bold || text.align == Align::Center || text.box.y < rowsTop)
            continue;
        std::string joined;
        for (const auto& line : text.lines)
            joined += (joined.empty() ? "" : " ") + line;
        // Joining with blanks restores the value when the lines were broken at blanks. A word
        // broken in the middle would come back with a blank too many.
        texts.push_back(joined);
    }
    return texts;
}

/// A text of `length` characters made of words of up to eight letters, different for
/// every `seed`.
std::string wordsOf(std::size_t length, int seed)
{
    std::string text;
    for (int word = 0; text.size() < length; ++word) {
        // Word n has 1 + (seed + n) % 8 letters. For length 10 and seed 3 that is "dddd", then
        // "eeeee", which with the blank between them makes exactly 10 characters and ends the
        // loop.
        const auto letters = static_cast<std::size_t>(1 + (seed + word) % 8);
        const auto letter = static_cast<char>('a' + (seed + word) % 26);
        text += (text.empty() ? "" : " ") + std::string(letters, letter);
    }
    // The cut can fall just after a word: length 5 with seed 3 gives "dddd" and a trailing blank.
    return text.substr(0, length);
}

TEST_F(ReportTest, EveryValueStandsWholeAndRowsAreAsTallAsTheirPageAcrossNeeds)
{
    // Thirty columns, the first five with texts of up to 71 characters, the rest short.
    testing_support::FieldList fields;
    for (int i = 1; i <= 30; ++i)
        fields.push_back({"Field" + std::to_string(100 + i), i <= 5 ? "A71" : "A10"});
    std::vector<Row> rows;
    for (int r = 1; r <= 60; ++r) {
        Row row;
        for (int i = 1; i <= 30; ++i) {
            // The long texts run from 20 to 71 characters, so the longest just fits an A71 column:
            // r = 7 and i = 2 give 20 + 51 % 52 = 71.
            const std::size_t length = i <= 5 ? static_cast<std::size_t>(20 + (r * 7 + i) % 52) : 6;
            std::string text = wordsOf(length, r * 31 + i);
            // A trailing blank would be lost in wrapping and the cell would no longer equal its
            // value, so a letter takes its place.
            if (!text.empty() && text.back() == ' ')
                text.back() = 'z';
            row.emplace_back(text);
        }
        rows.push_back(row);
    }
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", fields, rows);
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_GT(pages.pagesAcross(), 1);
    const auto& bands = pages.columns().bands;
    EXPECT_GT(bands.front().rowLines, 1);
    EXPECT_EQ(bands.back().rowLines, 1);

    // Every cell of every page reads as its value, and every value is on a page.
    const int rowsTop = report.page().margin + 480 + 360;
    // Multisets, since equal texts can occur in several cells and a repeated field is shown on
    // more than one page; each showing must be matched by one wanted value.
    std::multiset<std::string> wanted;
    std::multiset<std::string> shown;
    for (int64_t p = 0; p < pages.pageCount(); ++p) {
        const auto [first, count] = pages.rowsOn(p);
        // This has to stay a reference: the check on the last band further down compares
        // addresses, and a copy would never match.
        const ColumnBand& band = bands[static_cast<std::size_t>(p % pages.pagesAcross())];
        for (int64_t r = first; r < first + count; ++r) {
            // Row numbers start at 1 and the vector at 0, hence r - 1. The fields are indexes into
            // the row.
            for (std::size_t field : band.fields)
                wanted.insert(rows[static_cast<std::size_t>(r - 1)][field].display());
        }
        PageContent page;
        ASSERT_TRUE(pages.content(p, page));
        for (const auto& text : cellTexts(page, rowsTop)) {
            EXPECT_EQ(text.find("\xE2\x80\xA6"), std::string::npos) << text;
            shown.insert(text);
        }
        // The page across of short texts keeps one line a row: 300 twips.
        if (&band == &bands.back()) {
            for (const auto& text : page.texts) {
                if (!text.bold && text.box.y >= rowsTop && text.align == Align::Left) {
                    EXPECT_EQ(text.box.height, 300);
                }
            }
        }
    }
    EXPECT_EQ(shown, wanted);
}

TEST_F(ReportTest, ARowTallerThanAPageContinuesOnTheNext)
{
    const std::string tall = wordsOf(30000, 3);
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", {{"Id", "I"}, {"Note", "M"}},
        {{1, "short"}, {2, tall}, {3, "after"}});
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_GT(pages.pageCount(), 3);
    const int64_t last = pages.pageCount() - 1;
    // Row 2 does not begin in the space left under row 1; it starts on a page of its own. Row 3
    // likewise waits for a new page after the note ends.
    EXPECT_EQ(pages.rowsOn(0), (std::pair<int64_t, int64_t> {1, 1}));
    EXPECT_EQ(pages.rowsOn(last), (std::pair<int64_t, int64_t> {3, 1}));

    // The pages between hold row 2, each its part of the note, none past the page's foot.
    const int rowsTop = report.page().margin + 480 + 360;
    // The foot is where the page number's band begins, so a piece of the note may reach down to it
    // but not into it.
    const int foot = pages.sheet().height - report.page().margin - 300;
    std::string note;
    for (int64_t p = 1; p < last; ++p) {
        EXPECT_EQ(pages.rowsOn(p), (std::pair<int64_t, int64_t> {2, 1}));
        PageContent page;
        ASSERT_TRUE(pages.content(p, page));
        for (const auto& text : page.texts) {
            if (!text.bold && text.box.y >= rowsTop && text.align == Align::Left) {
                EXPECT_LE(text.box.bottom(), foot);
                for (const auto& line : text.lines)
                    note += (note.empty() ? "" : " ") + line;
            }
        }
    }
    // Equality shows that the pieces follow each other without loss or repetition. It relies on
    // the text ending in a letter: 30000 characters from seed 3 end exactly at the end of a word.
    EXPECT_EQ(note, tall);
}

TEST_F(ReportTest, AnEmptyTableSaysNoRowsMatchUnderItsHeader)
{
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", {{"Name", "A20"}, {"Total", "N"}}, {});
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_EQ(pages.pageCount(), 1);
    PageContent page;
    ASSERT_TRUE(pages.content(0, page));
    const int rowsTop = report.page().margin + 480 + 360;
    EXPECT_EQ(cellTexts(page, rowsTop), (std::vector<std::string> {"No rows match."}));
    // No bordered row: the grid ends under the header.
    for (const auto& rule : page.rules)
        EXPECT_LE(std::max(rule.y1, rule.y2), rowsTop);
}

TEST_F(ReportTest, OnATableTooLargeToMeasureALongTextIsSetSmallerToFitItsRow)
{
    // Row 3000 is not among the rows sampled: its note is longer than the sample showed.
    const std::string longNote = wordsOf(600, 5);
    host::data::TableSchema schema;
    schema.fields
        = {*host::data::FieldDef::make("Id", "I"), *host::data::FieldDef::make("Note", "M")};
    host::data::TableBuilder builder(workspace.session());
    ASSERT_TRUE(builder.begin(":PRIV:__VELTA.DB", schema).ok());
    // Six thousand rows are too many to measure whole, so the row height comes from a sample. Row
    // 3000 alone is long.
    for (int r = 1; r <= 6000; ++r)
        ASSERT_TRUE(builder.append({r, r == 3000 ? longNote : "short"}).ok());
    ASSERT_TRUE(builder.finish().ok());
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_EQ(pages.columns().rowLines, 1);
    // Rows are equally tall here, so the page follows by division. Were there 40 to a page, 2999 /
    // 40 gives index 74, which holds rows 2961 to 3000; without the - 1, row 3000 would be looked
    // for on the next page.
    const int64_t page = (3000 - 1) / pages.rowsPerPage();
    PageContent content;
    ASSERT_TRUE(pages.content(page, content));
    bool found = false;
    for (const auto& text : content.texts) {
        std::string joined;
        for (const auto& line : text.lines)
            joined += (joined.empty() ? "" : " ") + line;
        if (joined != longNote)
            continue;
        found = true;
        EXPECT_LT(text.scale, 1);
        EXPECT_EQ(text.box.height, 300);
        // All the lines of the shrunk note together take no more height than one line at full
        // size.
        EXPECT_LE(static_cast<int>(text.lines.size()) * text.lineHeight, measure.lineHeight());
    }
    // Without this the test would pass when the note is cut or absent, since the checks in the
    // loop would not run.
    EXPECT_TRUE(found);
}

} // namespace

TEST_F(ReportTest, GroupedPagesNeverStartAGroupInThePagesLastLines)
{
    workspace.writeFile(workspace.velta() / "SMALL.VRL", SmallLayout);
    // Groups of 1 to 5 rows: the 11 lines of a page end at every place of a group.
    std::vector<Row> rows;
    for (int group = 1; group <= 20; ++group) {
        // Group n has n % 5 + 1 rows: two for g1, one for g5. Twenty groups make four of each
        // size, 60 rows in all.
        for (int i = 0; i <= group % 5; ++i)
            rows.push_back({"g" + std::to_string(group), static_cast<double>(i) + 0.25});
    }
    makeTable(workspace.session(), "ROWS.DB", {{"Group", "A10"}, {"Amount", "N"}}, rows);
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:SMALL"));
    ReportPages pages(report, measure);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    GroupedPages grouped(pages);
    ASSERT_TRUE(grouped.build({"Group"})) << grouped.lastError();
    const auto& lines = grouped.groups().lines();
    std::vector<int64_t> seen;
    for (int64_t page = 0; page < grouped.pageCount(); ++page) {
        std::vector<int64_t> onPage;
        // The page is probed every 10 from top to bottom, finer than its rows of 200, so a line is
        // hit many times; only a change of line is kept. A negative answer means there is no line
        // at that height.
        for (int y = 0; y < 3000; y += 10) {
            const int64_t line = grouped.lineAt(page, y);
            if (line >= 0 && (onPage.empty() || onPage.back() != line))
                onPage.push_back(line);
        }
        ASSERT_FALSE(onPage.empty());
        SCOPED_TRACE("page " + std::to_string(page + 1));
        // A header has at least two lines of its group below it on its page.
        for (std::size_t i = 0; i < onPage.size(); ++i) {
            if (lines[static_cast<std::size_t>(onPage[i])].kind == GroupLine::Kind::Header) {
                // On a page of 11 lines a header at index 8 passes, as 8 + 2 is the last index,
                // and one at index 9 fails.
                EXPECT_LE(i + 2, onPage.size() - 1);
            }
        }
        PageContent content;
        ASSERT_TRUE(grouped.content(page, content));
        seen.insert(seen.end(), onPage.begin(), onPage.end());
    }
    // Every line once, in order, the grand total last.
    ASSERT_EQ(seen.size(), lines.size());
    // With the sizes equal, finding line i at place i rules out gaps, repeats and lines out of
    // order across the page breaks.
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], static_cast<int64_t>(i));
    EXPECT_EQ(lines.back().kind, GroupLine::Kind::GrandTotal);
    EXPECT_EQ(lines.back().rows, static_cast<int64_t>(rows.size()));
}
