// An answer found in parts on several workers, with the values of its joins learnt first,
// is the answer found whole on one: random queries
// (checks of every kind, conditions, alternatives, joins on example elements, sorts,
// calculations and summaries) over random tables with repeated values, blanks and texts
// that differ only in case, each run on one worker and on four, every row compared.
#include "host/data/import/table_builder.h"
#include "tests/host/qbe/query_fixture.h"

#include <limits>
#include <random>

namespace velta::testing {
namespace {

using host::data::Value;
using testing_support::Row;

/// Writes a table through the table builder, as an import does.
void buildTable(host::data::Session& session, const std::string& name, const FieldList& fields,
    const std::vector<std::string>& key, const Rows& rows)
{
    host::data::TableSchema schema;
    for (const auto& [field, type] : fields)
        schema.fields.push_back(*host::data::FieldDef::make(field, type));
    schema.key = key;
    host::data::TableBuilder builder(session);
    ASSERT_TRUE(builder.begin(name, schema, true).ok());
    for (const auto& row : rows) {
        const host::data::Status appended = builder.append(row);
        ASSERT_TRUE(appended.ok()) << appended.message();
    }
    ASSERT_TRUE(builder.finish().ok());
}

class QueryMaker {
public:
    explicit QueryMaker(unsigned seed)
        : m_random(seed)
    {
    }

    std::size_t below(std::size_t bound)
    {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(m_random);
    }
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[below(items.size())];
    }

    /// A random row of the people table: a key, names that repeat in other cases,
    /// blank cities, dates and amounts, whole numbers of a few values.
    Row person(int64_t id)
    {
        static const std::vector<std::string> names {
            "Smith", "smith", "Smyth", "Jones", "Émile", "émile", "Zola", "Abe", "abe", "O'Neil"};
        static const std::vector<std::string> cities {
            "Paris", "paris", "Oslo", "Rome", "", "London"};
        const Value blank;
        return {Value(id), Value(pick(names)), pick(cities).empty() ? blank : Value(pick(cities)),
            below(5) == 0 ? blank
                          : Value("20" + std::to_string(10 + below(14)) + "-0"
                              + std::to_string(1 + below(9)) + "-1" + std::to_string(below(10))),
            below(6) == 0 ? blank : Value(static_cast<double>(below(400)) / 4.0),
            Value(static_cast<int64_t>(below(4))), Value::logical(below(2) == 0)};
    }

    /// A random row of the orders table, which refers to people by Person.
    Row order(int64_t people)
    {
        static const std::vector<std::string> products {
            "Guitar", "guitar", "Drums", "Strings", "Piano"};
        const Value blank;
        return {Value(static_cast<int64_t>(1 + below(static_cast<std::size_t>(people) + 5))),
            Value(pick(products)), below(8) == 0 ? blank : Value(static_cast<int64_t>(below(12)))};
    }

