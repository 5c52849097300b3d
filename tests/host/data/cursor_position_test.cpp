// Where a cursor stands after each move, search and edit: one table of cases, each a
// short script of cursor operations on a small table.
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace host::data;
using namespace testing_support;

namespace {

// Runs one operation; "!op" expects it to fail. Operations: next, prior, home, end,
// move N, locate V, pattern V, patternNext V, qlocate V, delete, before V, after V,
// insert V (insert, set Name, post), pending-before V (not posted), post, cancel,
// moveUp, moveDown (the catalogue's way of moving the current row).
void run(TCursor& cursor, const std::string& step)
{
    SCOPED_TRACE(step);
    // The mark is stripped before parsing, so "!next" runs as "next" and only the expected result
    // is turned round.
    const bool expectFailure = !step.empty() && step[0] == '!';
    std::istringstream in(expectFailure ? step.substr(1) : step);
    std::string op, arg;
    in >> op;
    // Takes the rest of the line, so an argument may hold spaces. The blank at the end of "locate
    // C " is kept, and the case about exact matching depends on it. For an operation without an
    // argument the read fails and arg stays empty.
    std::getline(in >> std::ws, arg);
    bool ok = false;
    // Shared by the insert operations, which differ only in the member function passed in. The
    // chain stops at the first call that fails; with post false the new record is left pending.
    auto insertWith = [&](bool (TCursor::*insert)(), bool post) {
        return (cursor.*insert)() && cursor.setValue("Name", Value(arg))
            && (!post || cursor.postRecord());
    };
    if (op == "next")
        ok = cursor.nextRecord();
    else if (op == "prior")
        ok = cursor.priorRecord();
    else if (op == "home")
        ok = cursor.home();
    else if (op == "end")
        ok = cursor.end();
    else if (op == "move")
        ok = cursor.moveToRecord(std::stoll(arg));
    else if (op == "locate")
        ok = cursor.locate("Name", Value(arg));
    else if (op == "pattern")
        ok = cursor.locatePattern({{"Name", Value(arg)}});
    else if (op == "patternNext")
        ok = cursor.locateNextPattern({{"Name", Value(arg)}});
    else if (op == "qlocate")
        ok = cursor.qLocate({Value(arg)});
    else if (op == "delete")
        ok = cursor.deleteRecord();
    else if (op == "before")
        ok = insertWith(&TCursor::insertBeforeRecord, true);
    else if (op == "after")
        ok = insertWith(&TCursor::insertAfterRecord, true);
    else if (op == "insert")
        ok = insertWith(&TCursor::insertRecord, true);
    else if (op == "pending-before")
        ok = insertWith(&TCursor::insertBeforeRecord, false);
    else if (op == "post")
        ok = cursor.postRecord();
    else if (op == "cancel") {
        // cancelEdit() gives no result to check here, so the step counts as done.
        cursor.cancelEdit();
        ok = true;
    } else if (op == "moveUp" || op == "moveDown") {
        // Delete the row and insert it again one place higher or lower, through an array.
        std::vector<Value> row;
        // Asked before the delete, because afterwards the row is gone and the cursor stands on a
        // neighbour. Which neighbour depends on this: the following row, or the new last row if
        // the last one was deleted.
        const bool last = cursor.recNo() == cursor.nRecords();
        ok = cursor.copyToArray(row) && cursor.deleteRecord();
        // In A B C D, moving C up deletes it and lands on D, so one step back to B is needed
        // before inserting: A C B D. Moving D up lands on C, the new last row, which is already
        // the right place: A B D C. Moving B down lands on C and inserts after it, so no step is
        // needed.
        if (ok && op == "moveUp" && !last)
            ok = cursor.priorRecord();
        ok = ok && (op == "moveUp" ? cursor.insertBeforeRecord() : cursor.insertAfterRecord())
            && cursor.copyFromArray(row) && cursor.postRecord();
    } else {
        // FAIL leaves the function at once, so a misspelt operation is not also reported as a
        // wrong result.
        FAIL() << "unknown operation " << op;
    }
    // A step marked "!" that succeeds is an error too. The check doesn't stop the script, so the
    // later steps still run and report.
    EXPECT_EQ(ok, !expectFailure) << cursor.status().message();
}

/// Makes T.DB with a row for each name (keyed on Name when `keyed`), opens `cursor` on it
/// in edit mode and runs `steps`.
void openAfterSteps(TempWorkspace& ws, TCursor& cursor, bool keyed, const Names& names,
    const std::vector<std::string>& steps)
{
    std::vector<Row> rows;
    for (const auto& name : names)
        rows.push_back({Value(name)});
    makeTable(ws.session(), "T.DB", {{"Name", "A10"}}, rows,
        keyed ? std::vector<std::string> {"Name"} : std::vector<std::string> {});
    ASSERT_TRUE(cursor.open("T.DB"));
    // Edit mode is on for the scripts that only move as well, so steps can be mixed freely without
    // an operation for entering it.
    ASSERT_TRUE(cursor.edit());
    for (const auto& step : steps)
        run(cursor, step);
}

// The position fields are compared while edit mode is still on, and expectRows after endEdit(). A
// script may therefore end with a record that is not posted yet.
struct Case {
    const char* name;
    bool keyed;
    Names rows;
    std::vector<std::string> steps;
    Names expectRows;
    std::string current; // the Name of the current record ("" for none)
    // Counted from 1; 0 stands for an empty table.
    int64_t recNo;
    // Both flags are false by default because standing on the last or first row doesn't set them.
    // A failed step past that row does, and an empty table has both set.
    bool eot = false;
    bool bot = false;
};

} // namespace

