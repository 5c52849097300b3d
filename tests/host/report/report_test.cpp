// Reports loaded by name from the :VELTA: directory (the VELTARP the build makes),
// their named objects, and run() handing them to the viewer; paging of the rows.
#include "host/report/report.h"
#include "host/report/report_pages.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

namespace {

using namespace host::report;
using host::data::Value;
using testing_support::makeTable;
using testing_support::Row;

class RecordingViewer : public ReportViewer {
public:
    void showReport(const Report& report) override
    {
        const ReportObject* frame = report.frame();
        shown.push_back(frame ? frame->tableName() : "");
    }
    std::vector<std::string> shown;
};

class ReportTest : public ::testing::Test {
protected:
    ReportTest()
    {
        std::filesystem::copy_file(std::filesystem::path(VELTA_MODULE_DIR) / "VELTARP.VRL",
            workspace.velta() / "VELTARP.VRL");
    }
    testing_support::TempWorkspace workspace;
    RecordingViewer viewer;
};

TEST_F(ReportTest, VeltarpOffersTheFrameAndItsHeader)
{
    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:VELTARP")) << report.lastError();
    ReportObject* frame = report.object("GTF");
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
    EXPECT_FALSE(header->setTableName("X.DB"));
    EXPECT_EQ(header->color(), colors::Gray);

    // Nothing to show until the answer exists.
    EXPECT_FALSE(report.run());
    EXPECT_TRUE(viewer.shown.empty());
    makeTable(workspace.session(), ":PRIV:__VELTA.DB", {{"Name", "A10"}}, {{"a"}});
    ASSERT_TRUE(report.run()) << report.lastError();
    EXPECT_EQ(viewer.shown, (std::vector<std::string> {":priv:__velta.db"}));
    EXPECT_FALSE(Report(workspace.session(), nullptr).run());
}

TEST_F(ReportTest, LoadFailsOnAMissingOrMalformedLayout)
{
    Report report(workspace.session(), &viewer);
    EXPECT_FALSE(report.load(":VELTA:NOSUCH"));
    EXPECT_FALSE(report.load(":VELTA:../VELTARP"));
    workspace.writeFile(workspace.velta() / "BROKEN.VRL", "velta-report 1\nobject GTF chart\n");
    ASSERT_TRUE(report.load(":VELTA:veltarp"));
    EXPECT_FALSE(report.load(":VELTA:BROKEN"));
    EXPECT_NE(report.lastError().find("line 2"), std::string::npos) << report.lastError();
    EXPECT_FALSE(report.isLoaded());
    EXPECT_EQ(report.object("GTF"), nullptr);
    EXPECT_FALSE(report.run());
}

TEST_F(ReportTest, PagesHoldTheRowsInTableOrder)
{
    workspace.writeFile(workspace.velta() / "SMALL.VRL",
        "velta-report 1\nreport\n  pageHeight 3000\n  margin 100\n"
        "object Title label\n  height 400\n"
        "object Frame tableframe\n  TableName \"ROWS.DB\"\n  rowHeight 200\n"
        "object Header band\n  of Frame\n  height 200\n");
    std::vector<Row> rows;
    for (int i = 1; i <= 25; ++i)
        rows.push_back({i, "row " + std::to_string(i)});
    makeTable(workspace.session(), "ROWS.DB", {{"Number", "I"}, {"Label", "A30"}}, rows);

    Report report(workspace.session(), &viewer);
    ASSERT_TRUE(report.load(":VELTA:SMALL"));
    ReportPages pages(report);
    ASSERT_TRUE(pages.open()) << pages.lastError();
    ASSERT_EQ(pages.columns().size(), 2u);
    EXPECT_EQ(pages.columns()[1].field.name, "Label");
    EXPECT_EQ(pages.columns()[1].widthChars, 30);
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
    EXPECT_FALSE(pages.rows(3, page));

    // The pages follow the table as it changes.
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open("ROWS.DB"));
    ASSERT_TRUE(cursor.empty());
    EXPECT_EQ(pages.pageCount(), 1);
    ASSERT_TRUE(pages.rows(0, page));
    EXPECT_TRUE(page.empty());

    report.object("Frame")->setTableName("GONE.DB");
    ReportPages missing(report);
    EXPECT_FALSE(missing.open());
}

} // namespace
