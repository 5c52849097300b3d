// Importing files as people have them: delimiters other than commas, encodings other
// than UTF-8, null markers, dates in many forms, times, timestamps, logicals, decimal
// commas, JSON; the types each gets and its values read back; and the file read again
// when a value past the first records breaks the type they showed.
#include "host/data/import/table_import.h"
#include "host/data/import/table_names.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using namespace testing_support;

namespace {

/// UTF-8 text as UTF-16 with its byte order mark (characters of the first plane only).
std::string utf16(const std::string& text, bool bigEndian)
{
    // The mark is U+FEFF in the chosen byte order, FE FF with the high byte first and FF FE with
    // the low byte first. Neither form holds a zero byte, so the C literal reaches the string
    // whole.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // The loop has no step of its own: i moves by the length of the sequence just decoded, which
    // lands on the next lead byte as long as the text is valid UTF-8.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        uint32_t point = lead;
        size_t length = 1;
        // 0xE0 is tested before 0xC0 because the lead of a three-byte sequence passes both tests.
        // A lead below 0xC0 is taken as ASCII and stands for itself.
        if (lead >= 0xE0) {
            point = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xC0) {
            point = lead & 0x1F;
            length = 2;
        }
        // Each following byte adds its low six bits. "Ł" is C5 81: the lead leaves 0x05, and (0x05
        // << 6) | 0x01 gives 0x141, which goes out as 41 01 in little-endian order.
        for (size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += length;
        const char high = static_cast<char>(point >> 8), low = static_cast<char>(point & 0xFF);
        // The braces make a string of exactly two characters, so the zero high byte of an ASCII
        // character is kept instead of ending the text.
        out += bigEndian ? std::string {high, low} : std::string {low, high};
    }
    return out;
}

/// Each field as "Name TYPE" and its note, if any, in parentheses.
Names fieldsOf(const ImportedTable& imported)
{
    // The result follows the order of imported.fields. A field without a note gives "Id I", one
    // with a note "Delay I (NA as blank)"; the test of late values cuts at " (" to get the bare
    // type back.
    Names out;
    for (const auto& field : imported.fields)
        out.push_back(field.def.name + " " + field.def.typeSpec()
            + (field.note.empty() ? "" : " (" + field.note + ")"));
    return out;
}

// The tables below fill this by position, so the order of the members matters: a case that names
// its own file has to give options first, if only as {}. In rows the fields are joined with "|",
// and a blank is an empty piece.
struct Case {
    const char* name;
    std::string file; // its text
    Names fields; // as the import tells them
    Names rows; // read back from the table
    ImportOptions options = {};
    const char* fileName = "in.csv";
};

// This returns void because ASSERT_TRUE needs it to. A failed ASSERT_TRUE leaves the whole
// function, so the cases after it don't run, while a failed EXPECT_EQ lets them go on. A new
// workspace for each case lets them all write to OUT.
void runCases(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        const auto file = ws.root() / c.fileName;
        ws.writeFile(file, c.file);
        ImportedTable imported;
        std::string error;
        ASSERT_TRUE(importFile(ws.session(), file, "OUT", c.options, imported, error)) << error;
        EXPECT_EQ(fieldsOf(imported), c.fields);
        // The table is opened again by its name, so types and rows are checked as they were
        // stored, not only as importFile reports them.
        Table table(ws.session());
        ASSERT_TRUE(table.attach("OUT.DB"));
        EXPECT_EQ(typeSpecs(table.schema()), typeSpecs(imported.schema));
        EXPECT_EQ(rowsOf(ws.session(), "OUT.DB"), c.rows);
    }
}

// The parameter is a plain function pointer, which a lambda converts to only if it captures
// nothing. It lets a case change one option in the middle of an initializer list and keep the
// defaults of the others.
ImportOptions with(void (*set)(ImportOptions&))
{
    ImportOptions options;
    set(options);
    return options;
}

} // namespace

