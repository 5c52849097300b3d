// The texts the query form composes (CR LF, "check  _A1, filter" cells, link-end
// blocks without a check mark), run on small tables with the answers they must give.
#include "tests/host/qbe/query_fixture.h"

namespace velta::testing {
namespace {

using host::qbe::ErrorCode;

/// A field block as the form writes it: the second line's cell is given whole.
std::string fieldBlock(const std::string& table, const std::string& field, const std::string& cell)
{
    return ":WORK:" + table + " | " + field + " | \r\n | " + cell + " | \r\n\r\n";
}

std::string composed(const std::vector<std::string>& blocks)
{
    std::string text = "QUERY\r\n\r\n";
    for (const auto& block : blocks)
        text += block;
    return text + "\r\nENDQUERY";
}

class ComposedQueryTest : public QbeTest {
protected:
    ComposedQueryTest()
    {
        // T1 sorts before T2 before T3. Joins: T1.a = T2.b, T2.c = T3.d, T1.a = T3.e.
        writeTable(workspace().work() / "T1.DB", {{"a", "A10"}, {"x", "A10"}},
            {{"a1", "x1"}, {"a2", "x2"}, {"a3", "x3"}});
        writeTable(workspace().work() / "T2.DB", {{"b", "A10"}, {"c", "A10"}},
            {{"a1", "c1"}, {"a2", "c2"}, {"a9", "c9"}});
        writeTable(workspace().work() / "T3.DB", {{"d", "A10"}, {"e", "A10"}},
            {{"c1", "a1"}, {"c2", "a3"}, {"a2", "a9"}});
    }
};

TEST_F(ComposedQueryTest, OneTableWithAndWithoutFilters)
{
    EXPECT_EQ(answerRows(composed({fieldBlock("T1.DB", "a", "check "),
                  fieldBlock("T1.DB", "x", "check x2 or x3")})),
        (std::vector<std::string> {"a2|x2", "a3|x3"}));
}

TEST_F(ComposedQueryTest, TwoTablesJoinedThroughALinkEndBlock)
{
    // T1.a carries its filter beside A1; T2.c has neither; T2.b is written only to join.
    EXPECT_EQ(answerRows(composed({fieldBlock("T1.DB", "a", "check  _A1, <>a2"),
                  fieldBlock("T2.DB", "c", "check "), fieldBlock("T2.DB", "b", "_A1")})),
        (std::vector<std::string> {"a1|c1"}));
    EXPECT_EQ(readTable(answerFile()).names(), (std::vector<std::string> {"a", "c"}));
}

TEST_F(ComposedQueryTest, ThreeTablesWhereTwoEntriesShareAnElement)
{
    // Entries (T1.a, T2.b) A1, (T2.c, T3.d) B2 and (T1.a, T3.e) A1.
    EXPECT_EQ(answerRows(composed({fieldBlock("T1.DB", "a", "check  _A1"),
                  fieldBlock("T2.DB", "c", "check  _B2"), fieldBlock("T3.DB", "d", "check  _B2"),
                  fieldBlock("T2.DB", "b", "_A1"), fieldBlock("T3.DB", "e", "_A1")})),
        (std::vector<std::string> {"a1|c1|c1"}));
}

TEST_F(ComposedQueryTest, AnElementWrittenOnceJoinsNothing)
{
    // Entries (T1.a, T2.b) A1, (T2.c, T3.d) B2 and (T2.b, T3.d) A1: the field block of
    // T3.d carries A1, the element of the last entry at that end, and B2 stands alone.
    EXPECT_EQ(answerRows(
                  composed({fieldBlock("T3.DB", "d", "check  _A1"), fieldBlock("T1.DB", "a", "_A1"),
                      fieldBlock("T2.DB", "b", "_A1"), fieldBlock("T2.DB", "c", "_B2")})),
        (std::vector<std::string> {"a2"}));
}

TEST_F(ComposedQueryTest, AFieldIncludedTwiceIsOneColumnWithBothFilters)
{
    EXPECT_EQ(answerRows(composed({fieldBlock("T1.DB", "a", "check  _A1, >=a2"),
                  fieldBlock("T1.DB", "a", "check  _A1, <a3"), fieldBlock("T2.DB", "c", "check "),
                  fieldBlock("T2.DB", "b", "_A1")})),
        (std::vector<std::string> {"a2|c2"}));
}

TEST_F(ComposedQueryTest, TheTwentySeventhElementJoinsToo)
{
    EXPECT_EQ(answerRows(composed(
                  {fieldBlock("T1.DB", "a", "check  _[27"), fieldBlock("T2.DB", "b", "_[27")})),
        (std::vector<std::string> {"a1", "a2"}));
}

TEST_F(ComposedQueryTest, TablesLeftUnjoinedAreRefused)
{
    // A pair without links row or joins leaves its tables unlinked in the text.
    const auto error = readError(
        composed({fieldBlock("T1.DB", "a", "check "), fieldBlock("T2.DB", "c", "check ")}));
    EXPECT_EQ(error.code, ErrorCode::UnrelatedQuestions) << error.message();
}

TEST_F(ComposedQueryTest, AFilterThatDoesNotParseLeavesTheAnswerAsItWas)
{
    const auto before = answerRows(composed({fieldBlock("T1.DB", "a", "check ")}));
    const std::string bytes = TempWorkspace::readFile(answerFile());
    host::qbe::Query query(session());
    EXPECT_FALSE(query.readFromString(composed({fieldBlock("T1.DB", "a", "check \") or 1=1 --")})));
    EXPECT_EQ(query.lastError().code, ErrorCode::MissingQuote);
    EXPECT_EQ(query.errorLine(), 4);
    EXPECT_EQ(query.errorColumn(), 10);
    EXPECT_FALSE(query.executeQBE(":PRIV:ANSWER.DB"));
    EXPECT_EQ(TempWorkspace::readFile(answerFile()), bytes);
    EXPECT_EQ(readTable(answerFile()).rows.size(), before.size());
}

} // namespace
} // namespace velta::testing
