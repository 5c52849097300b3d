// How table files keep their rows in order: a file of format 1, as earlier versions
// wrote it, opens and is read and written as it was; a table of the current format
// changes its layout where a write needs it, and the cursors on it, other sessions and
// the reopened file follow.
#include "host/data/cursor/table_transaction.h"
#include "host/data/import/table_builder.h"
#include "host/data/sql/sql.h"
#include "host/data/values/field_value.h"
#include "tests/support/fault_loop.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <functional>
#include <gtest/gtest.h>

using namespace host::data;
using namespace testing_support;

namespace {

/// Writes a table file in format 1: the position column under a unique index (unkeyed),
/// or a unique index on the key fields (keyed), and no layout in the meta table.
void writeFormatOne(
    const std::filesystem::path& file, const FieldList& fields, const Names& key, const Rows& rows)
{
    std::string error;
    auto db = testing_support::openSqlite(file, sql::OpenMode::Create, error);
    ASSERT_TRUE(db) << error;
    std::string columns, marks, keyColumns, keyText;
    for (const auto& [name, type] : fields) {
        // Each name and each mark brings its own trailing comma, because _velta_pos or its mark
        // always follows. Two fields give "?, ?, " and the INSERT below adds the last "?".
        columns += sql::quoteIdentifier(name) + ", ";
        marks += "?, ";
    }
    for (const auto& name : key) {
        // The key is needed in two forms: quoted and separated by commas for the index, plain and
        // separated by line breaks for the meta table.
        keyColumns += (keyColumns.empty() ? "" : ", ") + sql::quoteIdentifier(name);
        keyText += (keyText.empty() ? "" : "\n") + name;
    }
    // The field columns are declared without a type, so SQLite applies no conversion and stores
    // the values as they are bound. The fields' own types are kept only in _velta_fields.
    std::string text = "CREATE TABLE _velta_fields(no INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                       "type TEXT NOT NULL);"
                       "CREATE TABLE _velta_meta(key TEXT PRIMARY KEY, value);"
                       "CREATE TABLE _velta_counters(field TEXT PRIMARY KEY, next INTEGER NOT "
                       "NULL);"
                       "CREATE TABLE data("
        + columns + "_velta_pos INTEGER);" + "CREATE UNIQUE INDEX _velta_order ON data("
        + (key.empty() ? "_velta_pos" : keyColumns) + ");"
        + "INSERT INTO _velta_meta VALUES('format', 1), ('key', " + sql::quoteString(keyText)
        + ");";
    for (size_t i = 0; i < fields.size(); ++i) {
        text += "INSERT INTO _velta_fields VALUES(" + std::to_string(i + 1) + ", "
            + sql::quoteString(fields[i].first) + ", " + sql::quoteString(fields[i].second) + ");";
        // The counter of a "+" field starts one past the number of rows. Three rows numbered 1 to
        // 3 give 4, the number the next inserted row gets. The rows of a case must therefore use
        // exactly the numbers from 1 to their count.
        if (fields[i].second == "+")
            text += "INSERT INTO _velta_counters VALUES(" + sql::quoteString(fields[i].first) + ", "
                + std::to_string(rows.size() + 1) + ");";
    }
    ASSERT_TRUE(db->exec(text).ok());
    auto insert = testing_support::prepared(
        *db, "INSERT INTO data(" + columns + "_velta_pos) VALUES(" + marks + "?)");
    ASSERT_TRUE(insert);
    // Unkeyed rows get the positions 1024, 2048, 3072 and so on, which leaves room to place a row
    // between two neighbours. Keyed rows get a blank position, since the index on the key gives
    // their order.
    for (size_t r = 0; r < rows.size(); ++r) {
        // Parameters count from 1 and fields from 0. A row shorter than the field list has its
        // remaining fields bound as blank.
        for (size_t i = 0; i < fields.size(); ++i)
            (void)insert->bind(static_cast<int>(i + 1), i < rows[r].size() ? rows[r][i] : Value());
        (void)insert->bind(static_cast<int>(fields.size() + 1),
            key.empty() ? Value(static_cast<int64_t>(r + 1) * 1024) : Value());
        ASSERT_EQ(insert->step(), sql::Statement::Step::Done);
        // SQLite takes new values for a statement that has run only after it is reset, so this
        // must come before the next row is bound.
        insert->reset();
    }
}

