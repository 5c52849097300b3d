// The customer, order and item tables of the QBE tests, and the run helpers.
#include "tests/host/qbe/query_fixture.h"

#include "host/data/server/server_copy.h"

namespace velta::testing {

using host::data::Value;

// The tables are written anew before each test body, as gtest builds a new fixture for every test.
QbeTest::QbeTest()
{
    const Value blank;
    // Smith and smith, London and london differ only in case; Joined, Balance and City are each
    // blank once. The quotes and comment signs in names 7 and 8 must stay plain text.
    writeTable(m_workspace.work() / "CUSTOMER.DB",
        {{"CustNo", "I"}, {"Name", "A30"}, {"City", "A20"}, {"Joined", "D"}, {"Balance", "N"},
            {"Active", "L"}},
        {
            {1, "Luís Gonçalves", "São Paulo", "2021-01-05", 120.5, 1},
            {2, "Leonie Köhler", "Stuttgart", "2020-06-30", 0.0, 0},
            {3, "Smith", "London", "2019-12-31", 50.0, 1},
            {4, "smith", "london", blank, 75.0, 1},
            {5, "Smyth", "Paris", "2022-02-28", blank, 0},
            {6, "Jones", blank, "2021-01-05", 10.0, 1},
            {7, "'; drop table x; --", "Oslo", "2018-03-01", 1.0, 0},
            {8, "\") or 1=1 --", "Rome", "2018-03-02", 2.0, 0},
            {9, "ÉMILE Zola", "Paris", "2023-07-14", 3.0, 1},
        },
        {"CustNo"});
    // The "+" field is left blank and numbers the rows from 1, so their order matters: customer 9
    // has order 5.
    writeTable(m_workspace.work() / "ORDERS.DB",
        {{"OrderNo", "+"}, {"CustNo", "I"}, {"Amount", "N"}, {"Shipped", "D"}},
        {
            {blank, 1, 300.0, "2021-02-01"},
            {blank, 1, 20.0, "2021-03-01"},
            {blank, 3, 60.0, blank},
            {blank, 5, 5.0, "2022-03-01"},
            {blank, 9, 300.0, "2023-08-01"},
        },
        {"OrderNo"});
    // Refers to the order numbers above: order 1 has two items, order 4 none.
    writeTable(m_workspace.work() / "ITEMS.DB",
        {{"OrderNo", "I"}, {"Product", "A20"}, {"Qty", "S"}},
        {
            {1, "Guitar", 1},
            {1, "Strings", 3},
            {2, "Strings", 2},
            {3, "Drums", 1},
            {5, "Guitar", 2},
        });
}

namespace {

/// When the tests run on a server's working database, the tables they wrote into the
/// working directory are copied there before each query.
void copyToServer(const TempWorkspace& workspace)
{
    const auto& server = workspace.aliases().workServer;
    if (!server)
        return;
    const auto work = workspace.work();
    host::data::Session local({work, work, work});
    std::vector<std::string> tables;
    // A failed ASSERT_TRUE leaves only this function; the caller still goes on to its query.
    ASSERT_TRUE(local.enumDataBaseTables(tables, work.string(), "*.DB"));
    const host::data::Status copied = host::data::server::copyTablesToServer(work, tables, *server);
    ASSERT_TRUE(copied.ok()) << copied.message();
}

} // namespace

void QbeTest::copyTablesToServer()
{
    copyToServer(m_workspace);
}

std::vector<std::string> QbeTest::answerRows(const std::string& text)
{
    // Copied at each call, so tables a test wrote after the constructor ran are there too.
    copyToServer(m_workspace);
    host::qbe::Query query(session());
    EXPECT_TRUE(query.readFromString(text)) << query.errorMessage() << "\n" << text;
    EXPECT_TRUE(query.executeQBE(":PRIV:ANSWER.DB")) << query.errorMessage();
    std::vector<std::string> rows;
    // The loop's range is a member of the table returned, which keeps that temporary alive until
    // the loop ends.
    for (const auto& row : readTable(answerFile()).rows) {
        std::string joined;
        for (std::size_t i = 0; i < row.size(); ++i)
            joined += (i ? "|" : "") + row[i];
        rows.push_back(joined);
    }
    return rows;
}

std::vector<std::string> QbeTest::firstColumn(const std::string& text)
{
    std::vector<std::string> values;
    // In an answer of one column find gives npos, and substr then takes the whole row.
    for (const auto& row : answerRows(text))
        values.push_back(row.substr(0, row.find('|')));
    return values;
}

host::qbe::QueryError QbeTest::readError(const std::string& text)
{
    copyToServer(m_workspace);
    host::qbe::Query query(session());
    // The query is only read, never executed, so errors that arise in running it do not show here.
    if (query.readFromString(text))
        return {};
    return query.lastError();
}

std::string queryText(const std::vector<std::string>& lines)
{
    std::string text = "QUERY\n";
    for (const auto& line : lines)
        text += line + "\n";
    return text + "ENDQUERY\n";
}

} // namespace velta::testing
