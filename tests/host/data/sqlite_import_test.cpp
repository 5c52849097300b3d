// Tables from another program's SQLite database: the types its declared types and
// values give, its keys and foreign keys, what is refused; and that the table engine
// never takes such a database for one of its tables.
#include "host/data/import/sqlite_import.h"
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace host::data;
using namespace testing_support;

namespace {

void makeDatabase(const std::filesystem::path& file, const std::string& statements)
{
    std::string error;
    auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
    ASSERT_TRUE(db) << error;
    ASSERT_TRUE(db->exec(statements).ok());
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

const char* const Shop = R"(
    CREATE TABLE customers(id INTEGER PRIMARY KEY, name TEXT NOT NULL, city VARCHAR(30),
        joined DATE, vip BOOLEAN, note);
    CREATE TABLE orders(order_id INTEGER PRIMARY KEY, customer_id INTEGER REFERENCES customers,
        total REAL, placed DATETIME, at TIME, big INTEGER, code TEXT, raw BLOB, amount DECIMAL(8,2));
    CREATE TABLE lines(order_id INTEGER, line INTEGER, qty NUMERIC, PRIMARY KEY(order_id, line),
        FOREIGN KEY(order_id) REFERENCES orders(order_id)) WITHOUT ROWID;
    CREATE VIEW rich AS SELECT * FROM customers WHERE vip;
    INSERT INTO customers VALUES(2, 'Bob', 'Oslo', '2021-02-03', 0, 1),
        (1, 'Ann', NULL, '2020-01-05', 1, '2');
    INSERT INTO orders VALUES(10, 1, 9.5, '2021-01-01 10:00:00', '13:45:00', 1099511627776,
        '00123', x'0102', 12.5),
        (11, 2, 20, '2021-02-01T11:30:00', NULL, 3, 'A', NULL, 7);
    INSERT INTO lines VALUES(11, 1, 2), (10, 2, 1.5), (10, 1, 3);
)";

} // namespace

TEST(DatabaseImport, MakesATablePerTableTypedByDeclarationAndValues)
{
    TempWorkspace ws;
    const auto file = ws.root() / "shop.sqlite";
    makeDatabase(file, Shop);
    DatabaseImport database(ws.session(), {});
    std::string error;
    ASSERT_TRUE(database.open(file, error)) << error;
    EXPECT_EQ(database.tableNames(), (Names {"customers", "orders", "lines"}));

    const struct {
        const char* table;
        Names fields;
        Names key;
        Names rows;
    } cases[] = {
        {"customers", {"id I", "name A3", "city A30", "joined D", "vip L", "note I"}, {"id"},
            {"1|Ann||2020-01-05|True|2", "2|Bob|Oslo|2021-02-03|False|1"}},
        {"orders",
            {"order_id I", "customer_id I", "total N", "placed @", "at T", "big N", "code A5",
                "raw B", "amount N"},
            {"order_id"},
            {"10|1|9.5|2021-01-01 10:00:00|13:45:00|1099511627776|00123|\x01\x02|12.5",
                "11|2|20|2021-02-01 11:30:00||3|A||7"}},
        {"lines", {"order_id I", "line I", "qty N"}, {"order_id", "line"},
            {"10|1|3", "10|2|1.5", "11|1|2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        ImportedTable imported;
        ASSERT_TRUE(database.run(c.table, "OUT.DB", imported, error)) << error;
        Table table(ws.session());
        ASSERT_TRUE(table.attach("OUT.DB"));
        EXPECT_EQ(typeSpecs(table.schema()), c.fields);
        EXPECT_EQ(table.schema().key, c.key);
        EXPECT_EQ(rowsOf(ws.session(), "OUT.DB"), c.rows);
        std::filesystem::remove(ws.work() / "OUT.DB");
    }

    // The foreign keys, the parent's key filled in where the database leaves it out.
    const auto& keys = database.foreignKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].table, "orders");
    EXPECT_EQ(keys[0].parent, "customers");
    EXPECT_EQ(keys[0].fields, Names {"customer_id"});
    EXPECT_EQ(keys[0].parentFields, Names {"id"});
    EXPECT_EQ(keys[1].table, "lines");
    EXPECT_EQ(keys[1].parentFields, Names {"order_id"});
}

TEST(DatabaseImport, RefusesOurTablesAndFieldsTheFormsCanNotCarry)
{
    TempWorkspace ws;
    const auto odd = ws.root() / "odd.sqlite";
    makeDatabase(odd, "CREATE TABLE t(\"net|gross\" INTEGER, ok TEXT); CREATE TABLE u(a);");
    makeTable(ws.session(), "MINE.DB", {{"Id", "I"}}, {{Value(1)}});
    const std::string mine = (ws.work() / "MINE.DB").string();

    DatabaseImport database(ws.session(), {});
    std::string error;
    EXPECT_FALSE(database.open(mine, error));
    EXPECT_EQ(error,
        mine
            + ": the file is a table already; copy it into the working directory "
              "to use it");

    DatabaseImport other(ws.session(), {});
    ASSERT_TRUE(other.open(odd, error)) << error;
    EXPECT_TRUE(other.check("u", error)) << error;
    EXPECT_FALSE(other.check("t", error));
    EXPECT_EQ(error,
        odd.string()
            + ": table t: field \"net|gross\": a field name can't hold \"|\"; rename the column "
              "in the database, or leave the table out (--table names the tables to import)");
    EXPECT_FALSE(other.check("v", error));
    EXPECT_EQ(error, odd.string() + ": the database has no table v");
    ImportedTable imported;
    EXPECT_FALSE(other.run("t", "T.DB", imported, error));
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "T.DB"));
}

TEST(DatabaseImport, TheTableEngineNeverTakesAForeignDatabaseForATable)
{
    TempWorkspace ws;
    const auto file = ws.work() / "SHOP.DB";
    makeDatabase(file, Shop);
    const std::string before = bytesOf(file);

    Table table(ws.session());
    EXPECT_TRUE(table.attach("SHOP.DB"));
    EXPECT_FALSE(table.isTable());
    TCursor cursor(ws.session());
    EXPECT_FALSE(cursor.open("SHOP.DB"));
    EXPECT_EQ(cursor.status().message(),
        "not a table: an SQLite database of another program (velta import makes tables of its "
        "tables)");
    EXPECT_EQ(bytesOf(file), before) << "the database was changed";
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "SHOP.DB-journal"));
}
