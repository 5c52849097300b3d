// CSV import: what the reader accepts, the types it infers or is told, and the errors
// that name file, line and column and leave no table behind.
#include "host/data/import/table_import.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using namespace testing_support;

// Imports each case into a new table and reads it back through the session, so what is checked is
// the stored table and not just the reader's result.
TEST(CsvImport, ReadsRfc4180AndInfersTypes)
{
    // The expected fields are written as name and type, and a row as its values joined with a bar,
    // a blank value being empty. The key is empty unless a case sets it.
    struct Case {
        const char* name;
        std::string csv;
        Names fields;
        Names rows;
        Names key = {};
    };
    // An inferred text width is the longest value in characters, not bytes: São Paulo takes 10
    // bytes in UTF-8 but gives A9, and two\r\nlines gives A10 because the line break counts as
    // two. One value can decide a column: 0171 makes D text although 12 is a number, and
    // 3000000000 is beyond 32 bits, so Big becomes N. In the case with named types the star makes
    // Id the key, so row 1 is read back before row 2, and the blank Seq is filled with 1.
    const Case cases[] = {
        {"quotes, commas, doubled quotes and line breaks",
            "Name,Note\r\n\"Smith, J\",\"He said \"\"hi\"\"\"\r\n\"two\r\nlines\",\"a\nb\"\r\n",
            {"Name A10", "Note A12"}, {"Smith, J|He said \"hi\"", "two\r\nlines|a\nb"}},
        {"inferred types", "A,B,C,D,E\n1,1.5,2021-01-01,0171,x\n-2,3,2021-02-03 00:00:00,12,yy\n",
            {"A I", "B N", "C D", "D A4", "E A2"},
            {"1|1.5|2021-01-01|0171|x", "-2|3|2021-02-03|12|yy"}},
        {"blanks are blank and do not change the type", "Id,Maybe\n1,\n,7\n", {"Id I", "Maybe I"},
            {"1|", "|7"}},
        {"a column with no values", "A,Empty\nx,\ny,\n", {"A A1", "Empty A1"}, {"x|", "y|"}},
        {"too big for I is N", "Big\n3000000000\n1\n", {"Big N"}, {"3000000000", "1"}},
        {"leading zeros or plus stay text", "Code\n007\n+5\n", {"Code A3"}, {"007", "+5"}},
        {"a timestamp that is not midnight is @", "At\n2021-01-01 10:30:00\n", {"At @"},
            {"2021-01-01 10:30:00"}},
        {"width in characters", "City\nŁódź\nSão Paulo\n", {"City A9"}, {"Łódź", "São Paulo"}},
        {"longer than 255 is a memo", "Text\n" + std::string(300, 'x') + "\nshort\n", {"Text M"},
            {std::string(300, 'x'), "short"}},
        {"no trailing line break, blank lines and a byte order mark",
            "\xEF\xBB\xBFName\n\nA\n\r\nB", {"Name A1"}, {"A", "B"}},
        {"a lone CR stays in a quoted field and ends a record outside one", "A,B\r\"x\ry\",z\rw,v",
            {"A A3", "B A1"}, {"x\ry|z", "w|v"}},
        {"header only", "A,B\n", {"A A1", "B A1"}, {}},
        {"types named in the header",
            "Id:I*,Name:A5,Seq:+,When:@,Code\n2,b,,2021-01-01,x\n1,a,7,,y\n",
            {"Id I", "Name A5", "Seq +", "When @", "Code A1"},
            {"1|a|7||y", "2|b|1|2021-01-01 00:00:00|x"}, {"Id"}},
        {"a colon that names no type is part of the name", "Ratio:x,Rate:N\n1,2\n",
            {"Ratio:x I", "Rate N"}, {"1|2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new workspace for each case, since every case writes OUT and the import is told not to
        // overwrite.
        TempWorkspace ws;
        ws.writeFile(ws.root() / "in.csv", c.csv);
        ImportedTable imported;
        std::string error;
        ASSERT_TRUE(importCsv(ws.session(), ws.root() / "in.csv", "OUT", false, imported, error))
            << error;
        // The name was given without an extension, and the import adds .DB. The row count leaves
        // out the header and blank lines.
        EXPECT_EQ(imported.file, ws.work() / "OUT.DB");
        EXPECT_EQ(imported.rows, static_cast<int64_t>(c.rows.size()));
        Table table(ws.session());
        ASSERT_TRUE(table.attach("OUT.DB"));
        EXPECT_EQ(typeSpecs(table.schema()), c.fields);
        EXPECT_EQ(table.schema().key, c.key);
        EXPECT_EQ(rowsOf(ws.session(), "OUT.DB"), c.rows);
    }
}

// The import stores the 40 from the file as it is, and the table has to remember it as the highest
// number given out. Otherwise the next record would start again at a low number and could repeat
// one.
TEST(CsvImport, AnAutoincrementFieldNumbersOnAboveTheImportedValues)
{
    TempWorkspace ws;
    ws.writeFile(ws.root() / "links.csv", "TblName1:A12*,TblName2:A12*,Seq:+\nA.DB,B.DB,40\n");
    ImportedTable imported;
    std::string error;
    ASSERT_TRUE(importCsv(ws.session(), ws.root() / "links.csv", "L.DB", false, imported, error));
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("L.DB"));
    ASSERT_TRUE(cursor.edit());
    // Seq is left unset so that posting assigns it, giving 41. The second name differs from the
    // imported row's, as the two names form the key and a repeat would be refused.
    ASSERT_TRUE(cursor.insertRecord());
    ASSERT_TRUE(cursor.setValue("TblName1", Value("A.DB")));
    ASSERT_TRUE(cursor.setValue("TblName2", Value("C.DB")));
    ASSERT_TRUE(cursor.postRecord());
    EXPECT_EQ(cursor.value("Seq").integer(), 41);
}

// Covers errors in the header, in the shape of a record and in a single value. The column's name
// follows its number in brackets where one column is at fault, but not where the count of fields
// is wrong.
TEST(CsvImport, ABadRowNamesFileLineAndColumnAndLeavesNoTable)
{
    struct Case {
        const char* name;
        std::string csv;
        std::string error; // after "<file>:"
    };
    const Case cases[] = {
        {"too many fields", "A,B\n1,2\n1,2,3\n", "3: column 3: expected 2 fields, found 3"},
        {"too few fields", "A,B\n1\n", "2: column 2: expected 2 fields, found 1"},
        {"a line counted after a field with line breaks", "A,B\n\"x\ny\",1\n\"1\",2,3\n",
            "4: column 3: expected 2 fields, found 3"},
        {"a line counted after a field with a lone CR", "A,B\n\"x\ry\",1\n\"1\",2,3\n",
            "4: column 3: expected 2 fields, found 3"},
        {"an unclosed quote", "A,B\n1,2\n3,\"open\n4,5\n",
            "3: column 2 (B): the quoted field is never closed"},
        {"a quote inside a plain field", "A,B\n1,ab\"c\n",
            "2: column 2 (B): a quote inside a field that is not quoted"},
        {"text after a closing quote", "A,B\n\"ab\"c,1\n",
            "2: column 1 (A): a quoted field goes on after its closing quote"},
        {"invalid UTF-8", "A,B\n1,caf\xE9\n",
            "2: column 2 (B): the field is not valid UTF-8 text; --encoding latin1, cp1252 or "
            "utf-16 reads text in another encoding"},
        {"a value that is not its declared type", "Id:I,Name\n1,a\nabc,b\n",
            "3: column 1 (Id): \"abc\" is not a valid I"},
        {"a text longer than its declared width", "Name:A3\nabc\nabcd\n",
            "3: column 1 (Name): the text is longer than 3 characters"},
        {"a key that repeats", "Id:I*,Name\n1,a\n2,b\n1,c\n",
            "4: column 1 (Id): the key repeats an earlier row"},
        {"a column without a name", "A,,C\n1,2,3\n", "1: column 2: the column has no name"},
        {"names that repeat", "Name,NAME\n1,2\n", "1: field name \"NAME\" repeats"},
        {"a name longer than the query forms carry",
            "Id,ThisIsAVeryLongFieldNameThatHasFiftyThreeCharactersXX\n1,2\n",
            "1: column 2 (ThisIsAVeryLongFieldNameThatHasFiftyThreeCharactersXX): a field name "
            "can't have more than 40 characters; rename the column in the header line (NAME or "
            "NAME:TYPE)"},
        {"a name with a bar", "Id,Net|Gross:N\n1,2\n",
            "1: column 2 (Net|Gross): a field name can't hold \"|\"; rename the column in the "
            "header line (NAME or NAME:TYPE)"},
        {"a name with a line break", "Id,\"Net\nGross\"\n1,2\n",
            "1: column 2 (Net\nGross): a field name can't hold a line break; rename the column "
            "in the header line (NAME or NAME:TYPE)"},
        {"a name with a blank at its start", "Id, Net\n1,2\n",
            "1: column 2 ( Net): a field name can't start or end with a blank; rename the column "
            "in the header line (NAME or NAME:TYPE)"},
        {"a name with a blank at its end", "Id,Net \n1,2\n",
            "1: column 2 (Net ): a field name can't start or end with a blank; rename the column "
            "in the header line (NAME or NAME:TYPE)"},
        {"an empty file", "", "1: the file has no header line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        const auto csv = ws.root() / "bad.csv";
        ws.writeFile(csv, c.csv);
        ImportedTable imported;
        std::string error;
        EXPECT_FALSE(importCsv(ws.session(), csv, "BAD.DB", false, imported, error));
        // Compares the whole message, so a change to its wording has to be made here as well.
        EXPECT_EQ(error, csv.string() + ":" + c.error);
        // The CSV lies in the root directory, so the working directory must be quite empty. That
        // also holds for cases whose first rows are good, such as the repeated key, which shows up
        // only in the third.
        EXPECT_TRUE(std::filesystem::is_empty(ws.work())) << "something was left behind";
    }
}

TEST(CsvImport, RefusesToOverwriteUnlessTold)
{
    TempWorkspace ws;
    ws.writeFile(ws.root() / "a.csv", "A\n1\n");
    ws.writeFile(ws.root() / "b.csv", "A\n2\n3\n");
    ImportedTable imported;
    std::string error;
    ASSERT_TRUE(importCsv(ws.session(), ws.root() / "a.csv", "T.DB", false, imported, error));
    // This cursor stays open to the end of the test, so the overwrite below has to succeed while
    // the table is in use in the same session.
    TCursor open(ws.session());
    ASSERT_TRUE(open.open("T.DB"));
    // The name differs only in case and must still be taken for the existing table. The read that
    // follows shows that the refused import left the old row alone.
    EXPECT_FALSE(importCsv(ws.session(), ws.root() / "b.csv", "t.db", false, imported, error));
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"1"}));
    ASSERT_TRUE(importCsv(ws.session(), ws.root() / "b.csv", "T.DB", true, imported, error));
    EXPECT_EQ(column(ws.session(), "T.DB"), (Names {"2", "3"}));
    // Permission to overwrite does not extend to a name that leads out of the working directory.
    EXPECT_FALSE(importCsv(ws.session(), ws.root() / "b.csv", "../T.DB", true, imported, error));
}
