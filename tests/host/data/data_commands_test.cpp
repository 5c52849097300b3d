// The velta binary's data commands: `velta import` and `velta sample`, run for real.
#include "host/data/sql/sql.h"
#include "tests/support/process.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace host::data;
using namespace testing_support;
using namespace velta::testing;

namespace {

// The third argument of runProcess is the workspace root. Calls through this helper give input
// files by absolute path. The table-driven tests below name files relative to the root, so they
// call runProcess directly with the root as a fourth argument too.
ProcessResult runVelta(const TempWorkspace& ws, std::vector<std::string> args)
{
    return runProcess(VELTA_BINARY, std::move(args), ws.root());
}

} // namespace

TEST(VeltaImport, MakesTablesAndReportsBadRows)
{
    TempWorkspace ws;
    // The quoted comma must stay inside its field: the first data row has three fields, not four,
    // and Customer reads back as "Smith, J".
    ws.writeFile(ws.root() / "Orders.csv", "Id,Customer,Total\n1,\"Smith, J\",9.5\n2,Lee,10\n");
    ws.writeFile(ws.root() / "Bad.csv", "Id:I,Name\n1,a\nx,b\n");
    const std::string work = ws.work().string();

    auto ok = runVelta(ws, {"import", (ws.root() / "Orders.csv").string(), "--work", work});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_NE(ok.out.find("ORDERS.DB: 2 rows"), std::string::npos) << ok.out;
    EXPECT_EQ(column(ws.session(), "ORDERS.DB", "Customer"), (Names {"Smith, J", "Lee"}));

    // ORDERS.DB already exists, so the same file can only be imported again under another name.
    // The name is given without an extension and the table still becomes INVLINE.DB.
    auto named = runVelta(
        ws, {"import", (ws.root() / "Orders.csv").string(), "--work", work, "--name", "INVLINE"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_TRUE(std::filesystem::exists(ws.work() / "INVLINE.DB"));

    // The command line is that of the first run. Without --replace an existing table is an error,
    // and the exit status is 1.
    auto again = runVelta(ws, {"import", (ws.root() / "Orders.csv").string(), "--work", work});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already there"), std::string::npos) << again.err;

    auto bad = runVelta(ws, {"import", (ws.root() / "Bad.csv").string(), "--work", work});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err,
        "velta import: " + (ws.root() / "Bad.csv").string()
            + ":3: column 1 (Id): \"x\" is not a valid I\n");
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "Bad.DB"));

    ws.writeFile(ws.root() / "Prices.csv", "Id,Net|Gross\n1,2\n");
    auto name = runVelta(ws, {"import", (ws.root() / "Prices.csv").string(), "--work", work});
    EXPECT_EQ(name.exitCode, 1);
    EXPECT_EQ(name.err,
        "velta import: " + (ws.root() / "Prices.csv").string()
            + ":1: column 2 (Net|Gross): a field name can't hold \"|\"; rename the column in "
              "the header line (NAME or NAME:TYPE)\n");
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "Prices.DB"));

    auto refused = runVelta(
        ws, {"import", (ws.root() / "Orders.csv").string(), "--work", work, "--name", "../x.db"});
    EXPECT_EQ(refused.exitCode, 1);
    // The two entries are ORDERS.DB and INVLINE.DB. Counting every entry in the directory,
    // whatever its name, shows that none of the failed imports left a table or a half-made file.
    // The empty braces stand for the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ws.work()), {}), 2);
}