TEST(CursorPosition, FollowsEveryRule)
{
    const Names abc {"A", "B", "C"};
    // In patterns, ".." stands for a run of characters and "@" for exactly one: "a@c@" needs four
    // characters, so Abc is too short and Abcd matches. Characters that are special in SQL's LIKE
    // stand for themselves. If "%" were a wildcard, "50%.." would stop at "50 off" in row 1
    // instead of "50% off" in row 2. Searches that fail leave the cursor where it was and don't
    // set eot: the last patternNext stays on row 4.
    const Case cases[] = {
        {"open stands on the first row", false, abc, {}, abc, "A", 1},
        {"open on an empty table", false, {}, {}, {}, "", 0, true, true},
        {"next to the last row", false, abc, {"next", "next"}, abc, "C", 3},
        {"next past the last row fails and stays", false, abc, {"end", "!next"}, abc, "C", 3, true},
        {"prior before the first row fails and stays", false, abc, {"!prior"}, abc, "A", 1, false,
            true},
        {"a move clears eot", false, abc, {"end", "!next", "prior"}, abc, "B", 2},
        {"home and end", false, abc, {"end", "home"}, abc, "A", 1},
        {"moveToRecord", false, abc, {"move 3", "move 2"}, abc, "B", 2},
        {"moveToRecord outside fails unmoved", false, abc, {"move 2", "!move 0", "!move 4"}, abc,
            "B", 2},
        {"delete leaves the cursor on the following row", false, abc, {"move 2", "delete"},
            {"A", "C"}, "C", 2},
        {"delete of the first row", false, abc, {"delete"}, {"B", "C"}, "B", 1},
        {"delete of the last row leaves it on the new last row", false, abc, {"end", "delete"},
            {"A", "B"}, "B", 2},
        {"the new last row is no eot", false, abc, {"end", "delete", "!next"}, {"A", "B"}, "B", 2,
            true},
        {"delete of the only row empties the table", false, {"A"}, {"delete"}, {}, "", 0, true,
            true},
        {"delete on an empty table fails", false, {}, {"!delete"}, {}, "", 0, true, true},
        {"insertBeforeRecord places the row before", false, abc, {"move 2", "before X"},
            {"A", "X", "B", "C"}, "X", 2},
        {"insertRecord places the row before", false, abc, {"move 3", "insert X"},
            {"A", "B", "X", "C"}, "X", 3},
        {"insertAfterRecord places the row after", false, abc, {"move 2", "after X"},
            {"A", "B", "X", "C"}, "X", 3},
        {"end then insertAfterRecord appends", false, abc, {"end", "after X"}, {"A", "B", "C", "X"},
            "X", 4},
        {"insert before the first row", false, abc, {"before X", "before Y"},
            {"Y", "X", "A", "B", "C"}, "Y", 1},
        {"insert into an empty table", false, {}, {"after X", "after Y"}, {"X", "Y"}, "Y", 2},
        {"a pending record counts where it stands; endEdit posts it", false, abc,
            {"move 2", "pending-before X"}, {"A", "X", "B", "C"}, "X", 2},
        {"moving posts the pending record first", false, abc,
            {"move 2", "pending-before X", "next"}, {"A", "X", "B", "C"}, "B", 3},
        {"deleting a pending record drops it", false, abc, {"move 2", "pending-before X", "delete"},
            abc, "B", 2},
        {"cancel drops a pending record", false, abc, {"move 2", "pending-before X", "cancel"}, abc,
            "B", 2},
        {"locate finds the first match from the top", false, {"A", "B", "A"}, {"end", "locate A"},
            {"A", "B", "A"}, "A", 1},
        {"locate is exact and case-sensitive", false, abc, {"move 2", "!locate a", "!locate C "},
            abc, "B", 2},
        {"locatePattern with a plain value is exact", false, {"AB", "ab", "A"},
            {"end", "pattern ab"}, {"AB", "ab", "A"}, "ab", 2},
        {"locatePattern with .. matches without case", false, {"xA", "Abc", "abd"}, {"pattern a.."},
            {"xA", "Abc", "abd"}, "Abc", 2},
        {"locatePattern with @ matches one character", false, {"Abc", "Ab", "Abcd"},
            {"pattern a@c@"}, {"Abc", "Ab", "Abcd"}, "Abcd", 3},
        {"% in a pattern is a character", false, {"50 off", "50% off"}, {"pattern 50%.."},
            {"50 off", "50% off"}, "50% off", 2},
        {"_ in a pattern is a character", false, {"axb", "a_b"}, {"pattern a_@"}, {"axb", "a_b"},
            "a_b", 2},
        {"a backslash in a pattern is a character", false, {"a%", "a\\b"}, {"pattern a\\.."},
            {"a%", "a\\b"}, "a\\b", 2},
        {"locateNextPattern searches below", false, {"A", "B", "A", "A"},
            {"pattern A", "patternNext A", "patternNext A", "!patternNext A"}, {"A", "B", "A", "A"},
            "A", 4},
        {"move up a middle row", false, {"A", "B", "C", "D"}, {"move 3", "moveUp"},
            {"A", "C", "B", "D"}, "C", 2},
        {"move up the last row", false, {"A", "B", "C", "D"}, {"end", "moveUp"},
            {"A", "B", "D", "C"}, "D", 3},
        {"move down a middle row", false, {"A", "B", "C", "D"}, {"move 2", "moveDown"},
            {"A", "C", "B", "D"}, "B", 3},
        {"keyed insert takes its key's place", true, {"B", "D"}, {"insert C", "insert A"},
            {"A", "B", "C", "D"}, "A", 1},
        {"keyed qLocate", true, abc, {"qlocate C"}, abc, "C", 3},
        {"keyed qLocate misses unmoved", true, abc, {"move 2", "!qlocate Z"}, abc, "B", 2},
        {"keyed delete leaves the cursor on the following row", true, abc, {"qlocate B", "delete"},
            {"A", "C"}, "C", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a workspace of its own, so T.DB starts afresh. It is declared before the
        // cursor and so destroyed after it, which keeps the session alive as long as the cursor.
        TempWorkspace ws;
        TCursor cursor(ws.session());
        openAfterSteps(ws, cursor, c.keyed, c.rows, c.steps);
        // These four checks come before endEdit(), which would post a pending record and so change
        // what is being looked at.
        EXPECT_EQ(cursor.value("Name").display(), c.current);
        EXPECT_EQ(cursor.recNo(), c.recNo);
        EXPECT_EQ(cursor.eot(), c.eot);
        EXPECT_EQ(cursor.bot(), c.bot);
        // Posts what the script left pending. In the case that ends with "pending-before X", this
        // is what brings X into the table.
        ASSERT_TRUE(cursor.endEdit()) << cursor.status().message();
        EXPECT_EQ(column(ws.session(), "T.DB"), c.expectRows);
    }
}

TEST(CursorPosition, ManyInsertsAtOnePlaceKeepTheirOrder)
{
    // Inserting again and again before the same row uses up the gaps between positions
    // and makes the table renumber rows around it.
    TempWorkspace ws;
    makeTable(ws.session(), "T.DB", {{"Name", "A10"}}, {{Value("first")}, {Value("last")}});
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("T.DB"));
    ASSERT_TRUE(cursor.edit());
    // "last" is left out until the loops are done, so that the numbers can simply be added at the
    // end of the list.
    Names expected {"first"};
    for (int i = 0; i < 300; ++i) {
        // Row i + 2 is "last": "first" and the i rows inserted so far stand above it. For i = 0
        // that is row 2.
        ASSERT_TRUE(cursor.moveToRecord(i + 2));
        ASSERT_TRUE(cursor.insertBeforeRecord());
        ASSERT_TRUE(cursor.setValue("Name", Value(std::to_string(i))));
        ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
        // The new row takes the place of the one it was put before, and this must hold while rows
        // are being renumbered too.
        ASSERT_EQ(cursor.recNo(), i + 2);
        expected.push_back(std::to_string(i));
    }
    // And before the first row, where the gap runs out towards zero.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(cursor.home());
        ASSERT_TRUE(cursor.insertBeforeRecord());
        ASSERT_TRUE(cursor.setValue("Name", Value("h" + std::to_string(i))));
        ASSERT_TRUE(cursor.postRecord()) << cursor.status().message();
        // Each row goes above the one before it, so they end up in reverse: h39 down to h0, and
        // then "first".
        expected.insert(expected.begin(), "h" + std::to_string(i));
    }
    ASSERT_TRUE(cursor.endEdit());
    expected.push_back("last");
    // Compares all 342 rows: the two from the start, 300 inserted before "last" and 40 at the top.
    EXPECT_EQ(column(ws.session(), "T.DB"), expected);
}

