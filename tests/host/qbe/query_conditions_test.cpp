// Each condition form on each kind of field, with the matching rule it follows, and
// the conditions that do not fit their field.
#include "host/base/text.h"
#include "host/base/text_fold.h"
#include "host/data/server/server_connection.h"
#include "host/qbe/literals.h"
#include "tests/host/qbe/query_fixture.h"

#include <random>

namespace velta::testing {
namespace {

using host::qbe::ErrorCode;

// Runs one condition at a time against small tables and compares the keys of the rows it keeps, or
// the place and code of the error when it is refused. The query builder here puts the filter in
// the second column beside CustNo, so the first answer column identifies the matching customers,
// and joined turns them into one comparable string. Its fixed layout also gives the error columns
// expected further down. Other tests build their own tables for dates and times, and one compares
// the server's sound codes with the local ones.
std::string customerQuery(const std::string& field, const std::string& filter)
{
    return queryText(
        {"", ":WORK:CUSTOMER.DB | CustNo | " + field + " | ", " | check  | " + filter + " | ", ""});
}

std::string joined(const std::vector<std::string>& values)
{
    std::string out;
    for (const auto& value : values)
        out += (out.empty() ? "" : ",") + value;
    return out;
}

TEST_F(QbeTest, ConditionsMatchByTheirRules)
{
    // Blanks separate the forms that look alike. "<>London" drops only customer 3 and keeps 6,
    // whose City is blank, whereas "<3" on Balance leaves out customer 5, whose Balance is blank.
    // Case matters for plain values but not for wildcards: "smith" finds 4 alone, "Sm.." finds 3,
    // 4 and 5.
    struct Case {
        const char* field;
        const char* filter;
        const char* customers; // CustNo of the matching rows
    } cases[] = {
        // Plain values: exact and case-sensitive.
        {"Name", "Smith", "3"},
        {"Name", "smith", "4"},
        {"Name", "\"Smith\"", "3"},
        {"Name", "=Smith", "3"},
        {"City", "london", "4"},
        {"City", "Paris", "5,9"},
        // Wildcards: without case, accented letters folded too.
        {"Name", "Sm..", "3,4,5"},
        {"Name", "smi@h", "3,4"},
        {"Name", "..ZOLA", "9"},
        {"Name", "émile..", "9"},
        {"Name", "LUÍS..", "1"},
        {"Name", "..\\@..", ""},
        {"Name", "\"Sm..\"", ""},
        // Sounds alike, without case.
        {"Name", "like SMITH", "3,4,5"},
        {"Name", "not like Smith", "1,2,6,7,8,9"},
        // Comparisons of text in byte order.
        {"Name", ">Smith", "4,5,9"},
        {"Name", ">=Smith, <Smz", "3,5"},
        {"Name", "<> Smith", "1,2,4,5,6,7,8,9"},
        {"Name", "not Sm..", "1,2,6,7,8,9"},
        {"Name", "Smith or Jones", "3,6"},
        // Blank, and the conditions that leave blanks in.
        {"City", "blank", "6"},
        {"City", "not blank", "1,2,3,4,5,7,8,9"},
        {"City", "<>London", "1,2,4,5,6,7,8,9"},
        {"City", "\"\"", "6"},
        // Dates in their three spellings.
        {"Joined", "1/5/2021", "1,6"},
        {"Joined", "2021-01-05", "1,6"},
        {"Joined", "01/05/21", "1,6"},
        {"Joined", "> 1/1/2021", "1,5,6,9"},
        {"Joined", "<=12/31/2019", "3,7,8"},
        {"Joined", ">= 1/1/2020, < 1/1/2022", "1,2,6"},
        {"Joined", "blank", "4"},
        // Numbers by value.
        {"Balance", "50", "3"},
        {"Balance", "50.0", "3"},
        {"Balance", ">= 75", "1,4"},
        {"Balance", "<3", "2,7,8"},
        {"Balance", "blank", "5"},
        {"Balance", "0 or 120.5", "1,2"},
        {"CustNo", ">7", "8,9"},
        // Logicals.
        {"Active", "True", "1,3,4,6,9"},
        {"Active", "no", "2,5,7,8"},
        {"Active", "<> yes", "2,5,7,8"},
        // Equality alternatives, alone and among other conditions.
        {"CustNo", "1 or 3 or >8 or 5", "1,3,5,9"},
        {"CustNo", "not 2 or 2 or 4", "1,2,3,4,5,6,7,8,9"},
        {"City", "Paris or london or Lon.. or blank", "3,4,5,6,9"},
        {"Joined", "1/5/2021 or 2019-12-31 or 6/30/20", "1,2,3,6"},
        {"Active", "True or No", "1,2,3,4,5,6,7,8,9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.filter);
        EXPECT_EQ(joined(firstColumn(customerQuery(c.field, c.filter))), c.customers);
    }
}

// On a server's working database the server judges "like" with a function of its own,
// which must give every text the code ours gives it.
TEST_F(QbeTest, TheServerSoundsTextsAsWeDo)
{
    const auto& server = workspace().aliases().workServer;
    // Only a working database on a server has a sound function to compare, so on a directory the
    // test is skipped rather than passed.
    if (!server)
        GTEST_SKIP() << "on a directory the sound codes are ours";
    const std::string like = customerQuery("Name", "like SMITH");
    EXPECT_EQ(joined(firstColumn(like)), "3,4,5");
    host::qbe::Query query(session());
    ASSERT_TRUE(query.readFromString(like));
    ASSERT_TRUE(query.executeQBE(":PRIV:ANSWER.DB")) << query.errorMessage();
    // The right rows alone would not show who judged the names; the SQL text must contain a call
    // to the schema's own function.
    EXPECT_NE(query.lastSql().find(".velta_soundex("), std::string::npos) << query.lastSql();

    // Every letter alone and between others, names that exercise the rules, and random
    // words of ASCII and accented letters, digits and marks.
    std::vector<std::string> texts {"", "123", "-", "Robert", "Rupert", "Rubin", "Ashcraft",
        "Tymczak", "Pfister", "Honeyman", "Wh", "H-W", "Lloyd", "Gonçalves", "Ærøskøbing", "Łódź",
        "straße", "Œuvre", "×÷", "Ōsaka", "Ÿvette", "Ĳssel", "ŉ", "Ĳ"};
    // Covers printable ASCII and the accented Latin letters up to U+017F, passing over the control
    // characters from 0x7F to 0x9F.
    for (char32_t cp = 0x20; cp <= 0x17F; ++cp) {
        if (cp >= 0x7F && cp < 0xA0)
            continue;
        std::string letter;
        host::appendUtf8(letter, cp);
        texts.push_back(letter);
        // Placed between consonants and again at the end, the letter shows whether it is coded,
        // skipped or separates its neighbours; on its own it shows only how a text starting with
        // it is coded.
        texts.push_back("B" + letter + "RT" + letter);
    }
    const std::u32string alphabet = U"abcdhwxyzAEHKLMRSTWçÇéÉñÑøØßĳŁłŒœŽž1 -'";
    // The fixed seed gives the same words on each run, so a mismatch can be reproduced.
    std::mt19937 random(20261224);
    for (int n = 0; n < 400; ++n) {
        std::string word;
        // Makes words of 1 to 9 characters, counted as code points and not as UTF-8 bytes.
        for (std::size_t length = 1 + random() % 9; length > 0; --length)
            host::appendUtf8(word, alphabet[random() % alphabet.size()]);
        texts.push_back(word);
    }
    auto connection = host::data::server::ServerConnection::open(*server);
    ASSERT_TRUE(connection.ok()) << connection.status().message();
    auto prepared = (*connection)
                        ->prepare("SELECT " + host::data::sql::quoteIdentifier(server->schema)
                            + ".velta_soundex($1)");
    ASSERT_TRUE(prepared.ok());
    auto& select = *prepared;
    for (const auto& text : texts) {
        (void)select->bind(1, host::data::Value(text));
        ASSERT_EQ(select->step(), host::data::sql::Statement::Step::Row);
        const auto code = select->column(0);
        // A blank from the server counts as the empty code, so a text without any sound code
        // compares equal to an empty local result.
        EXPECT_EQ(code.isBlank() ? "" : code.text(), host::soundex(text)) << text;
        // One prepared statement serves all the texts, so it is reset before the next value is
        // bound.
        select->reset();
    }
}

TEST_F(QbeTest, TodayIsTheCurrentDatePlusDays)
{
    // The rows are dated relative to the current day, so the expected ids do not depend on when
    // the test runs. The timestamps sit at the edges of their days: row 2 at 23:59:59 still
    // satisfies "<= today-10", and row 3 at 00:00:00 is not before "today+30".
    writeTable(workspace().work() / "EVENTS.DB", {{"Id", "I"}, {"Day", "D"}, {"At", "@"}},
        {
            {1, host::qbe::todayIso(0), host::qbe::todayIso(0) + " 09:30:00"},
            {2, host::qbe::todayIso(-10), host::qbe::todayIso(-10) + " 23:59:59"},
            {3, host::qbe::todayIso(30), host::qbe::todayIso(30) + " 00:00:00"},
        });
    struct Case {
        const char* field;
        const char* filter;
        const char* ids;
    } cases[] = {
        {"Day", "today", "1"},
        {"Day", ">= today - 10, <today", "2"},
        {"Day", "> today+29", "3"},
        {"Day", "not today", "2,3"},
        {"At", "today", "1"},
        {"At", "<= today-10", "2"},
        {"At", "< today+30", "1,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.filter);
        EXPECT_EQ(joined(firstColumn(queryText({"EVENTS.DB | Id | " + std::string(c.field) + " |",
                      " | check | " + std::string(c.filter) + " |"}))),
            c.ids);
    }
}

TEST_F(QbeTest, TimesAndTimestampsCompareByValue)
{
    writeTable(workspace().work() / "SHIFTS.DB", {{"Id", "I"}, {"Starts", "T"}, {"At", "@"}},
        {
            {1, "08:00:00", "2021-01-05 08:00:00"},
            {2, "13:30:00", "2021-01-05 13:30:00"},
            {3, "22:15:30", "2021-01-06 22:15:30"},
        });
    // A date without a time stands for the whole day on a timestamp field. "> 2021-01-05"
    // therefore keeps only row 3, though rows 1 and 2 are later than that midnight, and "<=
    // 1/5/2021" keeps both. Once a time is given, the moment itself is compared: ">= 2021-01-05
    // 13:30" keeps row 2 and drops row 1.
    struct Case {
        const char* field;
        const char* filter;
        const char* ids;
    } cases[] = {
        {"Starts", "8:00", "1"},
        {"Starts", ">12:00", "2,3"},
        {"Starts", "22:15:30", "3"},
        {"At", "1/5/2021", "1,2"},
        {"At", "> 2021-01-05", "3"},
        {"At", "<= 1/5/2021", "1,2"},
        {"At", ">= 2021-01-05 13:30", "2,3"},
        {"At", "1/6/2021 22:15:30", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.filter);
        EXPECT_EQ(joined(firstColumn(queryText({"SHIFTS.DB | Id | " + std::string(c.field) + " |",
                      " | check | " + std::string(c.filter) + " |"}))),
            c.ids);
    }
}

TEST_F(QbeTest, ManyAlternativesRunUpToTheTermCapAndAreRefusedPastIt)
{
    std::string filter = "1";
    for (int n = 2; n <= 20000; ++n)
        filter += " or " + std::to_string(n);
    // With 20000 alternatives the filter still runs. The table's nine customers are all among the
    // numbers listed, so all nine come back.
    EXPECT_EQ(joined(firstColumn(customerQuery("CustNo", filter))), "1,2,3,4,5,6,7,8,9");
    // Taken before the append, this is the zero-based offset of the term to come: the current
    // length plus the four characters of " or ". For a filter of just "1" it would be 5, where the
    // 2 of "1 or 2" stands.
    const std::size_t last = filter.size() + 4;
    filter += " or 20001";
    const auto error = readError(customerQuery("CustNo", filter));
    EXPECT_EQ(error.code, ErrorCode::TooManyAlternatives) << error.message();
    EXPECT_EQ(error.line, 4);
    // The error must point at the first term past the cap. The column adds the text before the
    // filter, the offset within it, and one because columns count from 1.
    EXPECT_EQ(error.column, static_cast<int>(std::string(" | check  | ").size() + last + 1));
}

TEST_F(QbeTest, RefusesConditionsThatDoNotFitTheField)
{
    struct Case {
        const char* field;
        const char* filter;
        ErrorCode code;
        // Counted in the whole line, not in the filter. The lead " | check  | " is 12 characters,
        // so a filter starts at column 13; in "> x" the operand is two further on, at 15. Where
        // the operator itself does not fit, as in ">True", the column stays at 13.
        int column;
    } cases[] = {
        {"Balance", "abc", ErrorCode::TypeMismatch, 13},
        {"Balance", "5..", ErrorCode::TypeMismatch, 13},
        {"Balance", "like 5", ErrorCode::TypeMismatch, 13},
        {"Balance", "> x", ErrorCode::TypeMismatch, 15},
        {"Joined", "2/30/2021", ErrorCode::NoSuchDate, 13},
        {"Joined", ">13/1/2021", ErrorCode::NoSuchDate, 14},
        {"Joined", "soon", ErrorCode::TypeMismatch, 13},
        {"Active", "maybe", ErrorCode::TypeMismatch, 13},
        {"Active", ">True", ErrorCode::TypeMismatch, 13},
        {"Name", "today", ErrorCode::TypeMismatch, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + ": " + c.filter);
        const auto error = readError(customerQuery(c.field, c.filter));
        EXPECT_EQ(error.code, c.code) << error.message();
        EXPECT_EQ(error.line, 4);
        EXPECT_EQ(error.column, c.column) << error.message();
    }
    const auto error = readError(customerQuery("Nmae", "x"));
    EXPECT_EQ(error.message(),
        "line 3, column 30: Field not found in table. :WORK:CUSTOMER.DB has no field \"Nmae\".");
    const auto missing = readError(queryText({"NOSUCH.DB | a |", " | check |"}));
    EXPECT_EQ(missing.code, ErrorCode::CannotOpenTable);
    EXPECT_EQ(missing.line, 2);
}

} // namespace
} // namespace velta::testing
