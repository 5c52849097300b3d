// Tables from another program's SQLite database: the types its declared types and
// values give, its keys and foreign keys, what is refused; and that the table engine
// never takes such a database for one of its tables.
#include "host/data/import/sqlite_import.h"
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace host::data;
using namespace testing_support;

namespace {

// The connection closes when this returns, so the importer opens a finished file. A failed ASSERT
// leaves this helper but does not stop the calling test.
void makeDatabase(const std::filesystem::path& file, const std::string& statements)
{
    std::string error;
    auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
    ASSERT_TRUE(db) << error;
    ASSERT_TRUE(db->exec(statements).ok());
}

// Binary mode keeps line-ending translation from altering the bytes. A file that can't be opened
// gives an empty string.
std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The rows go in out of key order, customer 2 before customer 1, so reading them back sorted shows
// that the key took effect. The reference from orders to customers names no column, which leaves
// the importer to find it.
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
    // The view rich is not among the names, and the tables come in the order they were created.
    EXPECT_EQ(database.tableNames(), (Names {"customers", "orders", "lines"}));

    // Declarations and values both count. name is plain TEXT and gets A3 from its longest value,
    // "Bob", while city keeps the 30 of VARCHAR(30) though "Oslo" needs 4. big is declared INTEGER
    // but holds 1099511627776, too large for 32 bits, and becomes N. note has no declared type;
    // its 1 and '2' both read as whole numbers, giving I. code stays text, so "00123" keeps its
    // zeros.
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
        // Frees the name OUT.DB for the next table, since this test does not ask for replacement
        // as importTable does.
        std::filesystem::remove(ws.work() / "OUT.DB");
    }

    // The foreign keys, the parent's key filled in where the database leaves it out.
    const auto& keys = database.foreignKeys();
    // Only orders and lines declare foreign keys, and they are listed in table order. For
    // orders.customer_id the parent field id comes from the primary key of customers.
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
    // One table has a name that is refused and the other does not, so the checks below show that a
    // bad field rules out its own table and not the whole database.
    makeDatabase(odd, "CREATE TABLE t(\"net|gross\" INTEGER, ok TEXT); CREATE TABLE u(a);");
    makeTable(ws.session(), "MINE.DB", {{"Id", "I"}}, {{Value(1)}});
    const std::string mine = (ws.work() / "MINE.DB").string();

    DatabaseImport database(ws.session(), {});
    std::string error;
    // MINE.DB was made by the table engine, so the refusal comes at open, before a table is
    // chosen.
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
    // run must refuse by itself what check refuses, and do so before it creates the output file.
    EXPECT_FALSE(other.run("t", "T.DB", imported, error));
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "T.DB"));
}

TEST(DatabaseImport, TheTableEngineNeverTakesAForeignDatabaseForATable)
{
    TempWorkspace ws;
    const auto file = ws.work() / "SHOP.DB";
    makeDatabase(file, Shop);
    // Taken before the table engine touches the file, so that the comparison at the end covers
    // attach as well as open.
    const std::string before = bytesOf(file);

    Table table(ws.session());
    // Attaching succeeds because it does not require the file to be a table; isTable tells the
    // difference, and opening a cursor is where the refusal comes.
    EXPECT_TRUE(table.attach("SHOP.DB"));
    EXPECT_FALSE(table.isTable());
    TCursor cursor(ws.session());
    EXPECT_FALSE(cursor.open("SHOP.DB"));
    EXPECT_EQ(cursor.status().message(),
        "not a table: an SQLite database of another program (velta import makes tables of its "
        "tables)");
    EXPECT_EQ(bytesOf(file), before) << "the database was changed";
    // A journal left beside the file would be the trace of a write transaction, even if the
    // database's own bytes were the same.
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "SHOP.DB-journal"));
}

