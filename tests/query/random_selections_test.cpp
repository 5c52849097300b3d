// Random selections, included in random orders, of the sample data and of tables whose
// joins share their fields: the text that the Query button composes, run by the QBE
// engine, gives the rows that SQL gives for the same question asked of the same files.
#include "host/data/cursor/tcursor.h"
#include "host/data/import/table_builder.h"
#include "host/data/sql/sql.h"
#include "host/data/table.h"
#include "host/qbe/query.h"
#include "query/query_composer.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using host::data::FieldType;
using host::data::TCursor;
using host::data::Value;

// A Configuration supplies the tables and the join field pairs, either from the sample data or
// from five small tables made here. The Selections fixture draws tables, fields and filters from
// it with a seeded generator and shuffles them into several inclusion orders. Each order then
// takes two paths: through the included-fields table, the composer and the QBE engine, and through
// a SELECT built directly from the same rows. Both answers are read through SQLite into sorted
// lines of text, which must be equal. The configuration has to be in place first, because the
// session belongs to its workspace.
struct JoinPair {
    std::string table1, field1, table2, field2;
};

// One included field with its filter in both languages: `filter` is the text for the query,
// `sqlCondition` and `value` say the same in SQL. With a filter for blanks `value` itself stays
// blank, and nothing is bound.
struct Included {
    std::string table, field, filter;
    std::string sqlCondition; // on the field, with `value` bound; empty without a filter
    Value value;
};

/// A working directory with its catalogue, links and joins, read back as the tables
/// and the join field pairs between them.
class Configuration {
public:
    testing_support::TempWorkspace workspace;
    std::vector<std::string> tables;
    std::vector<JoinPair> joins;

    // A join row holds only field names and a Seq; the two tables come from the link with that
    // Seq. So the links are read into a map first, and each join row looks up its pair there. A
    // Seq with several join rows gives several JoinPairs.
    void load()
    {
        auto& session = workspace.session();
        tables = testing_support::column(session, ":WORK:VLTTBLS.DB", "TblName");
        std::map<int64_t, std::pair<std::string, std::string>> pairs;
        TCursor links(session);
        // The loop reads a row before it moves on, so an empty table has to be kept out of it.
        if (links.open(":WORK:VLTLINKS.DB") && links.nRecords() > 0) {
            do
                pairs[links.value("Seq").integer()]
                    = {links.value("TblName1").display(), links.value("TblName2").display()};
            while (links.nextRecord());
        }
        TCursor rows(session);
        if (rows.open(":WORK:VLTJOINS.DB") && rows.nRecords() > 0) {
            do {
                const auto& pair = pairs[rows.value("Seq").integer()];
                joins.push_back({pair.first, rows.value("FldLink1").display(), pair.second,
                    rows.value("FldLink2").display()});
            } while (rows.nextRecord());
        }
    }
};

/// The sample directory as `velta sample` makes it.
std::unique_ptr<Configuration> sampleConfiguration()
{
    auto sample = std::make_unique<Configuration>();
    // The single quotes keep a path with blanks together as one argument for the shell.
    const std::string command = std::string("'") + VELTA_BINARY + "' sample '"
        + sample->workspace.work().string() + "' >/dev/null";
    // ADD_FAILURE doesn't end the test. The joins stay empty in that case, and the check at the
    // start of compareRandomSelections stops it.
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "velta sample failed";
    else
        sample->load();
    return sample;
}

