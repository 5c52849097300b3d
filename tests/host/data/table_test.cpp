// Table: attach, isTable, create and the field structure; names that are refused and
// files that are not tables.
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using namespace testing_support;

// Takes one table from a name with no file behind it to an empty table, then reads its structure
// back two ways: through enumFieldStruct on the Table and through a cursor opened on the file.
TEST(Table, CreateMakesAnEmptyTableWithItsFieldsInOrder)
{
    TempWorkspace ws;
    Table table(ws.session());
    ASSERT_TRUE(table.attach(":WORK:VLTLINKS.DB"));
    // Attaching binds a name and succeeds with no file there, so isTable is what tells whether the
    // table exists. It must turn true after create.
    EXPECT_FALSE(table.isTable());
    ASSERT_TRUE(table.create(
        {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, {"TblName1", "TblName2"}))
        << table.status().message();
    EXPECT_TRUE(table.isTable());
    EXPECT_EQ(table.schema().key, (Names {"TblName1", "TblName2"}));

    TCursor fields(ws.session());
    ASSERT_TRUE(table.enumFieldStruct(fields));
    EXPECT_EQ(fields.nRecords(), 3);
    Names seen;
    // The cursor already stands on the first row when enumFieldStruct returns, so the body runs
    // before the first nextRecord, which returns false after the last field.
    do {
        seen.push_back(fields.value("Field Name").display() + " " + fields.value("Type").display());
    } while (fields.nextRecord());
    EXPECT_EQ(seen, (Names {"TblName1 A12", "TblName2 A12", "Seq +"}));

    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open(":WORK:VLTLINKS.DB"));
    EXPECT_EQ(cursor.nRecords(), 0);
    Names names;
    ASSERT_TRUE(cursor.enumFieldNames(names));
    EXPECT_EQ(names, (Names {"TblName1", "TblName2", "Seq"}));
}

