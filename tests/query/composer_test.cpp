// The query text composed from included fields, links and joins, compared whole, byte
// for byte, on real tables in a temporary workspace.
#include "host/data/cursor/tcursor.h"
#include "host/qbe/query.h"
#include "query/query_composer.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using host::data::Value;
using testing_support::makeTable;

// One row of the included fields table. The order of these rows decides the order of the field
// blocks and, through the first appearance of each table, the order in which pairs are taken.
struct Included {
    std::string table, field, filter;
};
struct Pair {
    std::string first, second; // a links row; Seq follows the order of insertion
};
struct Join {
    // Names the links row this join belongs to by its Seq. Several joins may carry the same
    // number, and one whose number no taken pair has is left out, as the case with Seq 7 shows.
    int seq;
    std::string field1, field2;
};

/// The lines of a text joined with CR LF.
std::string crlf(const std::vector<std::string>& lines)
{
    // The break goes only between lines, so the text ends right after the last one, and an empty
    // entry in the list becomes an empty line.
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

/// A workspace with the three tables the composition reads, and the boxes it showed.
class Tables {
public:
    // Must stay ahead of the session: members are initialised in the order they are declared, and
    // the session is built from the aliases of this workspace.
    testing_support::TempWorkspace workspace;
    host::data::Session session {workspace.aliases()};
    // Each box is kept as its title, a "|" and its text, in the order shown.
    std::vector<std::string> boxes;
    // The first hook captures this object's address, so a copied or moved Tables would still write
    // to the boxes of the old one. The other hook stays empty unless a test sets it.
    query::ComposerHooks hooks {
        [this](std::string_view title, std::string_view text) {
            boxes.push_back(std::string(title) + "|" + std::string(text));
        },
        {},
    };

    void makeIncluded(const std::vector<Included>& included)
    {
        std::vector<std::vector<Value>> rows;
        for (const auto& row : included)
            rows.push_back({row.table, row.field, row.filter});
        makeTable(session, ":PRIV:__VLTSRC.DB",
            {{"TblName", "A12"}, {"FldName", "A40"}, {"FldFilter", "A40"}}, rows);
    }
    void makeLinks(const std::vector<Pair>& pairs)
    {
        // Each row gives two values for three fields: Seq is an autoincrement field and numbers
        // the rows itself. The first pair therefore gets 1, the number the joins refer to.
        std::vector<std::vector<Value>> rows;
        for (const auto& pair : pairs)
            rows.push_back({pair.first, pair.second});
        makeTable(session, ":WORK:VLTLINKS.DB",
            {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, rows,
            {"TblName1", "TblName2"});
    }
    void makeJoins(const std::vector<Join>& joins)
    {
        // Unlike in the links table, Seq is an ordinary integer here and is written as given, so a
        // join can point to a links row that does not exist.
        std::vector<std::vector<Value>> rows;
        for (const auto& join : joins)
            rows.push_back({join.seq, join.field1, join.field2});
        makeTable(session, ":WORK:VLTJOINS.DB",
            {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}}, rows,
            {"Seq", "FldLink1", "FldLink2"});
    }
    void make(const std::vector<Included>& included, const std::vector<Pair>& pairs,
        const std::vector<Join>& joins)
    {
        // All three tables are made even when a list is empty, because compose needs each of them
        // to open.
        makeIncluded(included);
        makeLinks(pairs);
        makeJoins(joins);
    }
};

// Three tables joined pairwise, in the order the pairs are taken: (T1,T2) is Seq 1,
// (T1,T3) Seq 2, (T2,T3) Seq 3.
const std::vector<Pair> ThreePairs {{"T1.DB", "T2.DB"}, {"T1.DB", "T3.DB"}, {"T2.DB", "T3.DB"}};
// Four tables: Seq 1 (T1,T2), 2 (T1,T3), 3 (T1,T4), 4 (T2,T3), 5 (T2,T4), 6 (T3,T4).
const std::vector<Pair> FourPairs {{"T1.DB", "T2.DB"}, {"T1.DB", "T3.DB"}, {"T1.DB", "T4.DB"},
    {"T2.DB", "T3.DB"}, {"T2.DB", "T4.DB"}, {"T3.DB", "T4.DB"}};

struct Case {
    const char* name;
    std::vector<Included> included;
    std::vector<Pair> pairs;
    std::vector<Join> joins;
    // The lines of the whole text without their breaks; crlf joins them before the comparison.
    std::vector<std::string> expected;
    std::vector<std::string> boxes;
};

// A block is a heading with table and field, a cell line and an empty line. Included fields come
// first, in their stored order and with "check"; link ends that were not included follow without
// it. A join entry gets the element of its position, as A1 or B2, unless it shares an end with an
// earlier entry. With entries a-b, c-d and b-d, the third ties A1 to B2, and all four fields carry
// A1.
const Case Cases[] = {
    {"an empty selection", {}, {}, {}, {"QUERY", "", "", "ENDQUERY"}, {}},
    {"one table: no pairs, every field with the first shape",
        {{"T1.DB", "a", ""}, {"T1.DB", "b", ">5"}}, {}, {},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  | ", "", ":WORK:T1.DB | b | ",
            " | check >5 | ", "", "", "ENDQUERY"},
        {}},
    {"two tables, one join pair: the filtered join field uses its element",
        {{"T1.DB", "a", ">5"}, {"T2.DB", "c", ""}}, {{"T1.DB", "T2.DB"}}, {{1, "a", "b"}},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  _A1, >5 | ", "", ":WORK:T2.DB | c | ",
            " | check  | ", "", ":WORK:T2.DB | b | ", " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"an entry sharing an end with entry 1 takes its element past a fresh entry 2",
        {{"T1.DB", "a", ""}, {"T2.DB", "x", ""}, {"T3.DB", "y", ""}}, ThreePairs,
        {{1, "a", "b"}, {2, "c", "d"}, {3, "b", "e"}},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  _A1 | ", "", ":WORK:T2.DB | x | ",
            " | check  | ", "", ":WORK:T3.DB | y | ", " | check  | ", "", ":WORK:T2.DB | b | ",
            " | _A1 | ", "", ":WORK:T1.DB | c | ", " | _B2 | ", "", ":WORK:T3.DB | d | ",
            " | _B2 | ", "", ":WORK:T3.DB | e | ", " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"an entry whose only shared end is with entry 2 takes entry 2's element",
        {{"T1.DB", "a", ""}, {"T2.DB", "x", ""}, {"T3.DB", "y", ""}}, ThreePairs,
        {{1, "a", "b"}, {2, "c", "d"}, {3, "x2", "d"}},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  _A1 | ", "", ":WORK:T2.DB | x | ",
            " | check  | ", "", ":WORK:T3.DB | y | ", " | check  | ", "", ":WORK:T2.DB | b | ",
            " | _A1 | ", "", ":WORK:T1.DB | c | ", " | _B2 | ", "", ":WORK:T3.DB | d | ",
            " | _B2 | ", "", ":WORK:T2.DB | x2 | ", " | _B2 | ", "", "", "ENDQUERY"},
        {}},
    {"an entry that shares ends with two elements makes them one: in the field block",
        {{"T1.DB", "z", ""}, {"T2.DB", "w", ""}, {"T3.DB", "d", ">1"}}, ThreePairs,
        {{1, "a", "b"}, {2, "c", "d"}, {3, "b", "d"}},
        {"QUERY", "", ":WORK:T1.DB | z | ", " | check  | ", "", ":WORK:T2.DB | w | ",
            " | check  | ", "", ":WORK:T3.DB | d | ", " | check  _A1, >1 | ", "",
            ":WORK:T1.DB | a | ", " | _A1 | ", "", ":WORK:T2.DB | b | ", " | _A1 | ", "",
            ":WORK:T1.DB | c | ", " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"an entry that shares ends with two elements makes them one: in the link-end blocks",
        {{"T1.DB", "z", ""}, {"T2.DB", "w", ""}, {"T3.DB", "y", ""}}, ThreePairs,
        {{1, "a", "b"}, {2, "c", "d"}, {3, "b", "d"}},
        {"QUERY", "", ":WORK:T1.DB | z | ", " | check  | ", "", ":WORK:T2.DB | w | ",
            " | check  | ", "", ":WORK:T3.DB | y | ", " | check  | ", "", ":WORK:T1.DB | a | ",
            " | _A1 | ", "", ":WORK:T2.DB | b | ", " | _A1 | ", "", ":WORK:T1.DB | c | ",
            " | _A1 | ", "", ":WORK:T3.DB | d | ", " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"a chain joined on one field, included out of order, is one element",
        {{"T1.DB", "x", ""}, {"T3.DB", "x", ""}, {"T4.DB", "x", ""}, {"T2.DB", "x", ""}}, FourPairs,
        {{1, "id", "id"}, {4, "id", "id"}, {6, "id", "id"}},
        {"QUERY", "", ":WORK:T1.DB | x | ", " | check  | ", "", ":WORK:T3.DB | x | ",
            " | check  | ", "", ":WORK:T4.DB | x | ", " | check  | ", "", ":WORK:T2.DB | x | ",
            " | check  | ", "", ":WORK:T1.DB | id | ", " | _A1 | ", "", ":WORK:T2.DB | id | ",
            " | _A1 | ", "", ":WORK:T3.DB | id | ", " | _A1 | ", "", ":WORK:T4.DB | id | ",
            " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"groups of entries that stay apart keep their own elements in entry order",
        {{"T1.DB", "x", ""}, {"T3.DB", "x", ""}, {"T4.DB", "x", ""}, {"T2.DB", "x", ""}}, FourPairs,
        {{1, "id", "id"}, {4, "k", "k"}, {6, "id", "id"}},
        {"QUERY", "", ":WORK:T1.DB | x | ", " | check  | ", "", ":WORK:T3.DB | x | ",
            " | check  | ", "", ":WORK:T4.DB | x | ", " | check  | ", "", ":WORK:T2.DB | x | ",
            " | check  | ", "", ":WORK:T1.DB | id | ", " | _A1 | ", "", ":WORK:T2.DB | id | ",
            " | _A1 | ", "", ":WORK:T3.DB | id | ", " | _B2 | ", "", ":WORK:T4.DB | id | ",
            " | _B2 | ", "", ":WORK:T2.DB | k | ", " | _C3 | ", "", ":WORK:T3.DB | k | ",
            " | _C3 | ", "", "", "ENDQUERY"},
        {}},
    {"the same field included twice gives two blocks with one element",
        {{"T1.DB", "a", ""}, {"T1.DB", "a", "x"}, {"T2.DB", "c", ""}}, {{"T1.DB", "T2.DB"}},
        {{1, "a", "b"}},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  _A1 | ", "", ":WORK:T1.DB | a | ",
            " | check  _A1, x | ", "", ":WORK:T2.DB | c | ", " | check  | ", "",
            ":WORK:T2.DB | b | ", " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"the names, not the selection, orient the pair", {{"T2.DB", "c", ""}, {"T1.DB", "a", ""}},
        {{"T1.DB", "T2.DB"}}, {{1, "a", "b"}},
        {"QUERY", "", ":WORK:T2.DB | c | ", " | check  | ", "", ":WORK:T1.DB | a | ",
            " | check  _A1 | ", "", ":WORK:T2.DB | b | ", " | _A1 | ", "", "", "ENDQUERY"},
        {}},
    {"a pair without a links row is reported and the text still composed",
        {{"T1.DB", "a", ""}, {"T2.DB", "c", ""}}, {}, {{1, "a", "b"}},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  | ", "", ":WORK:T2.DB | c | ",
            " | check  | ", "", "", "ENDQUERY"},
        {"Q-Locate Error - Query PushButton:Add to Array|Unable to Locate the link record "
         "for:T1.DB+T2.DB"}},
    {"pairs are taken by the lower name's first appearance, then the higher's",
        {{"T3.DB", "a", ""}, {"T1.DB", "b", ""}, {"T2.DB", "c", ""}}, {}, {},
        {"QUERY", "", ":WORK:T3.DB | a | ", " | check  | ", "", ":WORK:T1.DB | b | ",
            " | check  | ", "", ":WORK:T2.DB | c | ", " | check  | ", "", "", "ENDQUERY"},
        {"Q-Locate Error - Query PushButton:Add to Array|Unable to Locate the link record "
         "for:T1.DB+T3.DB",
            "Q-Locate Error - Query PushButton:Add to Array|Unable to Locate the link record "
            "for:T1.DB+T2.DB",
            "Q-Locate Error - Query PushButton:Add to Array|Unable to Locate the link record "
            "for:T2.DB+T3.DB"}},
    {"a links row without joins rows adds nothing and says nothing",
        {{"T1.DB", "a", ""}, {"T2.DB", "c", ""}}, {{"T1.DB", "T2.DB"}}, {{7, "a", "b"}},
        {"QUERY", "", ":WORK:T1.DB | a | ", " | check  | ", "", ":WORK:T2.DB | c | ",
            " | check  | ", "", "", "ENDQUERY"},
        {}},
    {"names and filters are written as stored",
        {{"t1.db", "b c", "\"x, y\""}, {"t1.db", "Name", "..son or ..sen"}}, {}, {},
        {"QUERY", "", ":WORK:t1.db | b c | ", " | check \"x, y\" | ", "", ":WORK:t1.db | Name | ",
            " | check ..son or ..sen | ", "", "", "ENDQUERY"},
        {}},
};

TEST(Composer, ComposesTheWholeText)
{
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        // A new workspace and an empty box list for each case keep tables and messages of one case
        // out of the next.
        Tables tables;
        tables.make(c.included, c.pairs, c.joins);
        query::QueryComposer composer(tables.session);
        // A missing links row does not make compose fail: those cases expect true here and find
        // the message in the boxes below.
        ASSERT_TRUE(composer.compose(tables.hooks));
        // Element numbers follow the order in which pairs are taken, not Seq. With the tables
        // included as T1, T3, T4, T2, the pairs come as T1+T3, T1+T4, T1+T2, T3+T4, T2+T3, T2+T4.
        // In the case of the groups that stay apart, Seq 1 is thus entry 1 with A1, Seq 6 is entry
        // 2 with B2, and Seq 4 is entry 3 with C3.
        EXPECT_EQ(composer.text(), crlf(c.expected));
        // The whole list is compared, so an extra message or a different order fails too.
        EXPECT_EQ(tables.boxes, c.boxes);
        // Counts rows, not distinct fields or tables: the case with one field included twice
        // expects 3.
        EXPECT_EQ(composer.includedRows(), static_cast<int64_t>(c.included.size()));
    }
}

