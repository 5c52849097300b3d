// A table of a server's working database larger than the windows of rows its order is
// read in: walks both ways, jumps, searches and ranges land on the rows they would on
// the whole order, the handle never holds the whole order, and other users' changes on
// either side of the cursor are seen at the next move. Needs VELTA_TEST_WORK_SERVER.
#include "host/data/cursor/table_handle.h"
#include "host/data/import/table_builder.h"
#include "host/data/session_access.h"
#include "tests/support/seen_within.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

using namespace host::data;
using namespace testing_support;

namespace {

// Rows enough for many windows of the order.
constexpr int RowCount = 3000;

/// Row i of the keyed table: its group (blank for every fifth row: blanks sort first),
/// number and name.
std::string groupOf(int i)
{
    return i % 5 == 0 ? "" : std::string("g") + static_cast<char>('a' + i % 3);
}

std::string nameOf(int i)
{
    return "n" + std::to_string(i);
}

class ServerWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ws.aliases().workServer) << "VELTA_TEST_WORK_SERVER is not set";
        // Made in an order that is not the table order.
        TableBuilder builder(ws.session());
        ASSERT_TRUE(builder
                        .begin("BIG.DB",
                            {{*FieldDef::make("Grp", "A4"), *FieldDef::make("No", "I"),
                                 *FieldDef::make("Name", "A12")},
                                {"Grp", "No"}})
                        .ok());
        std::vector<std::tuple<std::string, int>> order;
        for (int k = 0; k < RowCount; ++k) {
            const int i = (k * 7919) % RowCount;
            ASSERT_TRUE(
                builder.append({Value(groupOf(i)), Value(int64_t(i)), Value(nameOf(i))}).ok());
            order.emplace_back(groupOf(i), i);
        }
        ASSERT_TRUE(builder.finish().ok());
        std::sort(order.begin(), order.end());
        for (const auto& [group, i] : order)
            expected.push_back(nameOf(i));
    }

    /// The handle every cursor of the session shares on `cursor`'s table.
    std::shared_ptr<TableHandle> handleOf(const TCursor& cursor)
    {
        auto handle = internal::SessionAccess::handle(ws.session(), cursor.table());
        EXPECT_TRUE(handle.ok()) << handle.status().message();
        return handle.ok() ? *handle : nullptr;
    }

    TempWorkspace ws;
    Names expected; // the names in table order
};

std::string nameAt(TCursor& cursor)
{
    return cursor.value("Name").display();
}

} // namespace

TEST_F(ServerWindows, WalksBothWaysAndJumpsAsTheWholeOrderWould)
{
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("BIG.DB")) << cursor.status().message();
    ASSERT_EQ(cursor.nRecords(), RowCount);
    Names forwards {nameAt(cursor)};
    while (cursor.nextRecord())
        forwards.push_back(nameAt(cursor));
    EXPECT_EQ(forwards, expected);
    EXPECT_EQ(cursor.recNo(), RowCount);
    Names backwards {nameAt(cursor)};
    while (cursor.priorRecord())
        backwards.push_back(nameAt(cursor));
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    EXPECT_TRUE(cursor.bot());
    // Far jumps, then steps from there both ways.
    for (const int64_t n : {int64_t(RowCount / 2), int64_t(RowCount), int64_t(1), int64_t(1777),
             int64_t(RowCount - 1), int64_t(2)}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(cursor.moveToRecord(n)) << cursor.status().message();
        EXPECT_EQ(cursor.recNo(), n);
        EXPECT_EQ(nameAt(cursor), expected[static_cast<size_t>(n - 1)]);
        if (n < RowCount) {
            ASSERT_TRUE(cursor.nextRecord());
            EXPECT_EQ(nameAt(cursor), expected[static_cast<size_t>(n)]);
            ASSERT_TRUE(cursor.priorRecord());
        }
        if (n > 1) {
            ASSERT_TRUE(cursor.priorRecord());
            EXPECT_EQ(nameAt(cursor), expected[static_cast<size_t>(n - 2)]);
        }
    }
    ASSERT_TRUE(cursor.end());
    EXPECT_EQ(nameAt(cursor), expected.back());
    EXPECT_FALSE(cursor.nextRecord());
    EXPECT_TRUE(cursor.eot());
    // However far it went, the handle holds a few windows of rows, not the order.
    EXPECT_LT(handleOf(cursor)->rowsHeld(), RowCount / 2);
}

