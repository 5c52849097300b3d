// The layout of a table inside its SQLite file: writing and reading the schema.
#include "host/data/file/table_format.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using testing_support::TempWorkspace;

namespace {

// Builds a schema from pairs of name and type. A type that FieldDef::make refuses fails the test
// and is left out of the fields. The key names go in unchecked, which lets a case below ask for a
// key on an unknown or repeated field.
TableSchema schemaOf(const std::vector<std::pair<std::string, std::string>>& fields,
    std::vector<std::string> key = {})
{
    TableSchema schema;
    for (const auto& [name, type] : fields) {
        auto def = FieldDef::make(name, type);
        EXPECT_TRUE(def) << name << " " << type;
        if (def)
            schema.fields.push_back(*def);
    }
    schema.key = std::move(key);
    return schema;
}

// Checks with EXPECT, because the ASSERT macros return without a value and can't be used in a
// function that returns one.
std::unique_ptr<sql::Connection> openDb(const std::filesystem::path& file)
{
    std::string error;
    auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
    EXPECT_TRUE(db) << error;
    return db;
}

} // namespace

TEST(TableFormat, SchemaRoundTripsWithEveryTypeAndKey)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "ALL.DB");
    // The key takes the first and the fifth field, so reading it back can't succeed by assuming
    // that the key is simply the leading fields.
    const auto schema
        = schemaOf({{"Name", "A12"}, {"Amount", "N"}, {"Price", "$"}, {"Small", "S"},
                       {"Count", "I"}, {"Seq", "+"}, {"Day", "D"}, {"At", "T"}, {"Stamp", "@"},
                       {"Flag", "L"}, {"Notes", "M"}, {"Styled", "F"}, {"Blob", "B"}},
            {"Name", "Count"});
    ASSERT_TRUE(format::writeSchema(*db, "main", schema).ok());
    auto read = format::readSchema(*db, "main");
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_EQ(read->fields, schema.fields);
    EXPECT_EQ(read->key, schema.key);
}

TEST(TableFormat, TextKeepsLeadingZeros)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "ZIP.DB");
    ASSERT_TRUE(format::writeSchema(*db, "main", schemaOf({{"Zip", "A5"}})).ok());
    // In a column with numeric affinity SQLite would turn this text into the number 123, so the
    // comparison below depends on how the schema declares text columns.
    ASSERT_TRUE(db->exec("INSERT INTO data(\"Zip\") VALUES('00123')").ok());
    auto select = testing_support::prepared(*db, "SELECT \"Zip\" FROM data");
    ASSERT_EQ(select->step(), sql::Statement::Step::Row);
    EXPECT_EQ(select->column(0), Value("00123"));
}

TEST(TableFormat, WritesIntoAnAttachedDatabase)
{
    TempWorkspace ws;
    auto db = openDb(ws.work() / "main.sqlite");
    ASSERT_TRUE(
        db->exec("ATTACH " + sql::quoteString((ws.work() / "OTHER.DB").string()) + " AS other")
            .ok());
    ASSERT_TRUE(format::writeSchema(*db, "other", schemaOf({{"A", "I"}})).ok());
    EXPECT_TRUE(format::readSchema(*db, "other").ok());
    // Reading from main must fail, which shows that the schema went into the attached database
    // alone.
    EXPECT_FALSE(format::readSchema(*db, "main").ok());
}

TEST(TableFormat, RefusesSchemasThatCannotMakeATable)
{
    struct Case {
        const char* name;
        TableSchema schema;
    };
    // These two schemas start out valid and are spoiled afterwards, so that schemaOf itself
    // reports no failure.
    TableSchema badWidth = schemaOf({{"A", "A5"}});
    badWidth.fields[0].width = 0;
    TableSchema controlName = schemaOf({{"A", "I"}});
    controlName.fields[0].name = "a\nb";
    // SQLite compares column names without case, so Name and NAME would be the same column.
    // _ROWID_ is one of its built-in names for the rowid, which a field of that name would hide.
    const Case cases[] = {
        {"no fields", TableSchema {}},
        {"name repeats without case", schemaOf({{"Name", "A5"}, {"NAME", "I"}})},
        {"reserved position column", schemaOf({{"_velta_pos", "I"}})},
        {"reserved rowid", schemaOf({{"_ROWID_", "I"}})},
        {"unknown key field", schemaOf({{"A", "I"}}, {"B"})},
        {"key field repeats", schemaOf({{"A", "I"}}, {"A", "A"})},
        {"memo key", schemaOf({{"A", "M"}}, {"A"})},
        {"bad width", badWidth},
        {"control character", controlName},
    };
    TempWorkspace ws;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file. Each expects that no readable schema is left behind, so the
        // next one again starts without a table.
        auto db = openDb(ws.work() / "BAD.DB");
        const Status written = format::writeSchema(*db, "main", c.schema);
        EXPECT_EQ(written.code(), StatusCode::Invalid);
        EXPECT_FALSE(written.message().empty());
        EXPECT_FALSE(format::readSchema(*db, "main").ok());
    }
}

TEST(TableFormat, ForeignOrNewerDatabasesAreNotTables)
{
    TempWorkspace ws;
    auto foreign = openDb(ws.work() / "foreign.sqlite");
    // A table called data is not enough: this database has none of the _velta_ tables that
    // describe the fields.
    ASSERT_TRUE(foreign->exec("CREATE TABLE data(x)").ok());
    EXPECT_EQ(format::readSchema(*foreign, "main").status().code(), StatusCode::Invalid);

    auto newer = openDb(ws.work() / "NEWER.DB");
    ASSERT_TRUE(format::writeSchema(*newer, "main", schemaOf({{"A", "I"}})).ok());
    // Only the format number changes and the rest of the file stays valid, so the refusal can come
    // from nothing but that number. The message has to say that the file is newer.
    ASSERT_TRUE(newer->exec("UPDATE _velta_meta SET value = 99 WHERE key = 'format'").ok());
    const auto read = format::readSchema(*newer, "main");
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.status().message().find("newer"), std::string::npos);
}