TEST(CursorPosition, RangeOnAKeyedTableFollowsAKeyPrefix)
{
    TempWorkspace ws;
    // The rows are given out of order on purpose. By key they stand as 1 z, 2 a, 2 b, 3 c.
    makeTable(ws.session(), "J.DB", {{"Seq", "I"}, {"Fld", "A10"}},
        {{Value(2), Value("b")}, {Value(1), Value("z")}, {Value(2), Value("a")},
            {Value(3), Value("c")}},
        {"Seq", "Fld"});
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("J.DB"));
    // Only the first of the two key fields is given, so the range holds the rows that share it, 2
    // a and 2 b. The cursor is placed on the first of them.
    ASSERT_TRUE(cursor.setRange({Value(2)}));
    EXPECT_EQ(cursor.nRecords(), 2);
    EXPECT_EQ(cursor.value("Fld").display(), "a");
    EXPECT_TRUE(cursor.nextRecord());
    EXPECT_EQ(cursor.value("Fld").display(), "b");
    // The row 3 c still follows in the table, but the end of the range acts as the end of the
    // table and sets eot.
    EXPECT_FALSE(cursor.nextRecord());
    EXPECT_TRUE(cursor.eot());
    // "z" exists only in the row with Seq 1, outside the range, so the search doesn't find it.
    EXPECT_FALSE(cursor.locate("Fld", Value("z")));
    EXPECT_TRUE(cursor.locate("Fld", Value("a")));
    // Record numbers count within the range: 2 a is the second row of the table but the first
    // here.
    EXPECT_EQ(cursor.recNo(), 1);

    ASSERT_TRUE(cursor.edit());
    ASSERT_TRUE(cursor.end());
    // Deletes 2 b. The following row, 3 c, is outside the range, so the cursor steps back to 2 a
    // instead.
    ASSERT_TRUE(cursor.deleteRecord());
    EXPECT_EQ(cursor.value("Fld").display(), "a"); // the new last row of the range
    ASSERT_TRUE(cursor.insertRecord());
    ASSERT_TRUE(cursor.setValue("Seq", Value(2)));
    ASSERT_TRUE(cursor.setValue("Fld", Value("0")));
    ASSERT_TRUE(cursor.endEdit());
    // The new key, 2 with "0", sorts before 2 with "a". The cursor follows the row to that place,
    // not to where the insert was begun.
    EXPECT_EQ(cursor.recNo(), 1);
    EXPECT_EQ(cursor.nRecords(), 2);

    // A range without rows is not an error: the call succeeds and the cursor behaves as on an
    // empty table.
    ASSERT_TRUE(cursor.setRange({Value(9)}));
    EXPECT_EQ(cursor.nRecords(), 0);
    EXPECT_TRUE(cursor.eot());
    // An empty list lifts the range. One row was deleted and one added, so there are four again,
    // and the cursor is back on the first.
    ASSERT_TRUE(cursor.setRange({}));
    EXPECT_EQ(cursor.nRecords(), 4);
    EXPECT_EQ(cursor.value("Seq").display(), "1");
}