TEST(Composer, ElementsPastTheAlphabetContinueThroughAscii)
{
    // One pair with 27 join rows that share no end: 27 fresh elements.
    Tables tables;
    std::vector<Join> joins;
    for (int i = 1; i <= 27; ++i) {
        // The padding keeps the order of the names as text equal to their numbers; without it
        // "a10" would sort before "a2" and the expected elements could fall on other fields.
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        joins.push_back({1, "a" + n, "b" + n});
    }
    tables.make({{"T1.DB", "x", ""}, {"T2.DB", "y", ""}}, {{"T1.DB", "T2.DB"}}, joins);
    // A name is a character followed by the entry's number. The characters run on from "A" by
    // code, so after "Z" at 26 comes "[" at 27.
    const char* const elements[] = {"A1", "B2", "C3", "D4", "E5", "F6", "G7", "H8", "I9", "J10",
        "K11", "L12", "M13", "N14", "O15", "P16", "Q17", "R18", "S19", "T20", "U21", "V22", "W23",
        "X24", "Y25", "Z26", "[27"};
    // The two included fields take part in no join, so their blocks carry "check" without an
    // element.
    std::vector<std::string> expected {"QUERY", "", ":WORK:T1.DB | x | ", " | check  | ", "",
        ":WORK:T2.DB | y | ", " | check  | ", ""};
    for (int i = 1; i <= 27; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        const std::string element = elements[i - 1];
        // Both ends of an entry stand next to each other under the same element, the T1 side
        // first, which makes 54 blocks for the 27 entries.
        for (const std::string side : {":WORK:T1.DB | a", ":WORK:T2.DB | b"}) {
            expected.push_back(side + n + " | ");
            expected.push_back(" | _" + element + " | ");
            expected.push_back("");
        }
    }
    // The last block has already added its empty line; the text has one more before ENDQUERY.
    expected.push_back("");
    expected.push_back("ENDQUERY");
    query::QueryComposer composer(tables.session);
    ASSERT_TRUE(composer.compose(tables.hooks));
    EXPECT_EQ(composer.text(), crlf(expected));

    const std::pair<int, const char*> names[] = {{1, "A1"}, {26, "Z26"}, {27, "[27"}, {28, "\\28"},
        {29, "]29"}, {30, "^30"}, {31, "_31"}, {32, "`32"}, {33, "a33"}, {58, "z58"}};
    // The code of the character is 64 plus the number in this range: 28 gives 92, the backslash,
    // and 58 gives 122, "z". The names can be checked without composing, since the function is
    // static.
    for (const auto& [n, name] : names)
        EXPECT_EQ(query::QueryComposer::elementName(n), name);
}