TEST_F(ServerWindows, OpeningAndReadingAPageHoldsThatPageNotTheOrder)
{
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("BIG.DB")) << cursor.status().message();
    std::vector<std::vector<Value>> page;
    ASSERT_TRUE(cursor.readRows(20, page)) << cursor.status().message();
    ASSERT_EQ(page.size(), 20u);
    EXPECT_EQ(page.back()[2].display(), expected[19]);
    EXPECT_EQ(cursor.recNo(), 20);
    const auto handle = handleOf(cursor);
    EXPECT_GT(handle->rowsHeld(), 0);
    EXPECT_LT(handle->rowsHeld(), RowCount / 4);
}

TEST_F(ServerWindows, SearchesAndRangesGiveTheRecordNumbersOfTheWholeOrder)
{
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("BIG.DB")) << cursor.status().message();
    const auto recordOf = [&](const std::string& name) {
        return static_cast<int64_t>(
                   std::find(expected.begin(), expected.end(), name) - expected.begin())
            + 1;
    };
    // Exact values, key values (a blank group among them) and a pattern below a row.
    const struct {
        std::vector<Value> key;
        int row;
    } keys[]
        = {{{Value("gb"), Value(int64_t(1501))}, 1501}, {{Value(""), Value(int64_t(2995))}, 2995},
            {{Value("gc"), Value(int64_t(2))}, 2}, {{Value(""), Value(int64_t(0))}, 0}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.row);
        ASSERT_TRUE(cursor.qLocate(k.key)) << cursor.status().message();
        EXPECT_EQ(nameAt(cursor), nameOf(k.row));
        EXPECT_EQ(cursor.recNo(), recordOf(nameOf(k.row)));
        ASSERT_TRUE(cursor.nextRecord());
        EXPECT_EQ(cursor.recNo(), recordOf(nameOf(k.row)) + 1);
    }
    ASSERT_TRUE(cursor.locate("Name", Value(nameOf(1234))));
    EXPECT_EQ(cursor.recNo(), recordOf(nameOf(1234)));
    ASSERT_TRUE(cursor.locateNextPattern({{"Name", Value("n12..")}}));
    EXPECT_EQ(nameAt(cursor), nameOf(1237)); // the next row of its group that matches
    EXPECT_FALSE(cursor.qLocate({Value("gb"), Value(int64_t(1500))})); // 1500 is blank's

    // A range in the middle of the order: the group "gb", then the blank group.
    const auto groupRows = [&](const std::string& group) {
        Names rows;
        for (const auto& name : expected) {
            if (groupOf(std::stoi(name.substr(1))) == group)
                rows.push_back(name);
        }
        return rows;
    };
    for (const std::string group : {"gb", ""}) {
        SCOPED_TRACE(group);
        ASSERT_TRUE(cursor.setRange({Value(group)})) << cursor.status().message();
        const Names rows = groupRows(group);
        EXPECT_EQ(cursor.nRecords(), static_cast<int64_t>(rows.size()));
        EXPECT_EQ(cursor.recNo(), 1);
        EXPECT_EQ(nameAt(cursor), rows.front());
        ASSERT_TRUE(cursor.moveToRecord(static_cast<int64_t>(rows.size()) / 2));
        EXPECT_EQ(nameAt(cursor), rows[rows.size() / 2 - 1]);
        ASSERT_TRUE(cursor.end());
        EXPECT_EQ(nameAt(cursor), rows.back());
        EXPECT_FALSE(cursor.nextRecord());
    }
    ASSERT_TRUE(cursor.setRange({}));
    EXPECT_EQ(cursor.nRecords(), RowCount);
}