TEST(VeltaImport, NamesEachTableAndTellsItsTypes)
{
    TempWorkspace ws;
    // The first date settles the order of the whole Day field: 03/15/2020 can't be day first, as
    // there is no month 15, so 04/01/2020 is read month first too. NA in Delay counts as a blank
    // and leaves the field an I.
    ws.writeFile(ws.root() / "flights-airport.csv",
        "Origin;Delay;Day\nJFK;5;03/15/2020\nLGA;NA;04/01/2020\n");
    ws.writeFile(ws.root() / "flights.csv", "Origin,Flown\nJFK,yes\n");
    // Both readings of 03/04/2020 are real dates, 4 March and 3 April, and no other row decides
    // between them. The cases below get text, a date by --date-order or a date by --type from this
    // one file.
    ws.writeFile(ws.root() / "when.csv", "When\n03/04/2020\n");
    ws.writeFile(ws.root() / "people.json", R"([{"Name": "Ann", "Age": 30}])");
    std::string big = "Id,Code\n";
    // Code runs from 0 to 96 for 20000 rows and looks like a number field. Only the last row, x1,
    // makes it text, so the type can't be settled from the first rows. The widest values have two
    // characters, hence A2.
    for (int i = 1; i <= 20000; ++i)
        big += std::to_string(i) + "," + std::to_string(i % 97) + "\n";
    ws.writeFile(ws.root() / "big.csv", big + "20001,x1\n");
    const std::string work = ws.work().string();
    // A shell is needed for the cases that feed standard input through a pipe. The pipeline's exit
    // status is that of its last command, which is velta, so c.status means the same here as in
    // the direct runs.
    auto shell = [&](const std::string& command) {
        return runProcess("/bin/sh", {"-c", command}, ws.root(), ws.root());
    };
    // A std::string, so that the shell command lines below can be joined with +.
    const std::string velta = VELTA_BINARY;

    // The cases run in this order in one work directory and lean on each other. WHEN.DB, made by
    // the date order case, is what the next case finds already there and what the later --replace
    // cases work on. Adding, moving or dropping a case changes the tables expected after it.
    const struct {
        const char* what;
        std::vector<std::string> args; // or a shell command line in args[0], after "sh:"
        int status;
        // out is compared in full, err only up to the end of its first line.
        std::string out, err;
        // Listed in sorted order, as the loop sorts what it finds: FLIGHTM9.DB comes before
        // FLIGHTS.DB. The names are taken before the loop's clean-up, so they include the tables
        // that this case made and that are then removed.
        Names made; // the work directory afterwards
    } cases[] = {
        {"names made from the files, the one cut told apart by two characters",
            {"flights-airport.csv", "flights.csv", "people.json"}, 0,
            "FLIGHTM9.DB: 2 rows from flights-airport.csv (fields separated by \";\"); Origin A3, "
            "Delay I (NA as blank), Day D\n"
            "FLIGHTS.DB: 1 row from flights.csv; Origin A3, Flown L\n"
            "PEOPLE.DB: 1 row from people.json; Name A3, Age I\n",
            "", {"FLIGHTM9.DB", "FLIGHTS.DB", "PEOPLE.DB"}},
        {"a dry run makes nothing", {"when.csv", "--dry-run"}, 0,
            "WHEN.DB (dry run, nothing written): 1 row from when.csv; When A10 (dates both as "
            "m/d/yyyy and as d/m/yyyy, kept as text: --date-order settles it)\n",
            "", {}},
        {"the date order given", {"when.csv", "--date-order", "dmy"}, 0,
            "WHEN.DB: 1 row from when.csv; When D\n", "", {"WHEN.DB"}},
        {"a table already there", {"when.csv"}, 1, "",
            "velta import: a file is already there: " + work + "/WHEN.DB (--replace replaces it)\n",
            {"WHEN.DB"}},
        {"a name with another alias", {"when.csv", "--name", ":VELTA:x.DB"}, 1, "",
            "velta import: --name :VELTA:x.DB: tables are made in the working directory (--work "
            "DIR); give the name without an alias\n",
            {"WHEN.DB"}},
        {"a type for no field", {"when.csv", "--type", "Day=D", "--replace"}, 1, "",
            "velta import: --type Day=D: no file or table imported has a field Day (TABLE.FIELD "
            "names the field of a database's table)\n",
            {"WHEN.DB"}},
        {"a type given", {"when.csv", "--type", "when=D", "--replace"}, 0,
            "WHEN.DB: 1 row from when.csv; When D\n", "", {"WHEN.DB"}},
        {"standard input needs a name", {"-"}, 2, "",
            "velta import: standard input (-) needs --name NAME for its table\n", {"WHEN.DB"}},
        {"standard input from a pipe, read again for a late value",
            {"sh:cat big.csv | " + velta + " import - --name BIG --work " + work}, 0,
            "BIG.DB: 20001 rows from standard input; Id I, Code A2 (text: \"x1\" is no number; "
            "--null names the texts that stand for a blank)\n",
            "", {"BIG.DB", "WHEN.DB"}},
        {"JSON on standard input, known by its first character",
            {"sh:cat people.json | " + velta + " import - --name PEOPLE --work " + work}, 0,
            "PEOPLE.DB: 1 row from standard input; Name A3, Age I\n", "",
            {"BIG.DB", "PEOPLE.DB", "WHEN.DB"}},
        {"--table for a CSV file", {"when.csv", "--table", "t"}, 2, "",
            "velta import: --table names tables of an SQLite database, and no FILE is one\n",
            {"BIG.DB", "WHEN.DB"}},
        {"an encoding that is none", {"when.csv", "--encoding", "ebcdic"}, 2, "",
            "velta import: --encoding: ebcdic not in {utf-8,latin1,cp1252,utf-16}\n",
            {"BIG.DB", "WHEN.DB"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessResult result;
        // rfind with position 0 can match only at the start, so this asks whether the argument
        // begins with "sh:". substr(3) then drops that mark. Such a command line carries its own
        // import and --work, which the other branch adds for the plain cases.
        if (c.args[0].rfind("sh:", 0) == 0) {
            result = shell(c.args[0].substr(3));
        } else {
            std::vector<std::string> args = {"import"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            args.insert(args.end(), {"--work", work});
            result = runProcess(VELTA_BINARY, args, ws.root(), ws.root());
        }
        EXPECT_EQ(result.exitCode, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        // With an empty err, find gives npos, and adding 1 wraps it to 0, so the substring is
        // empty and matches an expected "". Otherwise the line's newline is kept, which is why
        // each expected message ends in one.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.err);
        Names made;
        // A directory iterator gives its entries in no set order, so the names are sorted before
        // they are compared.
        for (const auto& entry : std::filesystem::directory_iterator(ws.work()))
            made.push_back(entry.path().filename().string());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, c.made);
        for (const auto& name : made) {
            // PEOPLE.DB has to go, because the JSON case on standard input makes it again without
            // --replace and would be refused. The FLIGHT prefix covers both tables of the first
            // case. WHEN.DB and BIG.DB stay for later cases and for the checks after the loop.
            if (name.rfind("FLIGHT", 0) == 0 || name == "PEOPLE.DB")
                std::filesystem::remove(ws.work() / name);
        }
    }
    // The late value itself must have reached the table, not just changed the type of its field.
    EXPECT_EQ(column(ws.session(), "BIG.DB", "Code").back(), "x1");
    // The last import to write this table was the one with --type when=D and no --date-order,
    // which reads 03/04/2020 month first. Had the earlier dmy table survived the --replace, the
    // value would be 2020-04-03.
    EXPECT_EQ(column(ws.session(), "WHEN.DB"), Names {"2020-03-04"});
}

TEST(VeltaImport, CataloguesTablesAndLinksThemAlongForeignKeys)
{
    TempWorkspace ws;
    const auto file = ws.root() / "flights.sqlite";
    {
        // The block ends the life of db before the program is started on the same file.
        std::string error;
        auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
        ASSERT_TRUE(db) << error;
        // The schema has four foreign keys and only two can become joins. planes refers to itself,
        // and flights refers to airports twice, by origin and by dest. The reference from origin
        // names no column, so it means the primary key, faa.
        ASSERT_TRUE(
            db->exec(
                  "CREATE TABLE airports(faa TEXT PRIMARY KEY, name TEXT);"
                  "CREATE TABLE planes(tailnum TEXT PRIMARY KEY, model TEXT, "
                  "  successor TEXT REFERENCES planes);"
                  "CREATE TABLE flights(id INTEGER PRIMARY KEY, origin TEXT REFERENCES airports, "
                  "  dest TEXT REFERENCES airports(faa), tailnum TEXT REFERENCES planes(tailnum));"
                  "INSERT INTO airports VALUES('JFK', 'Kennedy'), ('LGA', 'La Guardia');"
                  "INSERT INTO planes VALUES('N1', 'A320', NULL);"
                  "INSERT INTO flights VALUES(1, 'JFK', 'LGA', 'N1');")
                .ok());
    }
    // A table without foreign keys, from another kind of file. It still takes part in the links:
    // four tables make 4 * 3 / 2 = 6 pairs.
    ws.writeFile(ws.root() / "notes.csv", "Id,Note\n1,late\n");
    const std::string work = ws.work().string();
    auto imported = runVelta(ws,
        {"import", file.string(), (ws.root() / "notes.csv").string(), "--work", work,
            "--catalogue"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.out.find("VLTTBLS.DB: 4 tables catalogued; VLTLINKS.DB: 6 pairs; "
                                "VLTJOINS.DB: 2 field pairs from foreign keys\n"
                                "not linked: planes -> planes: a table that refers to itself\n"
                                "not linked: flights -> airports: the pair joins on an earlier "
                                "foreign key\n"),
        std::string::npos)
        << imported.out;
    // Catalogue order is the order of import, not of the alphabet: the database's tables as they
    // were created, then the CSV file.
    EXPECT_EQ(column(ws.session(), "VLTTBLS.DB", "TblName"),
        (Names {"AIRPORTS.DB", "PLANES.DB", "FLIGHTS.DB", "NOTES.DB"}));
    EXPECT_EQ(column(ws.session(), "VLTTBLS.DB", "TblDesc"),
        (Names {"airports", "planes", "flights", "notes"}));
    // One join per pair: the first foreign key of flights to airports, and the plane.
    EXPECT_EQ(rowsOf(ws.session(), "VLTJOINS.DB"), (Names {"2|faa|origin", "4|tailnum|tailnum"}));
    // A row per pair, numbered as the links rebuild numbers them.
    EXPECT_EQ(rowsOf(ws.session(), "VLTLINKS.DB"),
        (Names {"AIRPORTS.DB|FLIGHTS.DB|2", "AIRPORTS.DB|NOTES.DB|3", "AIRPORTS.DB|PLANES.DB|1",
            "FLIGHTS.DB|NOTES.DB|5", "FLIGHTS.DB|PLANES.DB|4", "NOTES.DB|PLANES.DB|6"}));

    // The same database again: the tables are replaced and stay where they are in the
    // catalogue, and the joins they have are kept, without a word.
    auto again
        = runVelta(ws, {"import", file.string(), "--work", work, "--catalogue", "--replace"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("VLTTBLS.DB: 0 tables catalogued; VLTLINKS.DB: 6 pairs; "
                             "VLTJOINS.DB: 0 field pairs from foreign keys\n"
                             "not linked: planes -> planes: a table that refers to itself\n"
                             "not linked: flights -> airports: the pair joins on an earlier "
                             "foreign key\n"),
        std::string::npos)
        << again.out;
    // NOTES.DB was not part of this second import, yet it keeps its row, and the count of pairs
    // stays at 6.
    EXPECT_EQ(column(ws.session(), "VLTTBLS.DB", "TblName"),
        (Names {"AIRPORTS.DB", "PLANES.DB", "FLIGHTS.DB", "NOTES.DB"}));
    EXPECT_EQ(rowsOf(ws.session(), "VLTJOINS.DB"), (Names {"2|faa|origin", "4|tailnum|tailnum"}));

    // A pair joined on other fields by hand keeps them, and the import says so.
    auto unlinked = runVelta(ws, {"unlink", "FLIGHTS", "PLANES", "--work", work});
    ASSERT_EQ(unlinked.exitCode, 0) << unlinked.err;
    // FLIGHTS comes first on the command line, so tailnum is its field and model is the field of
    // PLANES. The old join had to be unlinked first to set up a pair whose fields differ from
    // those of the foreign key.
    auto linked
        = runVelta(ws, {"link", "FLIGHTS", "PLANES", "--on", "tailnum=model", "--work", work});
    ASSERT_EQ(linked.exitCode, 0) << linked.err;
    auto kept = runVelta(ws, {"import", file.string(), "--work", work, "--catalogue", "--replace"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("not linked: flights -> planes: the pair joins on other fields "
                            "already\n"),
        std::string::npos)
        << kept.out;
    // Pair 4 still ends in model. Had the import put the foreign key's join back, it would read
    // 4|tailnum|tailnum.
    EXPECT_EQ(rowsOf(ws.session(), "VLTJOINS.DB"), (Names {"2|faa|origin", "4|tailnum|model"}));

    // A name the catalogue can't hold is refused before any table is made.
    auto long_name = runVelta(ws,
        {"import", (ws.root() / "notes.csv").string(), "--work", work, "--catalogue", "--name",
            "MEETINGNOTES.DB"});
    EXPECT_EQ(long_name.exitCode, 1);
    EXPECT_EQ(long_name.err,
        "velta import: MEETINGNOTES.DB: the catalogue holds table names of at most 12 "
        "characters; --name gives a shorter name\n");
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "MEETINGNOTES.DB"));
}

TEST(VeltaImport, TypesTheFieldsOfADatabasesTablesAsGiven)
{
    TempWorkspace ws;
    const auto file = ws.root() / "shop.sqlite";
    {
        std::string error;
        auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(
            db->exec("CREATE TABLE customers(id INTEGER PRIMARY KEY, zip INTEGER);"
                     "CREATE TABLE orders(id INTEGER PRIMARY KEY, zip INTEGER);"
                     "INSERT INTO customers VALUES(1, 1234); INSERT INTO orders VALUES(7, 1);")
                .ok());
    }
    // Each case is a dry run, so no table is left behind and the cases don't depend on their
    // order, unlike those of the CSV test above. Both tables have a zip field, which is what makes
    // a bare zip ambiguous when both are imported.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string out, err;
    } cases[] = {
        {"FIELD when one table is imported", {"--table", "orders", "--type", "zip=A5"}, 0,
            "ORDERS.DB (dry run, nothing written): 1 row from shop.sqlite, table orders; id I*, "
            "zip A5\n",
            ""},
        {"TABLE.FIELD among several", {"--type", "Customers.zip=A4"}, 0,
            "CUSTOMER.DB (dry run, nothing written): 1 row from shop.sqlite, table customers; id "
            "I*, zip A4\n"
            "ORDERS.DB (dry run, nothing written): 1 row from shop.sqlite, table orders; id I*, "
            "zip I\n",
            ""},
        {"FIELD among several", {"--type", "zip=A5"}, 2, "",
            "velta import: --type zip=A5: more than one table of a database is imported; --type "
            "TABLE.zip=A5 names the table\n"},
        {"a field of no table", {"--type", "orders.total=N"}, 1, "",
            "velta import: --type orders.total=N: no file or table imported has a field "
            "orders.total (TABLE.FIELD names the field of a database's table)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args
            = {"import", "shop.sqlite", "--dry-run", "--work", ws.work().string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = runProcess(VELTA_BINARY, args, ws.root(), ws.root());
        EXPECT_EQ(result.exitCode, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        // Here the whole of stderr is compared, so a case that succeeds must print nothing there.
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(VeltaSample, BuildsTablesCatalogueLinksAndJoins)
{
    TempWorkspace ws;
    const auto dir = ws.root() / "sample";
    auto built = runVelta(ws, {"sample", dir.string()});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // The sample directory takes the first place in the aliases, so :WORK: and plain table names
    // below mean the sample and not the workspace's own work directory.
    Session session({dir, ws.priv(), ws.velta()});

    // The order is that of the catalogue and is checked as such below. It is not quite
    // alphabetical: INVOICE.DB stands before INVLINE.DB. Sorting this list would break the checks
    // of the names, the descriptions and the link numbers.
    const std::vector<std::pair<std::string, int64_t>> tables {{"ALBUM.DB", 347},
        {"ARTIST.DB", 275}, {"CUSTOMER.DB", 59}, {"EMPLOYEE.DB", 8}, {"GENRE.DB", 25},
        {"INVOICE.DB", 412}, {"INVLINE.DB", 2240}, {"MEDIATYP.DB", 5}, {"PLAYLIST.DB", 18},
        {"PLAYTRK.DB", 8715}, {"TRACK.DB", 3503}};
    Names catalogued;
    for (const auto& [name, count] : tables) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 12u);
        TCursor cursor(session);
        ASSERT_TRUE(cursor.open(name));
        EXPECT_EQ(cursor.nRecords(), count);
        catalogued.push_back(name);
    }
    std::vector<std::string> listed;
    ASSERT_TRUE(session.enumDataBaseTables(listed, ":WORK:", "*.db?"));
    // The three tables beyond the eleven listed are VLTTBLS.DB, VLTLINKS.DB and VLTJOINS.DB.
    EXPECT_EQ(listed.size(), tables.size() + 3) << "no stray files in the directory";

    // The catalogue: one row per table, in order, with a short description.
    EXPECT_EQ(column(session, "VLTTBLS.DB", "TblName"), catalogued);
    Table catalogue(session);
    ASSERT_TRUE(catalogue.attach(":WORK:VLTTBLS.DB"));
    // No key, so the rows are not sorted by name, and INVOICE.DB can come before INVLINE.DB.
    EXPECT_EQ(catalogue.schema().key, Names {});
    for (const auto& description : column(session, "VLTTBLS.DB", "TblDesc")) {
        EXPECT_FALSE(description.empty());
        EXPECT_LE(description.size(), 20u);
    }
    // Index 6, counted from 0, is INVLINE.DB in the list above.
    EXPECT_EQ(column(session, "VLTTBLS.DB", "TblDesc")[6], "Invoice Lines");

    // Links: every pair once, the lower name first, numbered in the rebuild's order.
    std::vector<std::pair<std::string, std::string>> expectedPairs;
    // The outer loop goes in catalogue order and the test keeps only the names that sort after x.
    // INVOICE and INVLINE therefore meet in INVLINE's turn, as INVLINE.DB, INVOICE.DB. Eleven
    // tables give 11 * 10 / 2 = 55 pairs.
    for (const auto& x : catalogued) {
        for (const auto& y : catalogued) {
            if (x < y)
                expectedPairs.emplace_back(x, y);
        }
    }
    TCursor links(session);
    ASSERT_TRUE(links.open(":work:vltlinks.db"));
    EXPECT_EQ(links.nRecords(), static_cast<int64_t>(expectedPairs.size()));
    std::map<int64_t, std::pair<std::string, std::string>> bySeq;
    // An opened cursor already stands on the first row, so the body runs before the first
    // nextRecord. Calling nextRecord first would skip a row.
    do {
        bySeq[links.value("Seq").integer()]
            = {links.value("TblName1").display(), links.value("TblName2").display()};
    } while (links.nextRecord());
    int64_t seq = 1;
    for (const auto& pair : expectedPairs) {
        SCOPED_TRACE(pair.first + "+" + pair.second);
        // A Seq missing from the table makes operator[] add a pair of empty names, which then
        // differs from the expected pair, so gaps in the numbering show up as failures.
        EXPECT_EQ(bySeq[seq++], pair);
    }

    // Joins: FldLink1 is a field of TblName1's table, FldLink2 of TblName2's.
    TCursor joins(session);
    ASSERT_TRUE(joins.open(":work:vltjoins.db"));
    EXPECT_EQ(joins.nRecords(), 10);
    std::set<std::string> seen;
    do {
        // The join row holds only the pair's number, so the table names come from the map filled
        // from VLTLINKS.DB.
        const auto& [first, second] = bySeq[joins.value("Seq").integer()];
        const std::string link1 = joins.value("FldLink1").display();
        const std::string link2 = joins.value("FldLink2").display();
        SCOPED_TRACE(first + "." + link1 + " = " + second + "." + link2);
        Table one(session), two(session);
        ASSERT_TRUE(one.attach(first) && two.attach(second));
        EXPECT_TRUE(one.schema().indexOf(link1));
        EXPECT_TRUE(two.schema().indexOf(link2));
        seen.insert(first + "." + link1 + "=" + second + "." + link2);
    } while (joins.nextRecord());
    // The two fields of a join need not share a name: SupportRepId in one table matches EmployeeId
    // in the other.
    EXPECT_TRUE(seen.count("CUSTOMER.DB.SupportRepId=EMPLOYEE.DB.EmployeeId"));
    EXPECT_TRUE(seen.count("INVLINE.DB.InvoiceId=INVOICE.DB.InvoiceId"));
    EXPECT_TRUE(seen.count("MEDIATYP.DB.MediaTypeId=TRACK.DB.MediaTypeId"));

    // A second run replaces the sample as it was.
    auto again = runVelta(ws, {"sample", dir.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(column(session, "VLTTBLS.DB", "TblName"), catalogued);

    // Without a display the host runs its short session on the sample: a query over two
    // joined tables, and its report.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        unsetenv(name);
    auto check = runVelta(ws, {"--work", dir.string(), "--priv", ws.priv().string()});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.err.find("no display"), std::string::npos) << check.err;
    EXPECT_NE(check.out.find("report \":priv:__velta.db\"\nheader "), std::string::npos)
        << check.out;
}

TEST(VeltaSample, MissingDataLeavesNoTable)
{
    TempWorkspace ws;
    // The workspace's velta directory stands in as a data directory that lacks the CSV files, so
    // the run fails on Album.csv. The target must then be empty, without even a partial table.
    auto failed = runVelta(ws, {"sample", ws.work().string(), "--data", ws.velta().string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Album.csv"), std::string::npos) << failed.err;
    EXPECT_TRUE(std::filesystem::is_empty(ws.work()));
}