TEST(Table, CreateRefusesAndWritesNothing)
{
    TempWorkspace ws;
    ws.writeFile(ws.work() / "TAKEN.DB", "someone else's file");
    struct Case {
        const char* name;
        const char* path;
        FieldList fields;
        Names key;
    };
    // Attach must accept every path here, so that the refusal comes from create. "taken.db" must
    // collide with TAKEN.DB, and "A" with "a", because file and field names are compared without
    // regard to case.
    const Case cases[] = {
        {"a file is there", "TAKEN.DB", {{"A", "I"}}, {}},
        {"a file is there in another case", "taken.db", {{"A", "I"}}, {}},
        {"bad type", "NEW.DB", {{"A", "X"}}, {}},
        {"alpha too wide", "NEW.DB", {{"A", "A256"}}, {}},
        {"name repeats", "NEW.DB", {{"A", "I"}, {"a", "I"}}, {}},
        {"unknown key field", "NEW.DB", {{"A", "I"}}, {"B"}},
        {"no fields", "NEW.DB", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Table table(ws.session());
        ASSERT_TRUE(table.attach(c.path));
        EXPECT_FALSE(table.create(c.fields, c.key));
    }
    EXPECT_EQ(TempWorkspace::readFile(ws.work() / "TAKEN.DB"), "someone else's file");
    // One entry, TAKEN.DB, may remain: a refused create leaves neither NEW.DB nor a helper file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ws.work()), {}), 1);
}

TEST(Table, NamesOneTableWhateverTheCase)
{
    TempWorkspace ws;
    makeTable(ws.session(), ":work:Foo.db", {{"Name", "A10"}}, {{Value("x")}});
    // The spellings vary the case of alias and name, then drop the alias, which falls back to the
    // work directory, then drop the extension too.
    for (const char* path : {":work:Foo.db", ":WORK:FOO.DB", "foo.DB", "FOO"}) {
        SCOPED_TRACE(path);
        Table table(ws.session());
        ASSERT_TRUE(table.attach(path));
        EXPECT_TRUE(table.isTable());
        TCursor cursor(ws.session());
        ASSERT_TRUE(cursor.open(path));
        // The path keeps the spelling on disk, not the one asked for.
        EXPECT_EQ(cursor.table().path(), ws.work() / "Foo.db");
        EXPECT_EQ(cursor.value("Name").display(), "x");
    }
}

TEST(Table, RefusedNamesNeitherAttachNorOpen)
{
    TempWorkspace ws;
    // T.DB and P.DB really exist, so a path that wrongly resolved to one of them would open; a
    // missing file cannot hide the mistake.
    makeTable(ws.session(), "T.DB", {{"A", "I"}}, {});
    std::filesystem::create_directory(ws.work() / "sub");
    makeTable(ws.session(), ":PRIV:P.DB", {{"A", "I"}}, {});
    const std::string absolute = (ws.work() / "T.DB").string();
    for (const std::string& path : {absolute, std::string("sub/T.DB"), std::string("sub\\T.DB"),
             std::string("../priv/P.DB"), std::string(":WORK:..\\priv\\P.DB"),
             std::string(":WORK:/etc/passwd"), std::string(":BAD:T.DB"), std::string("")}) {
        SCOPED_TRACE(path);
        Table table(ws.session());
        EXPECT_FALSE(table.attach(path));
        EXPECT_FALSE(table.isTable());
        EXPECT_FALSE(table.create({{"A", "I"}}));
        TCursor cursor(ws.session());
        EXPECT_FALSE(cursor.open(path));
    }
}

TEST(Table, FilesThatAreNotTablesAttachButNeverOpen)
{
    TempWorkspace ws;
    // 400 rows of 40 characters hold at least 16,000 bytes of names, so the half copy below loses
    // a good part of the table.
    makeTable(ws.session(), "GOOD.DB", {{"Name", "A40"}},
        std::vector<Row>(400, Row {Value(std::string(40, 'x'))}));
    const std::string good = TempWorkspace::readFile(ws.work() / "GOOD.DB");
    std::string random(5000, '\0');
    // The fixed seed gives the same bytes on each run, and unsigned overflow wraps by definition.
    // The shift drops the low bits, which repeat soonest in such a generator.
    unsigned seed = 7;
    for (char& c : random)
        c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    ws.writeFile(ws.work() / "RANDOM.DB", random);
    ws.writeFile(ws.work() / "EMPTY.DB", "");
    ws.writeFile(ws.work() / "HALF.DB", good.substr(0, good.size() / 2));
    ws.writeFile(ws.work() / "HEADER.DB", good.substr(0, 100));
    ws.writeFile(ws.work() / "TEXT.DB", "TblName,TblDesc\nALBUM.DB,Albums\n");
    {
        // A valid SQLite database with a table named data, but not made by create. The block
        // closes the connection before the file's bytes are compared below.
        std::string error;
        auto other = testing_support::openSqlite(
            ws.work() / "OTHER.DB", host::data::sql::OpenMode::Create, error);
        ASSERT_TRUE(other->exec("CREATE TABLE data(x); INSERT INTO data VALUES(1)").ok());
    }
    std::filesystem::create_directory(ws.work() / "FOLDER.DB");

    for (const char* name :
        {"RANDOM.DB", "EMPTY.DB", "HALF.DB", "HEADER.DB", "TEXT.DB", "OTHER.DB", "FOLDER.DB"}) {
        SCOPED_TRACE(name);
        const auto file = ws.work() / name;
        const std::string before
            = std::filesystem::is_regular_file(file) ? TempWorkspace::readFile(file) : "";
        Table table(ws.session());
        EXPECT_TRUE(table.attach(name));
        EXPECT_FALSE(table.isTable());
        EXPECT_TRUE(table.schema().fields.empty());
        // Whatever occupies the name blocks create, even an empty file or a folder.
        EXPECT_FALSE(table.create({{"A", "I"}}));
        TCursor cursor(ws.session());
        EXPECT_FALSE(cursor.open(name));
        EXPECT_FALSE(cursor.isOpen());
        EXPECT_FALSE(cursor.nextRecord());
        EXPECT_EQ(cursor.nRecords(), 0);
        if (std::filesystem::is_regular_file(file)) {
            EXPECT_EQ(TempWorkspace::readFile(file), before) << "the file was written";
        }
        // A journal beside the file would show that SQLite had begun to write to it.
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
    }
}

TEST(Table, ManyFilesCheckedAtOnceGiveTheAnswersOfIsTable)
{
    TempWorkspace ws;
    Names names;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "T" + std::to_string(i) + ".DB";
        names.push_back(name);
        // The remainder picks the kind: T0 and T4 are tables, T1 is text, T2 is empty and T3 is
        // missing, 75 of each.
        switch (i % 4) {
        case 0:
            makeTable(ws.session(), name, {{"Id", "I"}}, {{Value(int64_t(i))}});
            break;
        case 1:
            ws.writeFile(ws.work() / name, "Id\n" + std::to_string(i) + "\n");
            break;
        case 2:
            ws.writeFile(ws.work() / name, "");
            break;
        default: // not there at all
            break;
        }
    }
    // The first two are refused names. "t4.db" must stay last, since the final check reads
    // opens.back(); 4 % 4 is 0, so T4.DB is a table.
    names.insert(names.end(), {"../T0.DB", ":NOSUCH:T0.DB", "t4.db"});

    Session session(ws.aliases()); // nothing cached from making them
    const std::vector<bool> opens = session.opensAsTables(names);
    ASSERT_EQ(opens.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        Table table(session);
        // The batch answer must equal the single one, and a name that attach refuses counts as
        // false.
        EXPECT_EQ(opens[i], table.attach(names[i]) && table.isTable());
    }
    EXPECT_TRUE(opens.back()) << "a name in another case is the same table";
}