TEST_F(ServerWindows, AnotherUsersChangesOnEitherSideAreSeenAtTheNextMove)
{
    Session other(ws.aliases());
    TCursor mine(ws.session()), theirs(other);
    ASSERT_TRUE(mine.open("BIG.DB") && theirs.open("BIG.DB") && theirs.edit());
    const int64_t middle = RowCount / 2;
    ASSERT_TRUE(mine.moveToRecord(middle));
    const std::string standing = nameAt(mine);
    ASSERT_EQ(standing, expected[middle - 1]);
    // A row before the cursor comes in, and one after it goes.
    ASSERT_TRUE(theirs.insertRecord());
    ASSERT_TRUE(theirs.setValue("Grp", Value("")) && theirs.setValue("No", Value(int64_t(-1)))
        && theirs.setValue("Name", Value("first")) && theirs.postRecord())
        << theirs.status().message();
    ASSERT_TRUE(theirs.locate("Name", Value(expected[middle + 10])) && theirs.deleteRecord());
    EXPECT_TRUE(seenWithin([&] { return mine.recNo() == middle + 1; }))
        << "the other user's changes were not seen";
    EXPECT_EQ(nameAt(mine), standing);
    EXPECT_EQ(mine.nRecords(), RowCount);
    ASSERT_TRUE(mine.home());
    EXPECT_EQ(nameAt(mine), "first");
    // Walking on from the middle passes the row that went.
    ASSERT_TRUE(mine.moveToRecord(middle + 1));
    Names next;
    for (int i = 0; i < 11 && mine.nextRecord(); ++i)
        next.push_back(nameAt(mine));
    EXPECT_EQ(next.back(), expected[middle + 11]);
    // The row the cursor stands on goes: it moves on to the next one.
    ASSERT_TRUE(theirs.locate("Name", Value(next.back())) && theirs.deleteRecord());
    EXPECT_TRUE(seenWithin([&] { return nameAt(mine) == expected[middle + 12]; })) << nameAt(mine);
    EXPECT_EQ(mine.recNo(), middle + 12);
}

TEST_F(ServerWindows, AnotherUsersCommitRightAfterOursIsSeenToo)
{
    Session other(ws.aliases());
    TCursor mine(ws.session()), theirs(other);
    ASSERT_TRUE(mine.open("BIG.DB") && mine.edit() && theirs.open("BIG.DB") && theirs.edit());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Ours: a row renamed. Theirs, as soon as ours is in: the first row goes.
        ASSERT_TRUE(mine.moveToRecord(100) && mine.setValue("Name", Value("mine")));
        ASSERT_TRUE(mine.postRecord()) << mine.status().message();
        ASSERT_TRUE(theirs.home() && theirs.deleteRecord()) << theirs.status().message();
        EXPECT_TRUE(seenWithin([&] { return mine.recNo() == 99; })) << mine.recNo();
        EXPECT_EQ(nameAt(mine), "mine");
        EXPECT_EQ(mine.nRecords(), RowCount - round - 1);
    }
}