TEST(FileImport, ReadsDelimitersEncodingsAndByteOrderMarks)
{
    // Widths count characters after decoding, not bytes: "José" is A4 though it takes five bytes
    // in UTF-8. With ',' given, the ';' in "A;B,C" belongs to the field name. A byte order mark
    // must not end up in the first name, which is why "Id" is expected bare.
    runCases({
        {"semicolons", "Id;Name;Note\n1;Ann;a, b\n2;Bob;c\n", {"Id I", "Name A3", "Note A4"},
            {"1|Ann|a, b", "2|Bob|c"}},
        {"tabs", "Id\tCity\n1\tOslo\n2\t\"Rio, RJ\"\n", {"Id I", "City A7"},
            {"1|Oslo", "2|Rio, RJ"}},
        {"bars", "A|B\n1|x\n", {"A I", "B A1"}, {"1|x"}},
        {"a delimiter given", "A;B,C\n1;2,3\n", {"A;B A3", "C I"}, {"1;2|3"},
            with([](ImportOptions& o) { o.delimiter = ','; })},
        {"Latin-1", "Name,City\nJos\xE9,S\xE3o Paulo\n", {"Name A4", "City A9"}, {"José|São Paulo"},
            with([](ImportOptions& o) { o.encoding = "latin1"; })},
        {"Windows-1252", "Price\n\x80 5\n\x93quoted\x94\n", {"Price A8"}, {"€ 5", "“quoted”"},
            with([](ImportOptions& o) { o.encoding = "cp1252"; })},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBFId,Name\n1,Zoë\n", {"Id I", "Name A3"}, {"1|Zoë"}},
        {"UTF-16, little-endian", utf16("Id,Name\r\n1,Zoë\r\n2,Łódź\r\n", false),
            {"Id I", "Name A4"}, {"1|Zoë", "2|Łódź"}},
        {"UTF-16, big-endian", utf16("Id;Name\n7;Ève\n", true), {"Id I", "Name A3"}, {"7|Ève"}},
    });
}

TEST(FileImport, InfersTheTypesOfValuesAsPeopleWriteThem)
{
    // A day past 12 settles the order for the whole column: 03/15/2020 can only be month first, so
    // 04/01/2021 beside it is 1 April. Where no value settles it, the column stays text unless
    // dateOrder is given. One value can also turn a column into text: the 16-digit number makes
    // "7" text too. Null markers that were not given blank a numeric column but leave a text
    // column as it is.
    runCases({
        {"NA, N/A and NULL in a numeric column are blank", "Delay\n5\nNA\n-3\nN/A\nnull\n",
            {"Delay I (NA as blank)"}, {"5", "", "-3", "", ""}},
        {"and in a text column stay text", "Name\nAnn\nNA\n", {"Name A3"}, {"Ann", "NA"}},
        {"markers given are blank everywhere", "Qty,Note\n1,-\n-,x\n", {"Qty I", "Note A1"},
            {"1|", "|x"}, with([](ImportOptions& o) { o.nullMarkers = {"-"}; })},
        {"ISO dates", "Day\n2020-03-15\n2021-12-31\n", {"Day D"}, {"2020-03-15", "2021-12-31"}},
        {"m/d/yyyy, settled by a day past 12", "Day\n03/15/2020\n04/01/2021\n", {"Day D"},
            {"2020-03-15", "2021-04-01"}},
        {"d/m/yyyy, settled by a day past 12", "Day\n15/03/2020\n01/04/2021\n", {"Day D"},
            {"2020-03-15", "2021-04-01"}},
        {"d.m.yyyy", "Day\n15.03.2020\n1.4.2021\n", {"Day D"}, {"2020-03-15", "2021-04-01"}},
        {"Mon d yyyy", "Day\nJan 1 2000\n\"Mar 15, 2020\"\nSeptember 9 2009\n", {"Day D"},
            {"2000-01-01", "2020-03-15", "2009-09-09"}},
        {"d Mon yyyy", "Day\n1 Jan 2000\n15-Mar-2020\n", {"Day D"}, {"2000-01-01", "2020-03-15"}},
        {"yyyy/m/d", "Day\n2020/3/15\n", {"Day D"}, {"2020-03-15"}},
        {"dates that read both ways stay text", "When\n03/04/2020\n05/06/2020\n",
            {"When A10 (dates both as m/d/yyyy and as d/m/yyyy, kept as text: --date-order "
             "settles it)"},
            {"03/04/2020", "05/06/2020"}},
        {"until the order is given", "When\n03/04/2020\n05/06/2020\n", {"When D"},
            {"2020-04-03", "2020-06-05"},
            with([](ImportOptions& o) { o.dateOrder = DateOrder::DayMonthYear; })},
        {"two-digit years first", "When\n20/03/15\n", {"When D"}, {"2020-03-15"},
            with([](ImportOptions& o) { o.dateOrder = DateOrder::YearMonthDay; })},
        {"timestamps with a blank or a T",
            "At\n2015-01-01 01:00:00\n2015-01-01T02:30\n03/15/2020 13:45\n", {"At @"},
            {"2015-01-01 01:00:00", "2015-01-01 02:30:00", "2020-03-15 13:45:00"}},
        {"dates among timestamps", "At\n2015-01-01\n2015-01-02 10:00:00\n", {"At @"},
            {"2015-01-01 00:00:00", "2015-01-02 10:00:00"}},
        {"times", "At\n13:45\n8:05:30\n", {"At T"}, {"13:45:00", "08:05:30"}},
        {"yes/no and true/false", "Paid,Ok\nYes,true\nno,FALSE\n", {"Paid L", "Ok L"},
            {"True|True", "False|False"}},
        {"a decimal comma", "Price;Qty\n3,14;2\n-0,5;3\n", {"Price N", "Qty I"},
            {"3.14|2", "-0.5|3"}, with([](ImportOptions& o) { o.decimalPoint = ','; })},
        {"a decimal comma in a quoted field", "Price,Qty\n\"3,14\",2\n", {"Price N", "Qty I"},
            {"3.14|2"}, with([](ImportOptions& o) { o.decimalPoint = ','; })},
        {"without it, text", "Price;Qty\n3,14;2\n",
            {"Price A4 (text: \"3,14\" has a decimal comma; --decimal , reads such values as "
             "numbers)",
                "Qty I"},
            {"3,14|2"}},
        {"numbers too long for a double are codes", "Card\n1234567890123456\n7\n", {"Card A16"},
            {"1234567890123456", "7"}},
    });
}