/// Five tables whose joins share their ends: P.Id = Q.Id = R.Id = S.Id in a chain, and
/// S.Code = T.Code = Q.Code, so that the order in which tables come decides which
/// entries meet first.
std::unique_ptr<Configuration> chainConfiguration()
{
    auto chain = std::make_unique<Configuration>();
    auto& session = chain->workspace.session();
    const char* const names[] = {"P.DB", "Q.DB", "R.DB", "S.DB", "T.DB"};
    testing_support::Rows catalogue, links;
    // Id is a multiple of i modulo 7, so the six Ids of a table differ: P has 0, 2, 4, 6, 1, 3 and
    // Q has 0, 3, 6, 2, 5, 1. Code is taken modulo 5 and repeats: P has 0, 3, 1, 4, 2, 0, and R
    // has only zeros. A join on Id therefore finds some rows and misses others, while one on Code
    // can find several.
    for (int t = 0; t < 5; ++t) {
        testing_support::Rows rows;
        for (int i = 0; i < 6; ++i)
            rows.push_back({(i * (t + 2)) % 7, std::string(1, "pqrst"[t]) + std::to_string(i),
                (i * (t + 3)) % 5});
        testing_support::makeTable(
            session, names[t], {{"Id", "I"}, {"Name", "A10"}, {"Code", "I"}}, rows);
        catalogue.push_back({names[t], std::string(names[t]).substr(0, 1)});
        // Every pair of tables gets a link, 4 + 3 + 2 + 1 = 10 in all, but only five of the links
        // get a join below.
        for (int u = t + 1; u < 5; ++u)
            links.push_back({names[t], names[u]});
    }
    testing_support::makeTable(
        session, ":WORK:VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}}, catalogue);
    // The rows give no Seq: the table numbers them itself, and the join rows further down rely on
    // those numbers.
    testing_support::makeTable(session, ":WORK:VLTLINKS.DB",
        {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, links, {"TblName1", "TblName2"});
    // Seq follows the order of the links rows: 1 PQ, 2 PR, 3 PS, 4 PT, 5 QR, 6 QS, 7 QT,
    // 8 RS, 9 RT, 10 ST.
    testing_support::makeTable(session, ":WORK:VLTJOINS.DB",
        {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}},
        {{1, "Id", "Id"}, {5, "Id", "Id"}, {8, "Id", "Id"}, {10, "Code", "Code"},
            {7, "Code", "Code"}},
        {"Seq", "FldLink1", "FldLink2"});
    chain->load();
    return chain;
}

/// Deterministic choices: the same seed gives the same selections on every machine.
class Choices {
public:
    explicit Choices(uint32_t seed)
        : m_engine(seed)
    {
    }
    // A number from 0 to n - 1, or 0 without a draw when n is 0. The standard fixes the output of
    // mt19937 but not how its distributions use it, so the plain remainder is what keeps the
    // choices alike everywhere.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : m_engine() % n; }
    // True for about one draw in n: with n = 3, when the remainder is 0.
    bool oneIn(std::size_t n) { return below(n) == 0; }
    // Fisher-Yates from the end: with three items, the last is swapped with one of all three, then
    // the second with one of the first two. std::shuffle could give another order with another
    // library.
    template <class T> void shuffle(std::vector<T>& items)
    {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[below(i)]);
    }

private:
    std::mt19937 m_engine;
};

class Selections : public ::testing::Test {
protected:
    /// Runs `rounds` random selections of the configuration, each in `orders` inclusion
    /// orders, up to `maxTables` tables each.
    void compareRandomSelections(
        std::unique_ptr<Configuration> configuration, int rounds, int orders, std::size_t maxTables)
    {
        m_configuration = std::move(configuration);
        // Without joins every selection would be a single table, and the comparison would pass
        // without testing a join.
        ASSERT_FALSE(m_configuration->joins.empty());
        // One generator serves all rounds, so another value of `orders`, or one more draw
        // anywhere, changes the selections that follow.
        Choices choices(20240612);
        for (int round = 0; round < rounds; ++round) {
            std::vector<Included> rows = chooseSelection(choices, maxTables);
            for (int order = 0; order < orders; ++order) {
                // Each order shuffles the one before it. Orders can repeat, and a selection of one
                // row has only one.
                choices.shuffle(rows);
                SCOPED_TRACE(describe(rows));
                compareWithSql(rows);
            }
        }
    }

private:
    std::unique_ptr<Configuration> m_configuration;

    host::data::Session& session() { return m_configuration->workspace.session(); }

