// CSV as RFC 4180 writes it, tab-separated lines, a whole table written through a
// cursor, and exports to files that appear only when they are complete.
#include "host/data/import/table_builder.h"
#include "host/report/csv.h"
#include "host/report/table_export.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using host::data::Value;
using testing_support::makeTable;

TEST(Csv, QuotesFieldsThatNeedIt)
{
    // A comma, a quote or a line break makes a field need quotes, and quotes inside it are
    // doubled. Blanks at the ends and letters beyond ASCII do not, so they pass as they are.
    struct Case {
        const char* value;
        const char* field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {" padded ", " padded "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"Gonçalves", "Gonçalves"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::report::csvField(c.value), c.field) << c.value;
    std::string line;
    host::report::appendCsvLine(line, {"a", "b,c", ""});
    // The empty last field still gets its comma, so a reader finds three fields and not two.
    EXPECT_EQ(line, "a,\"b,c\",\r\n");
    // Both functions add to the end of the string, so it has to be emptied before the next check.
    line.clear();
    host::report::appendTabLine(line, {"a", "b\tc", "two\r\nlines", "", "d,\"e\""});
    // Tab-separated lines have no quoting, so a tab or line break inside a value would split it.
    // Such characters become one blank each, which is why "\r\n" leaves two, while commas and
    // quotes stay untouched. The line ends in "\n" alone.
    EXPECT_EQ(line, "a\tb c\ttwo  lines\t\td,\"e\"\n");
}

TEST(Csv, WritesATableInTableOrder)
{
    testing_support::TempWorkspace workspace;
    // The first name holds a comma and the second a quote, and one date is blank, so the written
    // table meets the quoting rules and an empty field in the middle of a line.
    makeTable(workspace.session(), "PEOPLE.DB",
        {{"Name", "A20"}, {"Born", "D"}, {"Paid", "N"}, {"Active", "L"}},
        {{"Köhler, Leonie", "1990-02-03", 12.5, Value::logical(true)},
            {"O\"Brien", Value(), 3.0, Value::logical(false)}});
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open("PEOPLE.DB"));
    std::ostringstream out;
    ASSERT_TRUE(host::report::writeCsv(cursor, out));
    // The field names come first. Numbers are written without needless decimals, 3.0 as 3, and the
    // blank date leaves nothing between its commas.
    EXPECT_EQ(out.str(),
        "Name,Born,Paid,Active\r\n"
        "\"Köhler, Leonie\",1990-02-03,12.5,True\r\n"
        "\"O\"\"Brien\",,3,False\r\n");
}

TEST(TableExport, WritesTheFileWholeOrLeavesNothing)
{
    testing_support::TempWorkspace workspace;
    {
        // The block ends the builder's life before a cursor opens the table it has built.
        host::data::TableBuilder builder(workspace.session());
        host::data::TableSchema schema;
        schema.fields
            = {*host::data::FieldDef::make("Id", "I"), *host::data::FieldDef::make("Name", "A20")};
        ASSERT_TRUE(builder.begin("ROWS.DB", schema).ok());
        // Ten thousand rows are enough for the progress callback to be heard more than once.
        for (int i = 1; i <= 10000; ++i)
            ASSERT_TRUE(builder.append({i, "name " + std::to_string(i)}).ok());
        ASSERT_TRUE(builder.finish().ok()) << "the table could not be built";
    }
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open("ROWS.DB"));
    const auto csv = workspace.root() / "rows.csv";
    std::vector<int64_t> heard;
    const host::data::Status exported = host::report::exportTable(
        cursor, host::report::ExportFormat::Csv, csv, [&heard](int64_t done) {
            heard.push_back(done);
            return true;
        });
    ASSERT_TRUE(exported.ok()) << exported.message();
    // Progress is told after each 4096 rows. The next step would be 12288, past the 10000 rows,
    // and there is no extra call at the end.
    EXPECT_EQ(heard, (std::vector<int64_t> {4096, 8192}));
    const std::string text = testing_support::TempWorkspace::readFile(csv);
    // The first 24 and last 18 bytes show that the header, the first rows and the very last row
    // reached the file.
    EXPECT_EQ(text.substr(0, 24), "Id,Name\r\n1,name 1\r\n2,nam");
    EXPECT_EQ(text.substr(text.size() - 18), "10000,name 10000\r\n");

    // Stopped, or into a folder that is not there: the old file stays, nothing is added.
    for (const auto format : {host::report::ExportFormat::Csv, host::report::ExportFormat::Xlsx}) {
        SCOPED_TRACE(static_cast<int>(format));
        // Returning false from the callback asks the export to stop. The target is the finished
        // rows.csv for both formats, so a partial write would show in the comparison with the
        // earlier text.
        const host::data::Status stopped
            = host::report::exportTable(cursor, format, csv, [](int64_t) { return false; });
        EXPECT_TRUE(stopped.is(host::data::StatusCode::Cancelled));
        EXPECT_EQ(stopped.message(), "The export was stopped.");
        EXPECT_EQ(testing_support::TempWorkspace::readFile(csv), text);
        // The empty callback means that nobody listens to the progress. The missing folder is not
        // made on the way; the count below would notice it.
        const host::data::Status missing = host::report::exportTable(
            cursor, format, workspace.root() / "missing" / "rows.csv", {});
        EXPECT_TRUE(missing.is(host::data::StatusCode::Gone)) << missing.message();
        EXPECT_NE(missing.message().find("can't be written"), std::string::npos)
            << missing.message();
        // Counts what stands directly in the workspace's root, where a temporary file left behind
        // by a stopped export would raise the number.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
            std::filesystem::directory_iterator(workspace.root()))
            ++files;
        EXPECT_EQ(files, 4u); // rows.csv beside the workspace's three folders
    }
}

TEST(TableExport, OffersANameFromTheTableAndAddsTheExtension)
{
    // The alias, the folders, the old extension and leading underscores are taken off, and the
    // case of the name is kept. When nothing is left, as with "___", the name becomes "Answer".
    struct Case {
        const char* table;
        const char* suggested;
    } names[] = {
        {":priv:__velta.db", "velta.pdf"},
        {":WORK:CUSTOMER.DB", "CUSTOMER.pdf"},
        {"ORDERS.DB", "ORDERS.pdf"},
        {":PRIV:___", "Answer.pdf"},
        {"dir/Sales 2024.db", "Sales 2024.pdf"},
    };
    for (const auto& c : names)
        EXPECT_EQ(host::report::suggestedFileName(c.table, ".pdf"), c.suggested) << c.table;

    // The extension is compared without case, so ANSWER.XLSX is left alone. Another extension is
    // not replaced but kept as part of the name: answer.csv becomes answer.csv.xlsx.
    struct Path {
        const char* typed;
        const char* saved;
    } paths[] = {
        {"/tmp/answer", "/tmp/answer.xlsx"},
        {"/tmp/answer.xlsx", "/tmp/answer.xlsx"},
        {"/tmp/ANSWER.XLSX", "/tmp/ANSWER.XLSX"},
        {"/tmp/answer.csv", "/tmp/answer.csv.xlsx"},
        {"x", "x.xlsx"},
    };
    for (const auto& c : paths)
        EXPECT_EQ(host::report::withExtension(c.typed, ".xlsx"), c.saved) << c.typed;
}

} // namespace