    /// A query text over the two tables: one or two alternatives of conditions on the people,
    /// checks of any kind, and sometimes the orders joined, a sort, a calc or a summary.
    std::string query()
    {
        static const std::vector<std::string> checks {"check", "checkplus", "checkdescending", ""};
        static const std::vector<std::vector<std::string>> conditions {
            {"", "Smith", "sm..", "not Zola", "blank", "not blank", ">= M", "like smith",
                "Abe or Zola"},
            {"", "Paris", "not blank", "blank", "<= Paris", "..o.."},
            {"", "> 2015-01-01", "blank", "<= 2020-06-15", "not blank"},
            {"", "> 50", "<= 20", "blank", "not 0", ">= 10, < 90"},
            {"", "1", "not 2", "< 3"},
            {"", "True", "False"},
        };
        static const std::vector<std::string> fields {
            "Name", "City", "Born", "Amount", "Rank", "Member"};
        const bool joined = below(3) != 0;
        const bool summary = below(6) == 0;
        std::string header = "PEOPLE.DB | Id |", rows;
        std::vector<std::size_t> used;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (below(2) == 0)
                used.push_back(f);
        }
        if (used.empty())
            used.push_back(below(fields.size()));
        for (std::size_t f : used)
            header += " " + fields[f] + " |";
        // Every alternative row checks the same fields.
        std::vector<std::string> checked(used.size());
        for (std::size_t k = 0; k < used.size(); ++k)
            checked[k] = summary && k == 0 ? "calc count all" : pick(checks);
        bool anyChecked = false;
        const std::size_t alternatives = 1 + below(2);
        for (std::size_t a = 0; a < alternatives; ++a) {
            std::string row = " | " + std::string(joined ? "_p" : "") + " |";
            for (std::size_t k = 0; k < used.size(); ++k) {
                const std::size_t f = used[k];
                const std::string& check = checked[k];
                anyChecked = anyChecked || !check.empty();
                // A condition beside a summary is on the summary.
                const std::string condition = summary && k == 0 ? "" : pick(conditions[f]);
                row += " " + check + (check.empty() || condition.empty() ? "" : ", ") + condition
                    + " |";
            }
            rows += row + "\n";
        }
        std::string text = "Query\n";
        if (below(4) == 0 && !checked.back().empty())
            text += "SORT: " + fields[used.back()] + "\n";
        text += "\n" + header + "\n" + rows + "\n";
        if (joined) {
            static const std::vector<std::string> products {"", "Guitar", "g..", "not Drums"};
            static const std::vector<std::string> quantities {"", "> 3", "blank", "calc _q * 2"};
            const std::string product = pick(products);
            const std::string quantity = pick(quantities);
            const std::string productCheck = below(2) == 0 ? "check" : "";
            text += "ORDERS.DB | Person | Product | Qty |\n | _p | " + productCheck
                + (productCheck.empty() || product.empty() ? "" : ", ") + product + " | "
                + (quantity.rfind("calc", 0) == 0 ? "_q, " + quantity : quantity) + " |\n\n";
            anyChecked = anyChecked || !productCheck.empty() || quantity.rfind("calc", 0) == 0;
        }
        if (!anyChecked)
            text.replace(text.find(" |", text.find("\n |") + 3), 2, " check |");
        return text + "EndQuery\n";
    }

private:
    std::mt19937 m_random;
};

class QueryPartsTest : public QbeTest {
protected:
    /// The answer rows with the query's rows found by `workers` workers, each of any
    /// number of rows, the values of the joins learnt first wherever they can be; or by
    /// one worker that takes no part and learns nothing first. A query of one table is
    /// found whole where a sample says it keeps more than one row in `wholeShare` (0:
    /// never). Empty, with the error, when the query is refused.
    std::vector<std::string> answerOn(
        const std::string& text, unsigned workers, uint64_t wholeShare = 0)
    {
        session().setQueryWorkers(
            {workers, workers > 1 ? 1 : std::numeric_limits<int64_t>::max(), wholeShare});
        copyTablesToServer();
        host::qbe::Query query(session());
        if (!query.readFromString(text) || !query.executeQBE(":PRIV:ANSWER.DB"))
            return {"refused: " + query.errorMessage()};
        std::vector<std::string> rows;
        for (const auto& row : readTable(answerFile()).rows) {
            std::string joined;
            for (const auto& value : row)
                joined += value + "|";
            rows.push_back(joined);
        }
        return rows;
    }
};

TEST_F(QueryPartsTest, AnswersFoundInPartsAreTheAnswersFoundWhole)
{
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QueryMaker maker(seed);
    constexpr int64_t People = 300, Orders = 600;
    Rows people, orders;
    for (int64_t id = 1; id <= People; ++id)
        people.push_back(maker.person(id));
    for (int64_t n = 0; n < Orders; ++n)
        orders.push_back(maker.order(People));
    host::data::Session local({workspace().work(), workspace().work(), workspace().work()});
    buildTable(local, "PEOPLE.DB",
        {{"Id", "I"}, {"Name", "A12"}, {"City", "A10"}, {"Born", "D"}, {"Amount", "N"},
            {"Rank", "S"}, {"Member", "L"}},
        {"Id"}, people);
    buildTable(local, "ORDERS.DB", {{"Person", "I"}, {"Product", "A10"}, {"Qty", "I"}}, {}, orders);
    int answered = 0;
    for (int n = 0; n < 40; ++n) {
        const std::string text = maker.query();
        SCOPED_TRACE(text);
        const auto whole = answerOn(text, 1);
        EXPECT_EQ(answerOn(text, 4), whole);
        // In parts or whole as the sample of the table read first says.
        EXPECT_EQ(answerOn(text, 4, host::data::QueryWorkers {}.wholeShare), whole);
        answered += whole.empty() || whole.front().rfind("refused", 0) != 0 ? 1 : 0;
    }
    // The queries made are mostly ones the engine takes.
    EXPECT_GT(answered, 20);
}

} // namespace
} // namespace velta::testing