    // A failed ASSERT leaves only this function, so the remaining orders and rounds still run.
    void compareWithSql(const std::vector<Included>& rows)
    {
        writeIncluded(rows);
        query::QueryComposer composer(session());
        std::vector<std::string> boxes;
        // Boxes are collected instead of shown. A selection drawn here must compose without any,
        // so one box fails the test even if compose succeeds.
        query::ComposerHooks hooks {[&](std::string_view title, std::string_view text) {
                                        boxes.push_back(
                                            std::string(title) + ": " + std::string(text));
                                    },
            {}};
        ASSERT_TRUE(composer.compose(hooks));
        EXPECT_EQ(boxes, std::vector<std::string> {});
        // The text is read after the release, here and in the messages below.
        composer.release();
        host::qbe::Query query(session());
        ASSERT_TRUE(query.readFromString(composer.text())) << query.errorMessage() << "\n"
                                                           << composer.text();
        // This writes the table that answerRows reads, so it has to come before the comparison.
        ASSERT_TRUE(query.executeQBE(":PRIV:__VELTA.DB")) << query.errorMessage();
        // A line joins the values in column order, so the answer must also have its columns in the
        // order in which the fields were included.
        EXPECT_EQ(answerRows(), sqlAnswer(rows));
    }

    /// Tables joined to one of `chosen` that are not chosen yet.
    std::vector<std::string> neighbours(const std::vector<std::string>& chosen) const
    {
        // The set drops a table that several joins lead to and sorts the rest, so the choice made
        // from it doesn't depend on the order of the joins. From S alone, the chain gives R and T.
        std::set<std::string> out;
        const auto isChosen = [&](const std::string& table) {
            return std::find(chosen.begin(), chosen.end(), table) != chosen.end();
        };
        // Which table is the first of a pair says nothing about which one is chosen, so both
        // directions are tried.
        for (const auto& join : m_configuration->joins) {
            if (isChosen(join.table1) && !isChosen(join.table2))
                out.insert(join.table2);
            if (isChosen(join.table2) && !isChosen(join.table1))
                out.insert(join.table1);
        }
        return {out.begin(), out.end()};
    }

    /// An equality filter on a value that one of the table's rows holds, as the user
    /// would type it; false for a value that the filter can't carry as typed.
    bool chooseFilter(Included& row, Choices& choices)
    {
        TCursor cursor(session());
        // A table without rows has no value to filter on. On every false return the row is still
        // as it was, without a filter.
        if (!cursor.open(":WORK:" + row.table) || cursor.nRecords() == 0)
            return false;
        // Records count from 1, so a draw from 0 to n - 1 is moved up by one.
        if (!cursor.moveToRecord(1
                + static_cast<int64_t>(choices.below(static_cast<std::size_t>(cursor.nRecords())))))
            return false;
        const Value value = cursor.value(row.field);
        const auto& fields = cursor.schema().fields;
        // The result is used below without a check: row.field must be a field of this table, as it
        // is when chooseSelection made the row.
        const auto field = std::find_if(fields.begin(), fields.end(),
            [&](const host::data::FieldDef& f) { return f.name == row.field; });
        // In SQL a comparison with NULL is never true, so a blank needs a condition of its own and
        // no parameter.
        if (value.isBlank()) {
            row.filter = "blank";
            row.sqlCondition = "IS NULL";
            return true;
        }
        const std::string text = value.display();
        if (field->type == FieldType::Long) {
            row.filter = text;
        } else if (field->type == FieldType::Alpha) {
            // The two quotes added below bring 38 characters to 40, the width of the FldFilter
            // column. A quote, backslash, bar or line break in the value rules it out.
            if (text.size() > 38 || text.find_first_of("\"\\|\r\n") != std::string::npos)
                return false;
            row.filter = "\"" + text + "\"";
        } else {
            return false;
        }
        // SQL gets the value itself as a parameter, so quoting matters only on the query's side.
        row.sqlCondition = "= ?";
        row.value = value;
        return true;
    }

