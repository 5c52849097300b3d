// CSV as RFC 4180 writes it, and a whole table written through a cursor.
#include "host/report/csv.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using host::data::Value;
using testing_support::makeTable;

TEST(Csv, QuotesFieldsThatNeedIt)
{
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
    EXPECT_EQ(line, "a,\"b,c\",\r\n");
}

TEST(Csv, WritesATableInTableOrder)
{
    testing_support::TempWorkspace workspace;
    makeTable(workspace.session(), "PEOPLE.DB",
        {{"Name", "A20"}, {"Born", "D"}, {"Paid", "N"}, {"Active", "L"}},
        {{"Köhler, Leonie", "1990-02-03", 12.5, Value::logical(true)},
            {"O\"Brien", Value(), 3.0, Value::logical(false)}});
    host::data::TCursor cursor(workspace.session());
    ASSERT_TRUE(cursor.open("PEOPLE.DB"));
    std::ostringstream out;
    ASSERT_TRUE(host::report::writeCsv(cursor, out));
    EXPECT_EQ(out.str(),
        "Name,Born,Paid,Active\r\n"
        "\"Köhler, Leonie\",1990-02-03,12.5,True\r\n"
        "\"O\"\"Brien\",,3,False\r\n");
}

} // namespace