namespace {

/// Each field as "name TYPE" (a * after a key field's), with its note in parentheses.
Names linesOf(const ImportedTable& imported)
{
    Names out;
    for (const auto& field : imported.fields) {
        const auto& key = imported.schema.key;
        // Key membership is looked up by name in the schema that resulted, not in the source
        // database. A primary key the importer dropped therefore shows no *, which the tests on
        // repeated keys rely on.
        const bool inKey = std::find(key.begin(), key.end(), field.def.name) != key.end();
        out.push_back(field.def.name + " " + field.def.typeSpec() + (inKey ? "*" : "")
            + (field.note.empty() ? "" : " (" + field.note + ")"));
    }
    return out;
}

/// Imports `table` of `file` into OUT.DB, replacing it, with the types `types` (TABLE,
/// FIELD, TYPE) given; the fields' lines, or the error.
Names importTable(TempWorkspace& ws, const std::filesystem::path& file, const std::string& table,
    const std::vector<std::array<std::string, 3>>& types = {}, bool dryRun = false)
{
    // The options and the DatabaseImport are made anew on each call, so types given in one call do
    // not reach the next. Replacing is on because tests import into OUT.DB several times.
    ImportOptions options;
    options.replace = true;
    options.dryRun = dryRun;
    DatabaseImport database(ws.session(), options);
    std::string error;
    // An error is returned as a list of one line, so a test can compare success and failure alike
    // with one EXPECT_EQ.
    if (!database.open(file, error))
        return {error};
    // Types go in after open, since their table and field names are checked against the database,
    // and before run, which applies them.
    for (const auto& [source, field, type] : types) {
        if (!database.giveType(source, field, type, error))
            return {error};
    }
    ImportedTable imported;
    if (!database.run(table, "OUT.DB", imported, error))
        return {error};
    return linesOf(imported);
}

} // namespace