    /// Up to `maxTables` tables grown along the joins, one to three fields of each, and
    /// now and then a filter.
    std::vector<Included> chooseSelection(Choices& choices, std::size_t maxTables)
    {
        const auto& all = m_configuration->tables;
        std::vector<std::string> chosen {all[choices.below(all.size())]};
        // From 1 to `maxTables`; fewer are taken when the joins lead no further.
        const std::size_t wanted = 1 + choices.below(maxTables);
        while (chosen.size() < wanted) {
            // Growing only along joins keeps the tables connected, so no selection multiplies
            // unrelated tables. A table without joins stays alone.
            const auto next = neighbours(chosen);
            if (next.empty())
                break;
            chosen.push_back(next[choices.below(next.size())]);
        }
        std::vector<Included> rows;
        for (const auto& table : chosen) {
            host::data::Table handle(session());
            EXPECT_TRUE(handle.attach(":WORK:" + table));
            std::vector<std::string> fields;
            for (const auto& field : handle.schema().fields)
                fields.push_back(field.name);
            choices.shuffle(fields);
            // One to three fields, or fewer if the table has fewer. Taking them from the front of
            // the shuffled names means that none comes twice.
            const std::size_t count = 1 + choices.below(std::min<std::size_t>(3, fields.size()));
            for (std::size_t i = 0; i < count; ++i)
                rows.push_back({table, fields[i], "", "", {}});
        }
        // Filters are drawn field by field, so two of them on one table can come from different
        // rows and leave no match. Both answers must then be empty. Where chooseFilter returns
        // false, the field is included without a filter.
        for (auto& row : rows) {
            if (choices.oneIn(3))
                chooseFilter(row, choices);
        }
        return rows;
    }

    /// The included-fields table, written in one go (the form appends row by row).
    void writeIncluded(const std::vector<Included>& rows)
    {
        host::data::TableSchema schema;
        for (const char* name : {"TblName", "FldName", "FldFilter"})
            schema.fields.push_back(*host::data::FieldDef::make(name, "A40"));
        // The table name gets the 12 characters that the catalogue gives it; the field and filter
        // columns keep 40.
        schema.fields[0].width = 12;
        host::data::TableBuilder builder(session());
        ASSERT_TRUE(builder.begin(":PRIV:__VLTSRC.DB", schema, true).ok());
        for (const auto& row : rows)
            ASSERT_TRUE(builder.append({row.table, row.field, row.filter}).ok());
        ASSERT_TRUE(builder.finish().ok());
    }

    /// The rows of the answer, each value shown as the user reads it, sorted.
    std::vector<std::string> answerRows()
    {
        const auto answer = m_configuration->workspace.priv() / "__VELTA.DB";
        host::data::Table table(session());
        EXPECT_TRUE(table.attach(":PRIV:__VELTA.DB"));
        std::string columns;
        // The columns are named from the table's schema, so they are read in its order.
        for (const auto& field : table.schema().fields)
            columns += (columns.empty() ? "" : ", ") + host::data::sql::quoteIdentifier(field.name);
        // There is no DISTINCT here: a row that the engine gave twice would be an extra line
        // against the SQL answer.
        return sqlRows(answer, {}, "SELECT " + columns + " FROM data", {});
    }