TEST(Composer, ElementsSkipTheCharactersTheTextCannotHoldInAnElement)
{
    // "|" would split the cell and DEL ends the element; past ASCII come the characters
    // in UTF-8.
    const std::pair<int, const char*> names[] = {{59, "{59"}, {60, "}60"}, {61, "~61"},
        {62,
            "\xC2\x80"
            "62"},
        {100,
            "\xC2\xA6"
            "100"}};
    // Each skipped character moves the later ones up by one. 59 is "{" at 123; 60 would be "|" at
    // 124 and takes 125; 62 has also passed DEL and takes 128; 100 takes 166, written as C2 A6.
    // The literals with hex escapes are split because an escape would otherwise take in the digits
    // after it.
    for (const auto& [n, name] : names)
        EXPECT_EQ(query::QueryComposer::elementName(n), name);

    // One pair joined on 100 field pairs: 100 fresh elements, and the engine runs the text.
    Tables tables;
    // Each table starts with a text field that names its rows; it is not joined, so the answer can
    // show which rows met.
    testing_support::FieldList first {{"x", "A10"}}, second {{"y", "A10"}};
    std::vector<Join> joins;
    for (int i = 1; i <= 100; ++i) {
        // Adding 1000 and dropping the first digit pads to three places: 7 becomes "007" and 100
        // stays "100".
        const std::string n = std::to_string(1000 + i).substr(1);
        first.push_back({"a" + n, "I"});
        second.push_back({"b" + n, "I"});
        // All joins belong to Seq 1, the single links row made below.
        joins.push_back({1, "a" + n, "b" + n});
    }
    const auto rows = [](const std::string& prefix, const std::vector<int>& ids) {
        testing_support::Rows out;
        for (int id : ids) {
            testing_support::Row row {prefix + std::to_string(id)};
            // The id fills all 100 joined fields, so two rows with equal ids satisfy every join
            // and two with different ids satisfy none.
            row.insert(row.end(), 100, Value(id));
            out.push_back(row);
        }
        return out;
    };
    // The ids 1 to 3 and 2 to 4 overlap in 2 and 3, which are the rows the answer must hold. The
    // tables themselves are needed because this test runs the query and does not stop at its text.
    makeTable(tables.session, ":WORK:T1.DB", first, rows("x", {1, 2, 3}));
    makeTable(tables.session, ":WORK:T2.DB", second, rows("y", {2, 3, 4}));
    tables.make({{"T1.DB", "x", ""}, {"T2.DB", "y", ""}}, {{"T1.DB", "T2.DB"}}, joins);
    query::QueryComposer composer(tables.session);
    ASSERT_TRUE(composer.compose(tables.hooks));
    // Has to stop the test on a wrong size, since the next line reads entry 59 without a check of
    // its own.
    ASSERT_EQ(composer.linkEntries().size(), 100u);
    // Index 59 is the sixtieth entry, the first whose character is moved on by the skipped "|".
    EXPECT_EQ(composer.linkEntries()[59].linkString, "}60");
    host::qbe::Query query(tables.session);
    // Reading and running are asserted apart, so a failure tells whether the engine rejected the
    // text or the query, each with its own message.
    ASSERT_TRUE(query.readFromString(composer.text())) << query.errorMessage();
    ASSERT_TRUE(query.executeQBE(":PRIV:ANSWER.DB")) << query.errorMessage();
    EXPECT_EQ(testing_support::column(tables.session, ":PRIV:ANSWER.DB", "x"),
        (testing_support::Names {"x2", "x3"}));
    // With x2 and x3 in the other column, this shows that rows of T2 were matched by id and not
    // merely combined.
    EXPECT_EQ(testing_support::column(tables.session, ":PRIV:ANSWER.DB", "y"),
        (testing_support::Names {"y2", "y3"}));
}