TEST(FileImport, TypesFilesThatRWritesAsRTypesThem)
{
    // write.csv quotes the header and every text, "NA" too, and writes a missing value
    // of any type as an unquoted NA, a number with up to 15 significant digits.
    const std::string countries
        = "\"country\",\"continent\",\"pop\",\"change\",\"lat\",\"year\",\"member\","
          "\"joined\"\n"
          "\"Canada\",\"NA\",38005238,0.899999999999999,56.130366,2020,TRUE,\"1945-11-09\"\n"
          "\"Namibia\",\"AF\",NA,-5.4223198890686035,-22.95764,2020,FALSE,NA\n"
          "\"Chile\",\"SA\",19116201,1e-05,NA,NA,NA,\"1945-10-24\"\n"
          "\"Kenya\",NA,53771296,NA,-0.023559,2019,TRUE,\"1963-12-16\"\n";
    // Quotes decide here: in the first case the quoted "NA" stays text while the bare NA in the
    // same column is blank. Given markers override that. In the last case even the quoted "NA"
    // becomes blank, which leaves continent at A1, and "-" is no marker, so pop turns into text.
    // That case reuses the header by cutting countries just after its first line break.
    runCases({
        {"write.csv", countries,
            {"country A7", "continent A2 (NA as blank)", "pop I (NA as blank)",
                "change N (NA as blank)", "lat N (NA as blank)", "year I (NA as blank)",
                "member L (NA as blank)", "joined D (NA as blank)"},
            {"Canada|NA|38005238|0.899999999999999|56.130366|2020|True|1945-11-09",
                "Namibia|AF||-5.4223198890686035|-22.95764|2020|False|",
                "Chile|SA|19116201|1e-05||||1945-10-24",
                "Kenya||53771296||-0.023559|2019|True|1963-12-16"}},
        {"a column of NA alone", "\"id\",\"note\"\n1,NA\n2,NA\n", {"id I", "note A1 (NA as blank)"},
            {"1|", "2|"}},
        {"without quotes an NA is text in a text column",
            "country,continent\nCanada,NA\nChile,SA\n", {"country A6", "continent A2"},
            {"Canada|NA", "Chile|SA"}},
        {"--null sets the markers",
            countries.substr(0, countries.find('\n') + 1)
                + "\"Canada\",\"NA\",-,0.5,1,2020,TRUE,\"1945-11-09\"\n",
            {"country A6", "continent A1", "pop A1", "change N", "lat I", "year I", "member L",
                "joined D"},
            {"Canada||-|0.5|1|2020|True|1945-11-09"},
            with([](ImportOptions& o) { o.nullMarkers = {"NA"}; })},
    });
}