    /// The rows that `sql` gives on `main` with `attached` files as a1, a2..., sorted.
    static std::vector<std::string> sqlRows(const std::filesystem::path& main,
        const std::vector<std::filesystem::path>& attached, const std::string& sql,
        const std::vector<Value>& parameters)
    {
        std::vector<std::string> out;
        std::string error;
        auto connection
            = testing_support::openSqlite(main, host::data::sql::OpenMode::ReadOnly, error);
        // The empty result can't pass for an answer without rows, as the failure is already
        // recorded.
        if (!connection) {
            ADD_FAILURE() << error;
            return out;
        }
        // The names start at a1, because the first table is opened as `main`. sqlAnswer numbers
        // its tables the same way.
        for (std::size_t i = 0; i < attached.size(); ++i) {
            EXPECT_TRUE(connection
                            ->exec("ATTACH " + host::data::sql::quoteString(attached[i].string())
                                + " AS a" + std::to_string(i + 1))
                            .ok());
        }
        auto statement = testing_support::prepared(*connection, sql);
        if (!statement) {
            ADD_FAILURE() << sql;
            return out;
        }
        // SQLite counts parameters from 1 but columns, below, from 0.
        for (std::size_t i = 0; i < parameters.size(); ++i)
            (void)statement->bind(static_cast<int>(i + 1), parameters[i]);
        std::vector<Value> values(static_cast<std::size_t>(statement->columnCount()));
        while (statement->step() == host::data::sql::Statement::Step::Row) {
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = statement->column(static_cast<int>(i));
            out.push_back(joined(values));
        }
        // Without ORDER BY SQL promises no order, so both answers are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    }

    /// The same question in SQL: the chosen fields of the tables, every join between two
    /// of them, every filter, distinct rows.
    std::vector<std::string> sqlAnswer(const std::vector<Included>& rows)
    {
        // Each table once, in the order of its first row; the position gives its alias. Rows of S,
        // P and S again make S t0 and P t1.
        std::vector<std::string> tables;
        for (const auto& row : rows) {
            if (std::find(tables.begin(), tables.end(), row.table) == tables.end())
                tables.push_back(row.table);
        }
        const auto alias = [&](const std::string& table) {
            return "t"
                + std::to_string(std::find(tables.begin(), tables.end(), table) - tables.begin());
        };
        const auto column = [&](const std::string& table, const std::string& field) {
            return alias(table) + "." + host::data::sql::quoteIdentifier(field);
        };
        std::string select, from, where;
        for (const auto& row : rows)
            select += (select.empty() ? "" : ", ") + column(row.table, row.field);
        // Two tables give "main.data AS t0, a1.data AS t1".
        for (std::size_t i = 0; i < tables.size(); ++i)
            from += std::string(i ? ", " : "") + (i ? "a" + std::to_string(i) : "main")
                + ".data AS t" + std::to_string(i);
        const auto isChosen = [&](const std::string& table) {
            return std::find(tables.begin(), tables.end(), table) != tables.end();
        };
        // Every join between chosen tables counts, not only those by which the selection grew.
        // With Q, S and T chosen, both S.Code = T.Code and Q.Code = T.Code apply.
        for (const auto& join : m_configuration->joins) {
            if (isChosen(join.table1) && isChosen(join.table2))
                where += (where.empty() ? "" : " AND ") + column(join.table1, join.field1) + " = "
                    + column(join.table2, join.field2);
        }
        std::vector<Value> parameters;
        // Conditions and parameters are added in the same pass, so the nth "?" meets the nth
        // value. IS NULL has no "?" and adds no value.
        for (const auto& row : rows) {
            if (row.sqlCondition.empty())
                continue;
            where += (where.empty() ? "" : " AND ") + column(row.table, row.field) + " "
                + row.sqlCondition;
            if (!row.value.isBlank())
                parameters.push_back(row.value);
        }

        const auto work = m_configuration->workspace.work();
        std::vector<std::filesystem::path> attached;
        // Table 0 is left out, since its file is opened as the main one.
        for (std::size_t i = 1; i < tables.size(); ++i)
            attached.push_back(work / tables[i]);
        return sqlRows(work / tables[0], attached,
            "SELECT DISTINCT " + select + " FROM " + from
                + (where.empty() ? "" : " WHERE " + where),
            parameters);
    }

    // The separator is a control character, so that "ab", "c" and "a", "bc" don't end up as the
    // same line.
    static std::string joined(const std::vector<Value>& values)
    {
        std::string line;
        for (std::size_t i = 0; i < values.size(); ++i)
            line += (i ? "\x1f" : "") + values[i].display();
        return line;
    }

    // Gives for instance "P.DB.Id 3; Q.DB.Name; ", the rows in their inclusion order, to tell
    // which selection failed.
    static std::string describe(const std::vector<Included>& rows)
    {
        std::string out;
        for (const auto& row : rows)
            out += row.table + "." + row.field + (row.filter.empty() ? "" : " " + row.filter)
                + "; ";
        return out;
    }
};

// 30 selections in 2 orders each make 60 comparisons, of up to four tables.
TEST_F(Selections, SampleAnswersMatchSqlInEveryInclusionOrder)
{
    compareRandomSelections(sampleConfiguration(), 30, 2, 4);
}

// 20 selections in 3 orders each, and up to five tables, so that a selection can span the whole
// chain.
TEST_F(Selections, ChainsOfSharedJoinFieldsMatchSqlInEveryInclusionOrder)
{
    compareRandomSelections(chainConfiguration(), 20, 3, 5);
}

} // namespace