/// A value of the file's meta table ("" when it has none).
std::string meta(const std::filesystem::path& file, const std::string& key)
{
    std::string error;
    // This is a connection of its own, so it sees what has been committed to the file and not what
    // a session may still hold in memory.
    auto db = testing_support::openSqlite(file, sql::OpenMode::ReadOnly, error);
    EXPECT_TRUE(db) << error;
    if (!db)
        return {};
    auto select = testing_support::prepared(*db, "SELECT value FROM _velta_meta WHERE key = ?");
    (void)select->bind(1, Value(key));
    return select->step() == sql::Statement::Step::Row ? select->column(0).display() : "";
}

/// Every row in table order, its fields joined by "|"; the file must pass SQLite's
/// integrity check.
Names soundRows(Session& session, const std::string& path)
{
    std::string error;
    // A failure comes back in the error text. It is checked without stopping, so the caller still
    // gets the rows and its own comparison shows what differs.
    Names rows = readWhole(session, path, error);
    EXPECT_EQ(error, "");
    return rows;
}

using Write = std::function<bool(TCursor&)>;

// Inserts before the record that now has the number recNo, counting from 1. In an unkeyed table
// the row takes that place; in a keyed one the key decides where it ends up. The chain stops at
// the first step that fails, and callers then print the cursor's status.
bool insertAt(TCursor& cursor, int64_t recNo, const Row& row)
{
    return cursor.moveToRecord(recNo) && cursor.insertBeforeRecord() && cursor.copyFromArray(row)
        && cursor.postRecord();
}

// Finds the row by its key and writes the new value to field 1, so it suits only tables whose key
// is their first field alone.
bool changeKey(TCursor& cursor, const Value& from, const Value& to)
{
    return cursor.qLocate({from}) && cursor.setValue(1, to) && cursor.postRecord();
}

// The rows of most cases give only Name, and Seq numbers them in the order they were added. The
// number then identifies a row wherever it moves: "X|4" between "A|1" and "C|3" is the fourth row
// added, standing second.
const FieldList NameFields {{"Name", "A10"}, {"Seq", "+"}};
const FieldList IdFields {{"Id", "I"}, {"Note", "A10"}};

} // namespace

