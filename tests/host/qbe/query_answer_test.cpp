// The answer table: replaced whole by a run that succeeds, left as it was by one
// that fails, found by the path given or the text's ANSWER: line; and user text that
// looks like SQL, which stays a plain value.
#include "host/data/cursor/tcursor.h"
#include "tests/host/qbe/query_fixture.h"

namespace velta::testing {
namespace {

using host::qbe::ErrorCode;
using host::qbe::Query;

// Runs queries into answer tables in the private directory and checks both the rows and the files
// left behind. Most tests parse a text with readFromString, run it with executeQBE and then read
// the answer by path, through a cursor or as raw bytes. The order matters: a query must be read
// before it can run, and an answer exists only after a run. The last test puts SQL-looking text in
// filters and checks that it matches only as data.
std::vector<std::string> filesIn(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(QbeTest, ARunThatFailsLeavesTheOldAnswerAndNoTemporaryFile)
{
    answerRows(queryText({"ITEMS.DB | Product |", " | check |"}));
    const std::string bytes = TempWorkspace::readFile(answerFile());

    Query query(session());
    ASSERT_TRUE(query.readFromString(queryText({"ORDERS.DB | Amount |", " | check |"})));
    // The table is removed after the text was read, so reading succeeds and the failure comes from
    // the run itself, with an older answer already in place.
    std::filesystem::remove(workspace().work() / "ORDERS.DB");
    EXPECT_FALSE(query.executeQBE(":PRIV:ANSWER.DB"));
    EXPECT_EQ(query.lastError().code, ErrorCode::CannotOpenTable);
    EXPECT_EQ(TempWorkspace::readFile(answerFile()), bytes);
    // The private directory holds just the old answer, which shows that the failed run left no
    // working file behind.
    EXPECT_EQ(filesIn(workspace().priv()), (std::vector<std::string> {"ANSWER.DB"}));

    Query unread(session());
    EXPECT_FALSE(unread.executeQBE(":PRIV:ANSWER.DB"));
    EXPECT_EQ(unread.lastError().code, ErrorCode::NotRead);
}

TEST_F(QbeTest, ASecondRunReplacesTheAnswer)
{
    EXPECT_EQ(answerRows(queryText({"ITEMS.DB | Product |", " | check |"})),
        (std::vector<std::string> {"Drums", "Guitar", "Strings"}));
    EXPECT_EQ(answerRows(queryText({"CUSTOMER.DB | CustNo | City |", " | check | Oslo |"})),
        (std::vector<std::string> {"7"}));
    // The columns are replaced along with the rows: the first answer had Product, this one has
    // only CustNo.
    EXPECT_EQ(readTable(answerFile()).names(), (std::vector<std::string> {"CustNo"}));
}

TEST_F(QbeTest, CursorsReadTheAnswerAndSeeItReplaced)
{
    answerRows(queryText({"CUSTOMER.DB | Name | Joined | Balance | Active |",
        " | check Sm.. | check | check | check |"}));
    host::data::TCursor cursor(session());
    ASSERT_TRUE(cursor.open(":PRIV:ANSWER.DB")) << cursor.status().message();
    ASSERT_EQ(cursor.nRecords(), 3);
    std::vector<std::string> rows;
    // An opened cursor already stands on the first record, so the row is read before moving on.
    // The count checked above ensures that there is one.
    do {
        std::vector<host::data::Value> values;
        ASSERT_TRUE(cursor.copyToArray(values));
        std::string row;
        // The bar is added once the row has text, which works because the first column, Name, is
        // filled in these rows. A blank later on shows as two bars together, as in
        // "Smyth|2022-02-28||False".
        for (const auto& value : values)
            row += (row.empty() ? "" : "|") + value.display();
        rows.push_back(row);
    } while (cursor.nextRecord());
    EXPECT_EQ(rows,
        (std::vector<std::string> {
            "Smith|2019-12-31|50|True", "Smyth|2022-02-28||False", "smith||75|True"}));
    EXPECT_EQ(cursor.value("Active").kind(), host::data::Value::Kind::Logical);

    // The cursor open on the old answer keeps it; a cursor opened later sees the new one.
    answerRows(queryText({"ITEMS.DB | Product |", " | check |"}));
    host::data::TCursor fresh(session());
    ASSERT_TRUE(fresh.open(":PRIV:ANSWER.DB"));
    EXPECT_EQ(fresh.nRecords(), 3);
    EXPECT_EQ(fresh.value("Product").display(), "Drums");
    // The loop above ended on the last row, so the cursor still stands on "smith" from the answer
    // that has since been replaced.
    EXPECT_EQ(cursor.value("Name").display(), "smith");
}

TEST_F(QbeTest, EachRunReadsTheAnswerItWroteWhenAnotherReplacedIt)
{
    // Two runs into one answer table, as two processes sharing :PRIV: make them: the
    // second renames its answer over the first's before the first reads its own.
    Query first(session());
    // A second session on the same aliases stands in for the other process; both queries therefore
    // write to one private directory.
    host::data::Session otherProcess(workspace().aliases());
    Query second(otherProcess);
    host::data::TCursor cursor(session());
    EXPECT_FALSE(first.openAnswer(cursor)) << "an answer before any run";
    ASSERT_TRUE(first.readFromString(queryText({"ITEMS.DB | Product |", " | check |"})));
    ASSERT_TRUE(second.readFromString(queryText({"CUSTOMER.DB | City |", " | check |"})));
    ASSERT_TRUE(first.executeQBE(":PRIV:ANSWER.DB")) << first.errorMessage();
    ASSERT_TRUE(second.executeQBE(":PRIV:ANSWER.DB")) << second.errorMessage();

    // openAnswer must give the rows this query wrote, although the path now leads to the second
    // query's answer. The cursor opened by path further down shows the difference: Product here,
    // City there.
    ASSERT_TRUE(first.openAnswer(cursor));
    std::vector<std::string> products;
    do {
        products.push_back(cursor.value("Product").display());
    } while (cursor.nextRecord());
    EXPECT_EQ(products, (std::vector<std::string> {"Drums", "Guitar", "Strings"}));
    EXPECT_EQ(cursor.table().path(), answerFile());
    host::data::TCursor byPath(session());
    ASSERT_TRUE(byPath.open(":PRIV:ANSWER.DB"));
    std::vector<std::string> names;
    ASSERT_TRUE(byPath.enumFieldNames(names));
    EXPECT_EQ(names, (std::vector<std::string> {"City"})) << "the path names the second answer";
    EXPECT_EQ(filesIn(workspace().priv()), (std::vector<std::string> {"ANSWER.DB"}));
}

TEST_F(QbeTest, TheAnswerGoesWhereTheCallerOrTheTextSays)
{
    Query query(session());
    ASSERT_TRUE(query.readFromString(
        queryText({"ANSWER: :PRIV:FROMTEXT.DB", "ITEMS.DB | Product |", " | check Drums |"})));
    ASSERT_TRUE(query.executeQBE());
    EXPECT_EQ(readTable(workspace().priv() / "FROMTEXT.DB").rows.size(), 1u);
    // A path given by the caller wins over the ANSWER: line in the text, which the run before this
    // one used.
    ASSERT_TRUE(query.executeQBE(":PRIV:__velta.db"));
    EXPECT_EQ(query.answerFile(), workspace().priv() / "__velta.db");
    // An existing file of another case is the same table, replaced under its own name.
    ASSERT_TRUE(query.executeQBE(":PRIV:__VELTA.DB"));
    EXPECT_EQ(query.answerFile(), workspace().priv() / "__velta.db");

    Query plain(session());
    ASSERT_TRUE(plain.readFromString(queryText({"ITEMS.DB | Product |", " | check |"})));
    // With neither a path nor an ANSWER: line, the answer goes to ANSWER.DB in the private
    // directory.
    ASSERT_TRUE(plain.executeQBE());
    EXPECT_EQ(readTable(workspace().priv() / "ANSWER.DB").rows.size(), 3u);

    // A name that climbs out of the alias directory is refused as an answer that cannot be
    // written.
    EXPECT_FALSE(plain.executeQBE(":PRIV:../escape.db"));
    EXPECT_EQ(plain.lastError().code, ErrorCode::CannotWriteAnswer);
    workspace().writeFile(workspace().priv() / "NOTES.DB", "not a table");
    // An existing file that is not a table must not be overwritten, so the run fails and the text
    // in the file stays.
    EXPECT_FALSE(plain.executeQBE(":PRIV:NOTES.DB"));
    EXPECT_EQ(TempWorkspace::readFile(workspace().priv() / "NOTES.DB"), "not a table");
}

TEST_F(QbeTest, TextThatLooksLikeSqlIsAPlainValue)
{
    // Each filter is matched against customer names. "..--" finds 7 and 8 because both names end
    // in two dashes, while "..%" finds none: the percent sign is an ordinary character here, not a
    // wildcard.
    struct Case {
        const char* filter;
        std::vector<std::string> customers;
    } cases[] = {
        {"'; drop table x; --", {"7"}},
        {"\"\\\") or 1=1 --\"", {"8"}},
        {"x' OR '1'='1", {}},
        {"\" OR 1=1 OR \"", {}},
        {"..'..", {"7"}},
        {"..--", {"7", "8"}},
        {"..%", {}},
        {"..\\_..", {}},
        {"\\_", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(firstColumn(queryText({"CUSTOMER.DB | CustNo | Name |",
                      " | check | " + std::string(c.filter) + " |"})),
            c.customers);
    }
    // All nine customers are still there after the filter that spells out a drop table statement.
    EXPECT_EQ(readTable(workspace().work() / "CUSTOMER.DB").rows.size(), 9u);
    EXPECT_EQ(readError(queryText({"CUSTOMER.DB | Name |", " | check \") or 1=1 -- |"})).code,
        ErrorCode::MissingQuote);
}

} // namespace
} // namespace velta::testing