TEST(CursorPosition, ReadRowsReadsOnFromTheCurrentRowAndStandsOnTheLast)
{
    struct Case {
        const char* name;
        bool keyed;
        Names rows;
        std::vector<std::string> steps; // before the reads
        int64_t batch;
        std::vector<Names> batches; // read one after another, with a move between them
        std::string current;
    };
    const Names five {"A", "B", "C", "D", "E"};
    // Each inner list is one call's result. With the batch size 3, A C D E is read as A C D and
    // then E, so a missing row doesn't shorten a batch. B was inserted after A and C were stored,
    // but is read between them. An empty table gives one batch without rows.
    const Case cases[] = {
        {"in batches to the end", false, five, {}, 2, {{"A", "B"}, {"C", "D"}, {"E"}}, "E"},
        {"from the current row", false, five, {"move 3"}, 10, {{"C", "D", "E"}}, "E"},
        {"rows whose rowids have a gap", false, five, {"move 2", "delete", "home"}, 3,
            {{"A", "C", "D"}, {"E"}}, "E"},
        {"rows placed between others", false, {"A", "C"}, {"move 2", "before B", "home"}, 2,
            {{"A", "B"}, {"C"}}, "C"},
        {"a keyed table", true, {"D", "B", "A", "C"}, {}, 3, {{"A", "B", "C"}, {"D"}}, "D"},
        {"an empty table", false, {}, {}, 4, {{}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkspace ws;
        TCursor cursor(ws.session());
        openAfterSteps(ws, cursor, c.keyed, c.rows, c.steps);
        std::vector<Names> batches;
        std::vector<std::vector<Value>> read;
        // Reads first and moves afterwards, because a batch begins with the current row and leaves
        // the cursor on its last row. For five rows in twos: read A B, step to C, read C D, step
        // to E, read E, and then the step fails and ends the loop.
        do {
            ASSERT_TRUE(cursor.readRows(c.batch, read)) << cursor.status().message();
            Names names;
            for (const auto& row : read)
                names.push_back(row.front().display());
            batches.push_back(names);
        } while (cursor.nextRecord());
        EXPECT_EQ(batches, c.batches);
        // The step that ended the loop failed and left the cursor on the last row read.
        EXPECT_EQ(cursor.value("Name").display(), c.current);
    }
}