TEST(Composer, AFailedOpenShowsItsBoxAndStops)
{
    struct Missing {
        // Each flag says whether that table is made; every case leaves out exactly one, and its
        // box must name that one.
        bool included, links, joins;
        const char* box;
    } cases[] = {
        {false, true, true,
            "File Error - Query PushButton|Unable to open the included fields "
            "table::PRIV:__VLTSRC.DB"},
        {true, false, true,
            "File Error - Query PushButton|Unable to open the Links table::WORK:VLTLINKS.DB"},
        {true, true, false,
            "File Error - Query PushButton|Unable to open the Table Joins "
            "File::WORK:VLTJOINS.DB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        Tables tables;
        if (c.included)
            tables.makeIncluded({{"T1.DB", "a", ""}});
        // An empty table is enough here: it still opens, so only the table that was not made can
        // cause the failure.
        if (c.links)
            tables.makeLinks({});
        if (c.joins)
            tables.makeJoins({});
        query::QueryComposer composer(tables.session);
        EXPECT_FALSE(composer.compose(tables.hooks));
        // Exactly one box is expected, so compose must not go on to report anything after the
        // failed open.
        EXPECT_EQ(tables.boxes, std::vector<std::string> {c.box});
    }
}

TEST(Composer, EachFieldBlockReadsItsFilterAfterThePostBeforeTheLookup)
{
    // The hook stands for the form posting a filter still being typed into row 2.
    Tables tables;
    // Both fields belong to one table, so there is no pair to look up, and the text has just two
    // field blocks.
    tables.make({{"T1.DB", "a", ""}, {"T1.DB", "b", ""}}, {}, {});
    int posts = 0;
    tables.hooks.postRecord = [&] {
        // The hook is called once before each block. At the second call the first block is done
        // and row 2 has not been read yet, so a composer that collected all filters up front would
        // miss the change.
        if (++posts != 2)
            return;
        // The hook writes through a cursor of its own, in the middle of the compose. The
        // assertions below leave only the hook when they fail, but the failure still counts for
        // the test.
        host::data::TCursor frame(tables.session);
        ASSERT_TRUE(frame.open(":PRIV:__VLTSRC.DB"));
        // Record 2 holds field "b". The record must be in edit before its value is set, and
        // endEdit has to succeed before the composer reads the filter.
        ASSERT_TRUE(frame.moveToRecord(2) && frame.edit());
        ASSERT_TRUE(frame.setValue("FldFilter", Value("typed")) && frame.endEdit());
    };
    query::QueryComposer composer(tables.session);
    ASSERT_TRUE(composer.compose(tables.hooks));
    // One call for each field block and none besides.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(composer.text(),
        crlf({"QUERY", "", ":WORK:T1.DB | a | ", " | check  | ", "", ":WORK:T1.DB | b | ",
            " | check typed | ", "", "", "ENDQUERY"}));
}