TEST_F(ServerWindows, AnUnkeyedTableTakesRowsInTheMiddleOfItsOrder)
{
    TableBuilder builder(ws.session());
    ASSERT_TRUE(builder.begin("LOG.DB", {{*FieldDef::make("Name", "A12")}, {}}).ok());
    Names rows;
    for (int i = 0; i < RowCount; ++i) {
        ASSERT_TRUE(builder.append({Value(nameOf(i))}).ok());
        rows.push_back(nameOf(i));
    }
    ASSERT_TRUE(builder.finish().ok());
    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("LOG.DB") && cursor.edit());
    // Rows in after a far row, before another, and at the end, each where it was put.
    const struct {
        int64_t record;
        bool after;
        const char* name;
    } inserts[] = {{2000, true, "after2000"}, {700, false, "before700"},
        {RowCount + 1, true, "last"}, {2, false, "second"}};
    for (const auto& insert : inserts) {
        SCOPED_TRACE(insert.name);
        ASSERT_TRUE(cursor.moveToRecord(std::min(insert.record, cursor.nRecords())));
        const int64_t at = cursor.recNo() - (insert.after ? 0 : 1);
        rows.insert(rows.begin() + at, insert.name);
        ASSERT_TRUE(insert.after ? cursor.insertAfterRecord() : cursor.insertBeforeRecord());
        ASSERT_TRUE(cursor.setValue("Name", Value(insert.name)) && cursor.postRecord())
            << cursor.status().message();
        EXPECT_EQ(nameAt(cursor), insert.name);
        EXPECT_EQ(cursor.recNo(), at + 1);
    }
    // Rows in, each before the one put in last, until the positions there are renumbered.
    ASSERT_TRUE(cursor.moveToRecord(1500));
    for (int i = 0; i < 16; ++i) {
        const std::string name = "tight" + std::to_string(i);
        rows.insert(rows.begin() + 1499, name);
        ASSERT_TRUE(cursor.insertBeforeRecord() && cursor.setValue("Name", Value(name))
            && cursor.postRecord())
            << cursor.status().message();
        EXPECT_EQ(cursor.recNo(), 1500);
    }
    ASSERT_TRUE(cursor.endEdit());
    EXPECT_EQ(column(ws.session(), "LOG.DB"), rows);
}

// A key whose second field is blank in some rows (blanks sort first there too): the
// windows read on from their edge rows, both ways and from far jumps, across those rows.
TEST_F(ServerWindows, AKeyBlankInItsSecondFieldIsWalkedAndJumpedAsTheWholeOrder)
{
    constexpr int Rows = 2000;
    const auto subOf
        = [](int i) { return i % 3 == 0 ? std::string() : "s" + std::to_string(i % 7); };
    TableBuilder builder(ws.session());
    ASSERT_TRUE(builder
                    .begin("TWO.DB",
                        {{*FieldDef::make("Grp", "A4"), *FieldDef::make("Sub", "A4"),
                             *FieldDef::make("No", "I")},
                            {"Grp", "Sub", "No"}})
                    .ok());
    std::vector<std::tuple<std::string, std::string, int>> order;
    for (int k = 0; k < Rows; ++k) {
        const int i = (k * 7919) % Rows;
        const std::string group = "g" + std::to_string(i % 4);
        ASSERT_TRUE(builder.append({Value(group), Value(subOf(i)), Value(int64_t(i))}).ok());
        order.emplace_back(group, subOf(i), i);
    }
    ASSERT_TRUE(builder.finish().ok());
    std::sort(order.begin(), order.end());
    Names want;
    for (const auto& [group, sub, i] : order)
        want.push_back(group + "|" + sub + "|" + std::to_string(i));
    const auto rowAt = [](TCursor& cursor) {
        return cursor.value("Grp").display() + "|" + cursor.value("Sub").display() + "|"
            + cursor.value("No").display();
    };

    TCursor cursor(ws.session());
    ASSERT_TRUE(cursor.open("TWO.DB")) << cursor.status().message();
    Names forwards {rowAt(cursor)};
    while (cursor.nextRecord())
        forwards.push_back(rowAt(cursor));
    EXPECT_EQ(forwards, want);
    Names backwards {rowAt(cursor)};
    while (cursor.priorRecord())
        backwards.push_back(rowAt(cursor));
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, want);
    for (const int64_t n : {int64_t(Rows / 2), int64_t(1), int64_t(1333), int64_t(Rows)}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(cursor.moveToRecord(n)) << cursor.status().message();
        EXPECT_EQ(rowAt(cursor), want[static_cast<size_t>(n - 1)]);
        if (n > 1) {
            ASSERT_TRUE(cursor.priorRecord());
            EXPECT_EQ(rowAt(cursor), want[static_cast<size_t>(n - 2)]);
        }
    }
    // A search by the leading key fields, blank in the second, from the top.
    ASSERT_TRUE(cursor.qLocate({Value("g2"), Value("")})) << cursor.status().message();
    const auto first = std::find_if(
        want.begin(), want.end(), [](const std::string& row) { return row.rfind("g2||", 0) == 0; });
    EXPECT_EQ(cursor.recNo(), first - want.begin() + 1);
}