TEST(DatabaseImport, GivesTheFieldsAForeignKeyJoinsOneTypeWhicheverTablesAreImported)
{
    TempWorkspace ws;
    const auto file = ws.root() / "geo.sqlite";
    // ellipsoid.code holds whole numbers and a text, the codes that refer to it only whole
    // numbers; crs.datum refers to datum.code through a field of decimals; a chain of
    // three tables joins one text among numbers at its far end.
    makeDatabase(file, R"(
        CREATE TABLE ellipsoid(code INTEGER_OR_TEXT PRIMARY KEY, name TEXT);
        INSERT INTO ellipsoid VALUES(7030, 'WGS 84'), (7019, 'GRS 1980'), ('Sphere_X', 'Sphere');
        CREATE TABLE datum(code INTEGER PRIMARY KEY, ellipsoid INTEGER REFERENCES ellipsoid(code));
        INSERT INTO datum VALUES(6326, 7030), (6269, 7019);
        CREATE TABLE crs(code INTEGER PRIMARY KEY, datum REAL REFERENCES datum);
        INSERT INTO crs VALUES(4326, 6326.0), (4269, 6269.5);
        CREATE TABLE a(x INTEGER REFERENCES b(y)); INSERT INTO a VALUES(1);
        CREATE TABLE b(y INTEGER PRIMARY KEY REFERENCES c(z)); INSERT INTO b VALUES(1);
        CREATE TABLE c(z PRIMARY KEY); INSERT INTO c VALUES(1), ('one');
    )");
    // Types travel along the foreign keys in both directions. "Sphere_X" makes ellipsoid.code A8,
    // so datum.ellipsoid becomes A8 although it holds whole numbers; 6269.5 in crs.datum makes the
    // parent field datum.code N. In the chain, 'one' makes c.z A3, b.y takes that from c.z and a.x
    // from b.y, and each note names the direct neighbour rather than the far end.
    const struct {
        const char* table;
        Names fields;
    } cases[] = {
        {"ellipsoid", {"code A8* (text: \"Sphere_X\" is no number)", "name A8"}},
        {"datum",
            {"code N* (as crs.datum, which a foreign key joins it to)",
                "ellipsoid A8 (as ellipsoid.code, which a foreign key joins it to)"}},
        {"crs", {"code I*", "datum N"}},
        {"a", {"x A3 (as b.y, which a foreign key joins it to)"}},
        {"b", {"y A3* (as c.z, which a foreign key joins it to)"}},
        {"c", {"z A3*"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // One table is imported at a time, so the type must come from the related tables in the
        // source file, whether or not they are imported.
        EXPECT_EQ(importTable(ws, file, c.table), c.fields);
    }
    // The joined fields' values are the same text at both ends.
    ASSERT_EQ(importTable(ws, file, "datum").size(), 2u);
    // 6326 reads back without a decimal part although its field is N, and 7030 is the same text in
    // the A8 field as in the table it refers to.
    EXPECT_EQ(rowsOf(ws.session(), "OUT.DB"), (Names {"6269|7019", "6326|7030"}));
    // A type given holds, and the fields it joins take it.
    EXPECT_EQ(importTable(ws, file, "datum", {{"ellipsoid", "code", "A12"}}),
        (Names {"code N* (as crs.datum, which a foreign key joins it to)",
            "ellipsoid A12 (as ellipsoid.code, which a foreign key joins it to)"}));
    // Given on the referring side, the type wins over the join: datum.ellipsoid stays I, without a
    // note, though ellipsoid.code is text. The other field still follows crs.datum.
    EXPECT_EQ(importTable(ws, file, "datum", {{"datum", "ellipsoid", "I"}}),
        (Names {"code N* (as crs.datum, which a foreign key joins it to)", "ellipsoid I"}));
}

TEST(DatabaseImport, LeavesOutAKeyItsValuesRepeatAndADryRunSaysSo)
{
    TempWorkspace ws;
    const auto file = ws.root() / "keys.sqlite";
    makeDatabase(file, R"(
        CREATE TABLE blanks(auth TEXT, code TEXT, note TEXT, PRIMARY KEY(auth, code));
        INSERT INTO blanks VALUES(NULL, NULL, 'a'), (NULL, NULL, 'b'), ('EPSG', NULL, 'c'),
            ('EPSG', '1', 'd');
        CREATE TABLE unique_blanks(auth TEXT, code TEXT, PRIMARY KEY(auth, code));
        INSERT INTO unique_blanks VALUES(NULL, '1'), ('EPSG', NULL);
        CREATE TABLE converted(code PRIMARY KEY, note TEXT);
        INSERT INTO converted VALUES(1, 'number'), ('1', 'text'), ('x', 'other');
    )");
    // SQLite treats NULLs in a key as distinct, so blanks can hold (NULL, NULL) twice; those are
    // the 2 rows of the note. unique_blanks shows that blanks alone do not cost a table its key.
    // In converted, the column has no type, so SQLite keeps 1 and '1' apart, but 'x' makes the
    // field text and both become "1", which row 2 then repeats.
    const struct {
        const char* table;
        Names fields;
        size_t rows;
    } cases[] = {
        {"blanks",
            {"auth A4 (no key: 2 rows repeat the key auth, code, with blanks in it, which SQLite "
             "allows and a Velta key does not)",
                "code A1", "note A1"},
            4},
        {"unique_blanks", {"auth A4*", "code A1*"}, 2},
        {"converted",
            {"code A1 (no key: rows repeat the key code once its values are converted (row 2, "
             "field code: the key repeats an earlier row); text: \"x\" is no number)",
                "note A6"},
            3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // The dry run comes first, while OUT.DB does not exist, or the check after it would prove
        // nothing. It must give the same lines as the real import, including repeats that show up
        // only once values are converted.
        EXPECT_EQ(importTable(ws, file, c.table, {}, true), c.fields) << "dry run";
        EXPECT_FALSE(std::filesystem::exists(ws.work() / "OUT.DB"));
        EXPECT_EQ(importTable(ws, file, c.table), c.fields);
        // Dropping the key keeps the rows: all 4 of blanks arrive, the repeated ones too.
        EXPECT_EQ(rowsOf(ws.session(), "OUT.DB").size(), c.rows);
        // importTable could replace the file, but the next table's dry run needs it gone.
        std::filesystem::remove(ws.work() / "OUT.DB");
    }
    // A key given with * is the user's: its repeats are refused.
    EXPECT_EQ(importTable(ws, file, "blanks", {{"blanks", "note", "A1*"}}),
        (Names {"auth A4", "code A1", "note A1*"}));
    // The same repeat that merely cost the table its key above now fails the whole import, because
    // the * asked for that key.
    EXPECT_EQ(importTable(ws, file, "converted", {{"converted", "code", "A1*"}}),
        Names {file.string()
            + ": table converted: row 2, field code: the key repeats an earlier "
              "row"});
}

TEST(DatabaseImport, TypesFieldsFromAFirstSampleAndReadsTheTableAgainWhenALaterValueBreaksIt)
{
    // value and late are pasted into the statement as SQL, so texts carry their own single quotes
    // and NULL stands bare.
    struct Case {
        const char* name;
        std::string declared, value, late; // the late value comes after 20,000 rows
        std::string type;
        std::string last; // the last value read back
    };
    // Each late value contradicts what the earlier rows suggest. Sevens alone would give whole
    // numbers, until 'x7' forces A2 or 7.5 forces N. The 300 characters exceed the 255 an A field
    // can have, so the type becomes M. In 13/01/2020 the 13 can't be a month, so the day is read
    // first, giving 2020-01-13.
    const Case cases[] = {
        {"whole numbers with a text late", "", "7", "'x7'", "A2 (text: \"x7\" is no number)", "x7"},
        {"with a decimal late", "", "7", "7.5", "N", "7.5"},
        {"a blank column with dates late", "DATE", "NULL", "'2021-03-15'", "D", "2021-03-15"},
        {"a text growing wide late", "TEXT", "'ab'", "'" + std::string(300, 'z') + "'", "M",
            std::string(300, 'z')},
        {"ISO dates with a day-first one late", "", "'2020-01-02'", "'13/01/2020'", "D",
            "2020-01-13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        const auto file = ws.root() / "late.sqlite";
        // The recursive query numbers rows 1 to 20000 and the late value goes in as row 20001. It
        // must lie beyond the importer's first sample: with a sample as large as the table, these
        // cases would pass without a second reading.
        makeDatabase(file,
            "CREATE TABLE t(id INTEGER, v " + c.declared
                + ");"
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                  "INSERT INTO t SELECT i, "
                + c.value + " FROM n; INSERT INTO t VALUES(20001, " + c.late + ");");
        EXPECT_EQ(importTable(ws, file, "t"), (Names {"id I", "v " + c.type}));
        const Names values = column(ws.session(), "OUT.DB", 2);
        // The exact count shows that reading the table again neither loses the rows already taken
        // nor adds them twice.
        ASSERT_EQ(values.size(), 20001u);
        // The table has no key, so its rows stay in the order they were inserted and the late
        // value is the last.
        EXPECT_EQ(values.back(), c.last);
    }
}

TEST(DatabaseImport, RefusesTypesForNoFieldAndValuesAGivenTypeDoesNotTake)
{
    TempWorkspace ws;
    const auto file = ws.root() / "shop.sqlite";
    makeDatabase(file, Shop);
    const std::string at = file.string();
    // The first three errors come from giveType, before a row is read: an unknown field, an
    // unknown table and an unknown type.
    EXPECT_EQ(importTable(ws, file, "orders", {{"orders", "nothing", "I"}}),
        Names {"--type orders.nothing=I: " + at + " has no field nothing in table orders"});
    EXPECT_EQ(importTable(ws, file, "orders", {{"none", "code", "I"}}),
        Names {"--type none.code=I: " + at + " has no field code and no table none"});
    EXPECT_EQ(importTable(ws, file, "orders", {{"orders", "code", "Q"}}),
        Names {"--type code=Q: \"Q\" is not a field type (A1 to A255, N, $, S, I, +, D, T, @, L, "
               "M, F, B; * after it for a key field)"});
    // These two fail in run, on the values. As I, '00123' in row 1 passes and 'A' in row 2 does
    // not; as A3, row 1 already fails with its five characters.
    EXPECT_EQ(importTable(ws, file, "orders", {{"orders", "code", "I"}}),
        Names {at + ": table orders: row 2, field code: \"A\" is not a valid I"});
    EXPECT_EQ(importTable(ws, file, "orders", {{"orders", "code", "A3"}}),
        Names {at + ": table orders: row 1, field code: the text is longer than 3 characters"});
    // Checked after all the failures, so an import that stops partway through the rows must not
    // leave a file behind either.
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "OUT.DB"));
}