TEST(Composer, AComposeStartsFromEmptyLists)
{
    Tables tables;
    tables.make({{"T1.DB", "a", ""}, {"T2.DB", "c", ""}}, {{"T1.DB", "T2.DB"}}, {{1, "a", "b"}});
    query::QueryComposer composer(tables.session);
    ASSERT_TRUE(composer.compose(tables.hooks));
    const std::string first = composer.text();
    // The same composer runs again on unchanged tables; anything left from the first run would
    // show as repeated blocks or later element numbers.
    ASSERT_TRUE(composer.compose(tables.hooks));
    EXPECT_EQ(composer.text(), first);
    // Each table appears once, in the order of its first included row.
    EXPECT_EQ(composer.uniqueTables(), (std::vector<std::string> {"T1.DB", "T2.DB"}));
    ASSERT_EQ(composer.linkEntries().size(), 1u);
    // The numbering starts over as well: a list that was kept would give two entries, and the size
    // check above would stop the test.
    EXPECT_EQ(composer.linkEntries()[0].linkString, "A1");
}

TEST(Composer, ALineBreakInAFilterIsWrittenAsStoredAndFlagged)
{
    Tables tables;
    tables.make({{"T1.DB", "a", "x\r\ny"}}, {}, {});
    query::QueryComposer composer(tables.session);
    ASSERT_TRUE(composer.compose(tables.hooks));
    EXPECT_TRUE(composer.hasLineBreak());
    // The break in the filter has the same bytes as the break between lines, so the cell " | check
    // x\r\ny | " appears as two entries in the expected list.
    EXPECT_EQ(composer.text(),
        crlf({"QUERY", "", ":WORK:T1.DB | a | ", " | check x", "y | ", "", "", "ENDQUERY"}));

    // A separate workspace with a filter that holds a blank but no break shows that the flag is
    // not simply set for every text.
    Tables plain;
    plain.make({{"T1.DB", "a", "x y"}}, {}, {});
    query::QueryComposer again(plain.session);
    ASSERT_TRUE(again.compose(plain.hooks));
    EXPECT_FALSE(again.hasLineBreak());
}

} // namespace