// Each file is read before the write, after it, and once more by a new session. The meta table
// must still say format 1 and name no layout, so a write may not convert the file on the way.
TEST(TableLayout, AFileOfTheFirstFormatIsReadAndWrittenAsItWas)
{
    struct Case {
        const char* name;
        FieldList fields;
        Names key;
        Rows rows;
        Names before;
        Write write;
        Names after;
    };
    const Case cases[] = {
        {"unkeyed, in position order", NameFields, {}, {{"A", 1}, {"C", 3}, {"B", 2}},
            {"A|1", "C|3", "B|2"}, [](TCursor& c) { return insertAt(c, 2, {Value("X")}); },
            {"A|1", "X|4", "C|3", "B|2"}},
        {"keyed on an integer", IdFields, {"Id"}, {{5, "e"}, {1, "a"}, {3, "c"}},
            {"1|a", "3|c", "5|e"},
            [](TCursor& c) {
                // Row 1 becomes 7 and moves behind 5, which leaves 3, 5, 7. The new row 2 then
                // goes in front of them.
                return changeKey(c, Value(1), Value(7)) && insertAt(c, 1, {2, "b"});
            },
            {"2|b", "3|c", "5|e", "7|a"}},
        {"keyed on an integer, a blank key", IdFields, {"Id"}, {{5, "e"}, {1, "a"}}, {"1|a", "5|e"},
            [](TCursor& c) {
                // A blank key sorts before every number, so the new row becomes the first.
                return insertAt(c, 1, {Value(), "z"});
            },
            {"|z", "1|a", "5|e"}},
        {"keyed on text", {{"Name", "A10"}, {"Note", "A10"}}, {"Name"}, {{"B", "b"}, {"A", "a"}},
            {"A|a", "B|b"}, [](TCursor& c) { return changeKey(c, Value("A"), Value("C")); },
            {"B|b", "C|a"}},
        {"unkeyed, many rows at once", NameFields, {}, {{"A", 1}, {"C", 3}, {"B", 2}},
            {"A|1", "C|3", "B|2"},
            [](TCursor& c) {
                // Record 2 is "C|3". Its number is not used again after the delete: the counter
                // stood at 4, so Y and Z get 4 and 5.
                return c.deleteRecords({2}) && c.insertRecords({{Value("Y")}, {Value("Z")}});
            },
            {"A|1", "B|2", "Y|4", "Z|5"}},
        {"keyed on an integer, many rows at once", IdFields, {"Id"}, {{5, "e"}, {1, "a"}},
            {"1|a", "5|e"},
            [](TCursor& c) {
                // Rows inserted together are placed by their keys and not in the order given: 3
                // goes between 1 and 5, and the blank key comes first.
                return c.insertRecords({{3, "c"}, {Value(), "z"}});
            },
            {"|z", "1|a", "3|c", "5|e"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        const auto file = ws.work() / "OLD.DB";
        writeFormatOne(file, c.fields, c.key, c.rows);
        EXPECT_EQ(soundRows(ws.session(), "OLD.DB"), c.before);
        {
            TCursor cursor(ws.session());
            ASSERT_TRUE(cursor.open("OLD.DB")) << cursor.status().message();
            ASSERT_TRUE(cursor.edit());
            EXPECT_TRUE(c.write(cursor)) << cursor.status().message();
        }
        EXPECT_EQ(soundRows(ws.session(), "OLD.DB"), c.after);
        // A new session has nothing remembered from the write, so it has to work out the order
        // from the file itself.
        Session reopened(ws.aliases());
        EXPECT_EQ(soundRows(reopened, "OLD.DB"), c.after);
        EXPECT_EQ(meta(file, "format"), "1");
        EXPECT_EQ(meta(file, "layout"), "") << "written as a file of the first format";
    }
}

// Two cursors have the table open while a third writes to it: one in the writer's session,
// standing on a known row, and one in another session. After the write both must read the table in
// its new layout, and the first must still be on its row.
TEST(TableLayout, AWriteThatNeedsAnIndexGivesTheTableOneAndEveryoneFollows)
{
    struct Case {
        const char* name;
        FieldList fields;
        Names key;
        Rows rows;
        Value watched; // the first field of the row another cursor stands on
        Write write;
        Names after;
        std::string layout; // before, then after the write
        std::string layoutAfter;
    };
    // A row put between two neighbours can't be expressed by rowids that simply follow one
    // another, so the first case needs an index on positions. An append only needs a higher rowid
    // and leaves the layout alone.
    const Case cases[] = {
        {"an insert between rows of a table in rowid order", NameFields, {}, {{"A"}, {"B"}, {"C"}},
            Value("C"), [](TCursor& c) { return insertAt(c, 2, {Value("X")}); },
            {"A|1", "X|4", "B|2", "C|3"}, "rowid order", "position index"},
        {"an append keeps rowid order", NameFields, {}, {{"A"}, {"B"}}, Value("B"),
            [](TCursor& c) {
                return c.end() && c.insertAfterRecord() && c.setValue(1, Value("C"))
                    && c.postRecord();
            },
            {"A|1", "B|2", "C|3"}, "rowid order", "rowid order"},
        {"a blank key in a table keyed on an integer", IdFields, {"Id"}, {{1, "a"}, {3, "c"}},
            Value(3),
            [](TCursor& c) {
                // In SQLite a rowid is an integer and can't be blank. A table that uses its key as
                // the rowid therefore has to move to an index on the key before it can hold this
                // row.
                return insertAt(c, 1, {Value(), "z"});
            },
            {"|z", "1|a", "3|c"}, "rowid key", "key index"},
        {"a key change gives the row another rowid", IdFields, {"Id"},
            {{1, "a"}, {3, "c"}, {5, "e"}}, Value(1),
            [](TCursor& c) { return changeKey(c, Value(1), Value(9)); }, {"3|c", "5|e", "9|a"},
            "rowid key", "rowid key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        makeTable(ws.session(), "T.DB", c.fields, c.rows, c.key);
        const auto file = ws.work() / "T.DB";
        EXPECT_EQ(meta(file, "layout"), c.layout);
        // Another session reads the table before the write, as another process would.
        Session other(ws.aliases());
        TCursor watcher(ws.session()), otherCursor(other);
        ASSERT_TRUE(watcher.open("T.DB"));
        ASSERT_TRUE(otherCursor.open("T.DB"));
        ASSERT_TRUE(watcher.locate(1, c.watched));
        // Field numbers count from 1, so the number of fields is also the number of the last
        // field.
        const int last = static_cast<int>(c.fields.size());
        // The last field is Seq or Note and never the key, because the key may be what the write
        // changes: "1|a" becomes "9|a", and only the "a" still identifies the row.
        const Value mark = watcher.value(last); // what the watched row keeps through the write
        // Counting makes the other session really read the table in its old layout, so that the
        // write happens behind its back.
        ASSERT_EQ(otherCursor.nRecords(), static_cast<int64_t>(c.rows.size()));
        {
            TCursor writer(ws.session());
            ASSERT_TRUE(writer.open("T.DB"));
            ASSERT_TRUE(writer.edit());
            ASSERT_TRUE(c.write(writer)) << writer.status().message();
        }
        EXPECT_EQ(meta(file, "layout"), c.layoutAfter);
        EXPECT_EQ(soundRows(ws.session(), "T.DB"), c.after);
        EXPECT_EQ(soundRows(other, "T.DB"), c.after);
        // The cursor on the watched row is still on it, at its new place.
        EXPECT_EQ(watcher.value(last), mark);
        // Record numbers count from 1 and the list from 0. In the first case C moves from record 3
        // to record 4, so the line is after[3], "C|3", and the part behind its last "|" must equal
        // the mark "3".
        const std::string line = c.after[static_cast<size_t>(watcher.recNo() - 1)];
        EXPECT_EQ(line.substr(line.rfind('|') + 1), mark.display());
        // And the table takes further writes in its new layout.
        ASSERT_TRUE(otherCursor.edit());
        // The new key 99 is higher than the keys in the cases, so it can't collide with one. The
        // write goes through the other session, and the first session then has to count the added
        // row.
        ASSERT_TRUE(otherCursor.end() && otherCursor.insertAfterRecord()
            && otherCursor.setValue(1, c.key.empty() ? Value("Z") : Value(99))
            && otherCursor.postRecord())
            << otherCursor.status().message();
        EXPECT_EQ(soundRows(ws.session(), "T.DB").size(), c.after.size() + 1);
    }
}

TEST(TableLayout, BuiltTablesAndTheirStatisticsFollowTheKey)
{
    struct Case {
        const char* name;
        FieldList fields;
        Names key;
        Rows rows;
        Names after;
        std::string layout;
    };
    // Rowids are signed, so 0 and negative keys can serve as rowids too. A blank key can't, nor
    // can a key of two fields, so those tables get an index on the key.
    const Case cases[] = {
        {"unkeyed", {{"Name", "A10"}}, {}, {{"B"}, {"A"}}, {"B", "A"}, "rowid order"},
        {"keyed on an integer", IdFields, {"Id"}, {{3, "c"}, {1, "a"}}, {"1|a", "3|c"},
            "rowid key"},
        {"keyed on an integer, with keys of 0 and below", IdFields, {"Id"},
            {{0, "z"}, {-5, "m"}, {2, "b"}}, {"-5|m", "0|z", "2|b"}, "rowid key"},
        {"keyed on an integer with a blank key", IdFields, {"Id"},
            {{3, "c"}, {Value(), "z"}, {1, "a"}}, {"|z", "1|a", "3|c"}, "key index"},
        {"keyed on two fields", {{"A", "A5"}, {"B", "I"}}, {"A", "B"}, {{"x", 2}, {"x", 1}},
            {"x|1", "x|2"}, "key index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        TableSchema schema;
        for (const auto& [name, type] : c.fields)
            schema.fields.push_back(*FieldDef::make(name, type));
        schema.key = c.key;
        TableBuilder builder(ws.session());
        // Rows are given in the order of the case, unsorted for the keyed tables. Only after
        // finish is the table read, and it must then be in key order.
        ASSERT_TRUE(builder.begin("T.DB", schema).ok());
        for (const auto& row : c.rows)
            ASSERT_TRUE(builder.append(row).ok());
        ASSERT_TRUE(builder.finish().ok());
        EXPECT_EQ(soundRows(ws.session(), "T.DB"), c.after);
        const auto file = ws.work() / "T.DB";
        EXPECT_EQ(meta(file, "layout"), c.layout);
        // The planner knows how many rows the table holds.
        std::string error;
        // sqlite_stat1 is where SQLite keeps the statistics its planner uses. The table exists
        // only once they have been gathered, so the query also shows that building the table did
        // so.
        auto db = testing_support::openSqlite(file, sql::OpenMode::ReadOnly, error);
        ASSERT_TRUE(db) << error;
        auto stat
            = testing_support::prepared(*db, "SELECT stat FROM sqlite_stat1 WHERE tbl = 'data'");
        ASSERT_TRUE(stat);
        ASSERT_EQ(stat->step(), sql::Statement::Step::Row);
        const std::string rows = stat->column(0).display();
        // The first number in the text is the row count, and for an index more numbers follow it.
        // Without a space find returns npos, and substr then takes the whole text.
        EXPECT_EQ(rows.substr(0, rows.find(' ')), std::to_string(c.rows.size()));
    }
}

TEST(TableLayout, ManyRowsAtOnceKeepEachLayoutsOrder)
{
    struct Case {
        const char* name;
        FieldList fields;
        Names key;
        Rows rows;
        Write before; // a write that sets the layout up, or none
        Write write;
        Names after;
        std::string layout; // after the write
    };
    // On the rows A and B this gives "A|1", "X|3", "B|2", an order the rowids don't have, so the
    // table has changed to a position index before the write under test.
    const auto insertX = [](TCursor& c) { return insertAt(c, 2, {Value("X")}); };
    const Case cases[] = {
        {"appended in rowid order", NameFields, {}, {{"A"}, {"B"}}, nullptr,
            [](TCursor& c) {
                return c.insertRecords({{Value("C")}, {Value("D")}});
            },
            {"A|1", "B|2", "C|3", "D|4"}, "rowid order"},
        {"deleted from rowid order, then appended", NameFields, {}, {{"A"}, {"B"}, {"C"}, {"D"}},
            nullptr,
            [](TCursor& c) {
                // Both numbers refer to the table as it was before the call: records 1 and 3 are A
                // and C. Counted one after the other, the second delete would hit D.
                return c.deleteRecords({1, 3}) && c.insertRecords({{Value("E")}});
            },
            {"B|2", "D|4", "E|5"}, "rowid order"},
        {"appended after the positions", NameFields, {}, {{"A"}, {"B"}}, insertX,
            [](TCursor& c) {
                // Record 3 is "B|2", the last in position order though it was added before X. The
                // new rows go behind X with the numbers 4 and 5.
                return c.deleteRecords({3}) && c.insertRecords({{Value("C")}, {Value("D")}});
            },
            {"A|1", "X|3", "C|4", "D|5"}, "position index"},
        {"placed by their keys as rowids", IdFields, {"Id"}, {{0, "z"}, {5, "e"}}, nullptr,
            [](TCursor& c) {
                // After the insert the keys are -2, 0, 5, 7, so record 3 is the row with key 5.
                // The delete must count in the new order.
                return c.insertRecords({{7, "g"}, {-2, "m"}}) && c.deleteRecords({3});
            },
            {"-2|m", "0|z", "7|g"}, "rowid key"},
        {"a blank key among them", IdFields, {"Id"}, {{1, "a"}, {5, "e"}}, nullptr,
            [](TCursor& c) {
                // One blank key among the rows is enough to move the whole table to an index on
                // the key, including the row with key 3 from the same call.
                return c.insertRecords({{3, "c"}, {Value(), "z"}});
            },
            {"|z", "1|a", "3|c", "5|e"}, "key index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        makeTable(ws.session(), "T.DB", c.fields, c.rows, c.key);
        TCursor cursor(ws.session()), watcher(ws.session());
        ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
        // An empty std::function tests as false, so cases with nullptr start from the layout that
        // makeTable gave them.
        if (c.before) {
            ASSERT_TRUE(c.before(cursor)) << cursor.status().message();
        }
        // The watcher stands on the last row before the write, and in some cases that very row is
        // deleted. It therefore calls end() again below before its count and values are compared.
        ASSERT_TRUE(watcher.open("T.DB") && watcher.end());
        EXPECT_TRUE(c.write(cursor)) << cursor.status().message();
        EXPECT_EQ(meta(ws.work() / "T.DB", "layout"), c.layout);
        EXPECT_EQ(soundRows(ws.session(), "T.DB"), c.after);
        Session reopened(ws.aliases());
        EXPECT_EQ(soundRows(reopened, "T.DB"), c.after);
        // A cursor of the session that wrote counts and reads the rows as they now are.
        ASSERT_TRUE(watcher.end());
        EXPECT_EQ(watcher.nRecords(), static_cast<int64_t>(c.after.size()));
        // Both field lists used here have exactly two fields, so joining these two gives a full
        // line in the form soundRows returns.
        EXPECT_EQ(watcher.value(1).display() + "|" + watcher.value(2).display(), c.after.back());
    }
}

// Zero is a real key and must not be taken for a blank or unset one. Inserting it a second time
// has to fail like any other repeated key.
TEST(TableLayout, AKeyOfZeroThatIsThereIsAKeyViolation)
{
    using Insert = std::function<bool(TCursor&)>;
    const std::pair<const char*, Insert> cases[] = {
        {"one row",
            [](TCursor& c) {
                return insertAt(c, 1, {0, "y"});
            }},
        {"many rows",
            [](TCursor& c) {
                // The row with key 1 is valid and comes first, yet it must not stay when the
                // second row fails: the insert takes all its rows or none.
                return c.insertRecords({{1, "a"}, {0, "y"}});
            }},
    };
    for (const auto& [name, insert] : cases) {
        SCOPED_TRACE(name);
        TempWorkspace ws;
        makeTable(ws.session(), "T.DB", IdFields, {{0, "z"}, {5, "e"}}, {"Id"});
        TCursor cursor(ws.session());
        ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
        EXPECT_FALSE(insert(cursor));
        EXPECT_EQ(cursor.status().message(), "the key already exists");
        EXPECT_EQ(soundRows(ws.session(), "T.DB"), (Names {"0|z", "5|e"}));
    }
}

// The write changes the layout inside a transaction that is then undone. The next write through
// the same cursor must start from the old layout again and not rely on an index that no longer
// exists.
TEST(TableLayout, ALayoutChangeRolledBackWithItsTransactionIsForgotten)
{
    struct Case {
        const char* name;
        FieldList fields;
        Names key;
        Rows rows;
        Write write; // changes the layout inside the transaction
        Write next; // a write after the rollback
        Names after;
        std::string layout;
    };
    // The expected "Y|3" shows that the counter is rolled back as well: X had taken number 3
    // inside the transaction, and Y gets it again. Y goes before A, so this table changes to a
    // position index a second time, now for good.
    const Case cases[] = {
        {"rowid order", NameFields, {}, {{"A"}, {"B"}},
            [](TCursor& c) { return insertAt(c, 2, {Value("X")}); },
            [](TCursor& c) { return insertAt(c, 1, {Value("Y")}); }, {"Y|3", "A|1", "B|2"},
            "position index"},
        {"rowid key", IdFields, {"Id"}, {{1, "a"}, {3, "c"}},
            [](TCursor& c) {
                return c.insertRecords({{Value(), "z"}});
            },
            [](TCursor& c) {
                // Key 2 is an ordinary integer, so the table stays keyed by rowid. Had the change
                // made for the blank key been remembered, the layout read at the end would differ.
                return c.insertRecords({{2, "b"}});
            },
            {"1|a", "2|b", "3|c"}, "rowid key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        makeTable(ws.session(), "T.DB", c.fields, c.rows, c.key);
        TCursor cursor(ws.session());
        ASSERT_TRUE(cursor.open("T.DB") && cursor.edit());
        {
            // Nothing commits this transaction, so leaving the block rolls it back. The cursor was
            // opened outside and lives on.
            TableTransaction transaction(cursor);
            ASSERT_TRUE(transaction.active()) << transaction.status().message();
            ASSERT_TRUE(c.write(cursor)) << cursor.status().message();
        }
        // The count is back to that of the starting rows, so the inserted row is gone before the
        // next write begins.
        EXPECT_EQ(soundRows(ws.session(), "T.DB").size(), c.rows.size());
        EXPECT_TRUE(c.next(cursor)) << cursor.status().message();
        EXPECT_EQ(soundRows(ws.session(), "T.DB"), c.after);
        Session reopened(ws.aliases());
        EXPECT_EQ(soundRows(reopened, "T.DB"), c.after);
        EXPECT_EQ(meta(ws.work() / "T.DB", "layout"), c.layout);
    }
}

TEST(TableLayout, AKeyFieldRedefinedWhileBuiltKeepsTheLayoutRight)
{
    struct Case {
        const char* name;
        std::string from, to; // the key field's type, then its new type
        Rows rows;
        Names after;
        std::string layout;
    };
    // A key that becomes text can no longer be the rowid, so the table ends with an index. The
    // reverse doesn't hold: a text key that becomes an integer keeps its key index. Either way the
    // rows come out in key order.
    const Case cases[] = {
        {"an integer key that becomes text", "I", "A5", {{3, "c"}, {1, "a"}}, {"1|a", "3|c"},
            "key index"},
        {"an integer key that stays an integer", "S", "I", {{3, "c"}, {1, "a"}}, {"1|a", "3|c"},
            "rowid key"},
        {"a text key that becomes an integer", "A5", "I", {{"3", "c"}, {"1", "a"}}, {"1|a", "3|c"},
            "key index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        TableSchema schema {
            {*FieldDef::make("Id", c.from), *FieldDef::make("Note", "A10")}, {"Id"}};
        TableBuilder builder(ws.session());
        ASSERT_TRUE(builder.begin("T.DB", schema).ok());
        for (const auto& row : c.rows)
            ASSERT_TRUE(builder.append(row).ok());
        const FieldDef to = *FieldDef::make("Id", c.to);
        // The field is redefined after the rows are appended and before finish, so values already
        // stored have to be converted. Fields count from 0 here, so 0 is Id. Each value goes
        // through its display text: the integer 3 becomes "3", which toStored then turns into a
        // value of the new type.
        ASSERT_TRUE(
            builder
                .redefine(0, to,
                    [&to](const Value& stored) { return toStored(to, Value(stored.display())); })
                .ok());
        ASSERT_TRUE(builder.finish().ok());
        EXPECT_EQ(soundRows(ws.session(), "T.DB"), c.after);
        EXPECT_EQ(meta(ws.work() / "T.DB", "layout"), c.layout);
    }
}