TEST(FileImport, ReadsEveryValueTheQueryLanguageTakesForAGivenType)
{
    runCases({
        {"header types", "Day:D,At:T,Ok:L,Qty:I,Price:N\n03/15/20,13:45,Yes,+5,1e3\n",
            {"Day D", "At T", "Ok L", "Qty I", "Price N"}, {"2020-03-15|13:45:00|True|5|1000"}},
        {"types given by name, one a key", "Id,Code,When\n2,007,2015-01-01T10:00:00\n1,8,\n",
            {"Id I", "Code I", "When @"}, {"1|8|", "2|7|2015-01-01 10:00:00"},
            with([](ImportOptions& o) {
                // "id" finds the column Id, so case does not matter in these names. The star makes
                // Id a key, which is why record 1 is expected before record 2 although the file
                // has them the other way round.
                o.types = {{"id", "I*"}, {"Code", "I"}, {"When", "@"}};
            })},
        {"a given date type reads the order its values show", "Day\n15/03/2020\n", {"Day D"},
            {"2020-03-15"}, with([](ImportOptions& o) {
                // D fixes the type but not the order of day and month; the 15 in first place shows
                // that the day comes first.
                o.types = {{"Day", "D"}};
            })},
    });
}

TEST(FileImport, ReadsJsonArraysAndJsonLines)
{
    // Fields come in the order in which they first appear, so Score, found only in the second
    // object, is last and blank in the first row. Nested values are kept as compact JSON text:
    // ["a","b"] has nine characters, hence A9. The empty line between JSON Lines makes no row, and
    // the last case shows JSON recognized under a .txt name.
    runCases({
        {"an array of objects",
            R"([{"Id": 1, "Name": "Ann", "Tags": ["a", "b"], "Ok": true, "At": {"x": 1}},
                {"Id": 2, "Name": null, "Score": 2.5}])",
            {"Id I", "Name A3", "Tags A9", "Ok L", "At A7", "Score N"},
            {"1|Ann|[\"a\",\"b\"]|True|{\"x\":1}|", "2|||||2.5"}, {}, "in.json"},
        {"JSON Lines", "{\"a\": 1}\n\n{\"a\": 2, \"b\": \"x\"}\n", {"a I", "b A1"}, {"1|", "2|x"},
            {}, "in.jsonl"},
        {"one object", "{\"Name\": \"Ann\", \"Born\": \"1 Jan 2000\"}", {"Name A3", "Born D"},
            {"Ann|2000-01-01"}, {}, "one.json"},
        {"by its content", "  [{\"k\": \"v\"}]", {"k A1"}, {"v"}, {}, "data.txt"},
    });
}

