// The report window: the answer's first rows on its first page, the header band and
// the frame in their colours, paging, and the CSV and PDF exports.
#include "host/qt/answer_rows.h"
#include "host/qt/report_export.h"
#include "host/qt/report_window.h"
#include "qt_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using host::data::Value;
using host::qt::AnswerRows;
using host::qt::ReportSpec;
using host::qt::ReportWindow;
using testing_support::makeTable;

namespace {

class ReportTest : public DesktopTest {
protected:
    void makeAnswer(int rows)
    {
        std::vector<std::vector<Value>> values;
        for (int i = 1; i <= rows; ++i)
            values.push_back({i, "name " + std::to_string(i), i * 0.5});
        makeTable(
            session, ":PRIV:ANSWER.DB", {{"Id", "I"}, {"Name", "A20"}, {"Half", "N"}}, values);
    }
};

} // namespace

TEST_F(ReportTest, OpensOnTheFirstPageWithTheBandAndFrameInTheirColours)
{
    makeAnswer(1000);
    const QColor header(128, 128, 255);
    const QColor frame(255, 255, 160);
    ReportWindow* window = ReportWindow::open(
        driver, ":PRIV:ANSWER.DB", ReportSpec::standard("Answer", header, frame));
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isReadable());
    const auto& layout = window->page().layout();
    const int64_t perPage = layout.rowsPerPage();
    EXPECT_EQ(perPage, ReportSpec::standard("", header, frame).rowsPerPage());
    EXPECT_EQ(window->pageCount(), (1000 + perPage - 1) / perPage);
    EXPECT_EQ(layout.rowsOn(0), (std::pair<int64_t, int64_t> {1, perPage}));
    EXPECT_EQ(window->rows().row(1), (AnswerRows::Row {"1", "name 1", "0.5"}));
    EXPECT_EQ(window->rows().header(), (std::vector<std::string> {"Id", "Name", "Half"}));

    // Sample the painted page: the band under the title, the first row under the band.
    const QImage page = window->page().grab().toImage();
    const double twip = window->page().logicalDpiY() / 1440.0;
    const int left = static_cast<int>((720 + 30) * twip);
    const int bandMiddle = static_cast<int>((720 + 480 + 180) * twip);
    const int rowTop = static_cast<int>((720 + 480 + 360 + 30) * twip);
    EXPECT_EQ(QColor(page.pixel(left, bandMiddle)), header);
    EXPECT_EQ(QColor(page.pixel(left, rowTop)), frame);

    // The last page holds the rest.
    window->showPage(window->pageCount() - 1);
    const auto [first, count] = layout.rowsOn(window->page().index());
    EXPECT_EQ(first + count - 1, 1000);
    EXPECT_EQ(window->rows().row(1000)[1], "name 1000");
    EXPECT_TRUE(window->rows().row(1001).empty());
}

TEST_F(ReportTest, AnEmptyAnswerHasOnePageWithItsHeader)
{
    makeAnswer(0);
    ReportWindow* window = ReportWindow::open(
        driver, ":PRIV:ANSWER.DB", ReportSpec::standard("Answer", Qt::gray, Qt::white));
    ASSERT_TRUE(window->isReadable());
    EXPECT_EQ(window->pageCount(), 1);
    EXPECT_EQ(window->page().layout().rowsOn(0).second, 0);
}

TEST(CsvLineTest, QuotesOnlyWhatNeedsIt)
{
    struct Case {
        std::vector<std::string> fields;
        const char* line;
    } cases[] = {
        {{"a", "b"}, "a,b\r\n"},
        {{"a,b"}, "\"a,b\"\r\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        {{"two\nlines", ""}, "\"two\nlines\",\r\n"},
        {{"", ""}, ",\r\n"},
        {{"caf\xc3\xa9"}, "caf\xc3\xa9\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::qt::csvLine(c.fields).toStdString(), c.line);
}

TEST_F(ReportTest, ExportsEveryRowToCsvAndEveryPageToPdf)
{
    makeAnswer(130);
    AnswerRows rows(session);
    ASSERT_TRUE(rows.open(":PRIV:ANSWER.DB"));
    QTemporaryDir dir;
    QString error;
    const QString csv = dir.filePath("answer.csv");
    ASSERT_TRUE(host::qt::exportCsv(rows, csv, {}, error)) << error.toStdString();
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csvFile.readAll().split('\n');
    ASSERT_EQ(lines.size(), 132); // header, 130 rows, and nothing after the last CRLF
    EXPECT_EQ(lines[0], "Id,Name,Half\r");
    EXPECT_EQ(lines[130], "130,name 130,65\r");

    // A stopped export leaves no file behind.
    const QString stopped = dir.filePath("stopped.csv");
    EXPECT_FALSE(host::qt::exportCsv(
        rows, stopped, [](int64_t) { return false; }, error));
    EXPECT_FALSE(QFile::exists(stopped));

    const ReportSpec spec = ReportSpec::standard("Answer", Qt::gray, Qt::white);
    const QString pdf = dir.filePath("answer.pdf");
    ASSERT_TRUE(host::qt::exportPdf(rows, spec, pdf, {}, error)) << error.toStdString();
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray content = pdfFile.readAll();
    EXPECT_TRUE(content.startsWith("%PDF-"));
    const auto pages = QString::fromLatin1(content).count(
        QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
    EXPECT_EQ(pages, (130 + spec.rowsPerPage() - 1) / spec.rowsPerPage());
}