TEST(FileImport, ReadsTheFileAgainWhenALaterValueBreaksTheTypeOfTheFirstRecords)
{
    // Inside this test the name hides the Case of the enclosing namespace, so these cases can't go
    // through runCases.
    struct Case {
        const char* name;
        std::string header, value, late; // the late value comes after 20,000 values
        Names fields;
        std::string first, last; // of the rows read back
        bool readAgain;
    };
    // A second reading is expected where a value contradicts a type already chosen: 7.5 after
    // whole numbers, or 13/01/2020 after ISO dates. A column that was blank, ambiguous or merely
    // narrower text can still settle or grow without one. The 300 characters pass A255, the widest
    // A type, so Note becomes M.
    const Case cases[] = {
        {"a whole number column with text late", "Code", "7", "x7",
            {"Code A2 (text: \"x7\" is no number; --null names the texts that stand for a "
             "blank)"},
            "7", "x7", true},
        {"with a decimal late", "Qty", "7", "7.5", {"Qty N"}, "7", "7.5", true},
        {"a blank column with numbers late", "Late", "", "12", {"Late I"}, "", "12", false},
        {"ISO dates with a day-first one late", "Day", "2020-01-02", "13/01/2020", {"Day D"},
            "2020-01-02", "2020-01-13", true},
        {"ISO dates with an ambiguous one late", "Day", "2020-01-02", "03/01/2020",
            {"Day A10 (dates both as m/d/yyyy and as d/m/yyyy, kept as text: --date-order "
             "settles it)"},
            "2020-01-02", "03/01/2020", true},
        {"ambiguous dates settled late", "Day", "03/01/2020", "13/01/2020", {"Day D"}, "2020-01-03",
            "2020-01-13", false},
        {"a given date type settled day first late", "Day:D", "03/01/2020", "13/01/2020", {"Day D"},
            "2020-01-03", "2020-01-13", true},
        {"text growing wide late", "Note", "ab", std::string(300, 'z'), {"Note M"}, "ab",
            std::string(300, 'z'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        // The Id column keeps a line from being empty where the value is blank, as in the case of
        // the blank column.
        std::string text = "Id," + c.header + "\n";
        for (int i = 1; i <= 20000; ++i)
            text += std::to_string(i) + "," + c.value + "\n";
        text += "20001," + c.late + "\n";
        ws.writeFile(ws.root() / "big.csv", text);
        ImportedTable imported;
        std::string error;
        ASSERT_TRUE(importFile(ws.session(), ws.root() / "big.csv", "BIG", {}, imported, error))
            << error;
        // The count must be the same whether or not the file was read twice; rows kept from a
        // first reading would show here.
        EXPECT_EQ(imported.rows, 20001);
        EXPECT_EQ(imported.readAgain, c.readAgain);
        Names fields = fieldsOf(imported);
        // Id is the same in all cases, so it is skipped and only the field under test is compared.
        EXPECT_EQ(Names(fields.begin() + 1, fields.end()), c.fields);
        Table table(ws.session());
        ASSERT_TRUE(table.attach("BIG.DB"));
        // The expected entry loses its note here, "Code A2 (text: ...)" becoming "Code A2".
        // Without a note find gives npos, and substr then keeps the whole entry.
        EXPECT_EQ(typeSpecs(table.schema()).back(),
            c.fields.front().substr(0, c.fields.front().find(" (")));
        // Fields are counted from 1, so 2 is the one after Id. The first value proves that early
        // rows were converted to the final type too, such as 03/01/2020 read back as 2020-01-03.
        const Names values = column(ws.session(), "BIG.DB", 2);
        EXPECT_EQ(values.front(), c.first);
        EXPECT_EQ(values.back(), c.last);
    }
}

TEST(FileImport, RefusesWhatItCanNotReadAndSaysWhereAndWhatToDo)
{
    struct Case {
        const char* name;
        std::string file;
        std::string error; // after "<file>:"
        ImportOptions options = {};
    };
    const Case cases[] = {
        {"Latin-1 read as UTF-8", "Name\nAnn\nJos\xE9\n",
            "3: column 1 (Name): the field is not valid UTF-8 text; --encoding latin1, cp1252 or "
            "utf-16 reads text in another encoding"},
        {"a byte cp1252 has no character for", "Name\nAnn\nx\x81y\n",
            "3: the byte 0x81 is no character in cp1252; --encoding names the file's encoding "
            "(utf-8, latin1, cp1252, utf-16)",
            with([](ImportOptions& o) { o.encoding = "cp1252"; })},
        {"a UTF-16 surrogate alone", utf16("A\n1\n", false) + std::string("\x00\xD8\x0A\x00", 4),
            "3: a UTF-16 surrogate without its pair; --encoding names the file's encoding "
            "(utf-8, latin1, cp1252, utf-16)"},
        {"a field name of 41 characters", "Id,ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno\n1,2\n",
            "1: column 2 (ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmno): a field name can't have "
            "more than 40 characters; rename the column in the header line (NAME or NAME:TYPE)"},
        {"a value a given type does not take", "Id,Day\n1,2020-01-01\n2,someday\n",
            "3: column 2 (Day): \"someday\" is not a valid D", with([](ImportOptions& o) {
                o.types = {{"Day", "D"}};
            })},
        {"a type that is none", "Id\n1\n",
            " --type Id=Q: \"Q\" is not a field type (A1 to A255, N, $, S, I, +, D, T, @, L, M, "
            "F, B; * after it for a key field)",
            with([](ImportOptions& o) {
                o.types = {{"Id", "Q"}};
            })},
        {"an unknown encoding", "Id\n1\n",
            " unknown encoding \"ebcdic\" (utf-8, latin1, cp1252 or utf-16)",
            with([](ImportOptions& o) { o.encoding = "ebcdic"; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        // The file lies outside ws.work(), so the check for an empty directory at the end sees
        // only what the import itself left there.
        const auto file = ws.root() / "bad.csv";
        ws.writeFile(file, c.file);
        ImportedTable imported;
        std::string error;
        EXPECT_FALSE(importFile(ws.session(), file, "BAD", c.options, imported, error));
        if (c.error[0] == ' ')
            EXPECT_EQ(error, c.error.substr(1));
        else
            EXPECT_EQ(error, file.string() + ":" + c.error);
        EXPECT_TRUE(std::filesystem::is_empty(ws.work())) << "something was left behind";
    }
}

TEST(FileImport, ADryRunTellsTheTypesAndWritesNothing)
{
    TempWorkspace ws;
    // The values still need inferring: 1.4.2021 is a date and NA a blank beside the number 2. The
    // delimiter is found too, since options sets only dryRun.
    ws.writeFile(ws.root() / "in.csv", "Id;Day;Price\n1;15.03.2020;NA\n2;1.4.2021;2\n");
    ImportOptions options;
    options.dryRun = true;
    ImportedTable imported;
    std::string error;
    ASSERT_TRUE(importFile(ws.session(), ws.root() / "in.csv", "OUT", options, imported, error))
        << error;
    EXPECT_EQ(fieldsOf(imported), (Names {"Id I", "Day D", "Price I (NA as blank)"}));
    EXPECT_EQ(imported.rows, 2);
    EXPECT_EQ(imported.delimiter, ';');
    EXPECT_TRUE(imported.file.empty());
    EXPECT_TRUE(std::filesystem::is_empty(ws.work()));
}

TEST(TableNames, AreWhatTheCatalogueHoldsAndStayPutWhicheverOthersAreNamed)
{
    // A run of characters that no name can have becomes one underscore, dropped at either end:
    // "a--b" gives A_B, and "---" leaves nothing, so TABLE stands in. On a clash the name keeps
    // six characters and gets two more that tell it apart: "customers" would be cut to CUSTOMER,
    // which "customer" owns, so it becomes CUSTOM6Y.
    const struct {
        const char* what;
        std::vector<SourceName> sources;
        Names names;
    } cases[] = {
        {"cut to eight", {{"Album", {}}, {"flights-airport", {}}, {"order items", {}}},
            {"ALBUM.DB", "FLIGHTS.DB", "ORDER_IT.DB"}},
        {"characters that are no name's", {{"a--b", {}}, {"Łódź 2020", {}}, {"---", {}}},
            {"A_B.DB", "D_2020.DB", "TABLE.DB"}},
        {"a name of its own is kept beside one cut alike", {{"customers", {}}, {"customer", {}}},
            {"CUSTOM6Y.DB", "CUSTOMER.DB"}},
        {"names cut alike", {{"geodetic_crs", {}}, {"geodetic_datum", {}}, {"ellipsoid", {}}},
            {"GEODETYJ.DB", "GEODETV1.DB", "ELLIPSOI.DB"}},
        {"the same name in two databases", {{"orders", "a.sqlite"}, {"orders", "b.sqlite"}},
            {"ORDERSE1.DB", "ORDERSRC.DB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Names names = tableNamesFor(c.sources);
        EXPECT_EQ(names, c.names);
        for (const auto& name : names)
            EXPECT_LE(name.size(), 12u) << "the catalogue's TblName holds 12";
        // Each name is the same among any others that don't begin alike.
        for (size_t i = 0; i < c.sources.size(); ++i) {
            // One name goes in front and one behind, so a result that depended on position or on
            // the number of sources would change.
            std::vector<SourceName> more = c.sources;
            more.push_back({"unrelated_table", {}});
            more.insert(more.begin(), {"another", {}});
            // The results keep the order of the sources, and the name put in front moves source i
            // to i + 1.
            EXPECT_EQ(tableNamesFor(more)[i + 1], names[i]);
        }
    }
}
