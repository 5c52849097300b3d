// The catalogue's and the joins' edits on real working tables: under another user's lock
// each shows the lock box and changes nothing; the rules of adding; the rebuild on a
// catalogue that holds what no rebuild should link.
#include "catalogue/catalogue_edits.h"
#include "catalogue/links_rebuild.h"
#include "host/data/sql/sql.h"
#include "links/link_edits.h"
#include "tests/support/fault_loop.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace catalogue;
using host::data::Session;
using host::data::Value;
using testing_support::makeTable;
using testing_support::Names;
using testing_support::Rows;

namespace {

// Runs the edits of the catalogue, links and joins against real table files in a temporary
// workspace and compares the stored rows before and after. makeWorkingTables writes the three
// tables through the workspace's session, and snapshot reads them back through a session of its
// own. In the lock tests another holder takes its lock after the first snapshot and before the
// edit runs in a new session, so a refused edit must leave the rows equal. The remaining tests
// check what adding accepts, what a rebuild links, and that an unreadable catalogue costs no
// links.
const testing_support::FieldList CatalogueFields {{"TblName", "A12"}, {"TblDesc", "A20"}};

/// A catalogue of the rows given, the links of its pairs and one join.
void makeWorkingTables(Session& session, const Rows& catalogue)
{
    // Catalogue order is the order of these rows, not of the names, and a name may stand twice;
    // the adding and rebuild tests depend on both.
    makeTable(session, ":WORK:VLTTBLS.DB", CatalogueFields, catalogue);
    // The rows leave Seq out because the "+" field numbers itself: A.DB+B.DB gets 1, A.DB+C.DB 2
    // and B.DB+C.DB 3.
    makeTable(session, ":WORK:VLTLINKS.DB",
        {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}},
        {{"A.DB", "B.DB"}, {"A.DB", "C.DB"}, {"B.DB", "C.DB"}}, {"TblName1", "TblName2"});
    // The join's Seq of 1 ties it to the first link, A.DB+B.DB, which is the pair the link and
    // unlink cases work on.
    makeTable(session, ":WORK:VLTJOINS.DB",
        {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}}, {{1, "Id", "Id"}},
        {"Seq", "FldLink1", "FldLink2"});
}

/// The working tables' rows, by file, for comparing before and after.
std::map<std::string, Names> snapshot(const testing_support::TempWorkspace& ws,
    const Names& tables = {":WORK:VLTTBLS.DB", ":WORK:VLTLINKS.DB", ":WORK:VLTJOINS.DB"})
{
    // A table without rows gets no entry here, so at() on the result suits only tables that still
    // hold a row.
    std::map<std::string, Names> out;
    // A separate session reads what is stored, not what the session under test may still have in
    // hand.
    Session fresh(ws.aliases());
    for (const auto& table : tables) {
        host::data::TCursor cursor(fresh);
        EXPECT_TRUE(cursor.open(table)) << table;
        // An open cursor already stands on the first record, so the count is asked first to keep
        // the body from running on an empty table.
        for (bool more = cursor.nRecords() > 0; more; more = cursor.nextRecord()) {
            std::vector<Value> values;
            EXPECT_TRUE(cursor.copyToArray(values));
            std::string row;
            // Each value ends in a bar, the last one too: a link reads "A.DB|B.DB|3|".
            for (const auto& value : values)
                row += value.display() + "|";
            out[table].push_back(row);
        }
    }
    return out;
}

// The path is compared as spelled. The catalogue edits and the rebuild show it in capitals, the
// join edits in small letters, so each case gives its own spelling.
Notice lockBox(const std::string& path)
{
    return {Notice::Kind::Stop, "Table Locked",
        "Unable to change " + path
            + ": another user is changing it. Nothing was changed; try again in a moment."};
}

} // namespace

TEST(CatalogueEdits, UnderAnotherUsersLockShowTheLockBoxAndChangeNothing)
{
    const StatusLine status = [](std::string_view) {};
    int64_t removed = 0;
    std::vector<std::string> names;
    struct Case {
        const char* name;
        const char* lockedFile; // in :WORK:
        std::string shownPath;
        std::function<Outcome(Session&)> edit;
    } cases[] = {
        {"move up", "VLTTBLS.DB", ":WORK:VLTTBLS.DB",
            [](Session& s) { return moveTable(s, "B.DB", Direction::Up); }},
        {"move down", "VLTTBLS.DB", ":WORK:VLTTBLS.DB",
            [](Session& s) { return moveTable(s, "B.DB", Direction::Down); }},
        {"add", "VLTTBLS.DB", ":WORK:VLTTBLS.DB",
            [&names](Session& s) {
                // Two new names, so an add that stopped halfway would show in the snapshot.
                return addTables(s, {{"D.DB", "D"}, {"E.DB", "E"}}, names);
            }},
        {"remove", "VLTTBLS.DB", ":WORK:VLTTBLS.DB",
            [](Session& s) {
                return removeTables(s, {"A.DB", "C.DB"});
            }},
        {"remove all", "VLTTBLS.DB", ":WORK:VLTTBLS.DB",
            [&names](Session& s) { return removeAllTables(s, names); }},
        {"describe", "VLTTBLS.DB", ":WORK:VLTTBLS.DB",
            [](Session& s) { return describeTable(s, "A.DB", "Other"); }},
        {"rebuild", "VLTLINKS.DB", ":WORK:VLTLINKS.DB",
            [&status](Session& s) { return rebuildLinks(s, status); }},
        {"link, the links held", "VLTLINKS.DB", ":work:vltlinks.db",
            [](Session& s) {
                // The pair is linked already, but by Id; a join on Name that slipped through would
                // change VLTJOINS.DB.
                return links::recordJoins(s, "A.DB", "B.DB", {{"Name", "Name"}});
            }},
        {"link, the joins held", "VLTJOINS.DB", ":work:vltjoins.db",
            [](Session& s) {
                // Here VLTLINKS.DB is free and just the joins are held. The box must name the
                // joins, and the snapshot also proves that the links were not changed on the way
                // to the refusal.
                return links::recordJoins(s, "A.DB", "B.DB", {{"Name", "Name"}});
            }},
        {"unlink", "VLTJOINS.DB", ":work:vltjoins.db",
            [&removed](Session& s) {
                return links::removeJoins(s, {"A.DB", "B.DB"}, removed);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorkspace ws({}, testing_support::trialDirectory());
        // D.DB has no links rows yet: a rebuild would add them.
        makeWorkingTables(
            ws.session(), {{"A.DB", "A"}, {"B.DB", "B"}, {"C.DB", "C"}, {"D.DB", "D"}});
        const auto before = snapshot(ws);
        std::string error;
        // The other user is a plain SQLite connection to the table's file, outside the sessions.
        auto holder = testing_support::openSqlite(
            ws.work() / c.lockedFile, host::data::sql::OpenMode::ReadWrite, error);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first write. Readers may
        // go on, so an edit can still read its rows and is stopped when it wants to change them.
        ASSERT_TRUE(holder && holder->exec("BEGIN IMMEDIATE").ok()) << error;
        Session session(ws.aliases());
        // The lock is held until the edit returns, so waiting can't help; a short timeout keeps
        // the cases quick.
        session.setBusyTimeoutMs(50);
        const Outcome outcome = c.edit(session);
        EXPECT_EQ(outcome.status, Status::Locked);
        EXPECT_EQ(outcome.notices, (std::vector<Notice> {lockBox(c.shownPath)}));
        // The lock goes before the tables are read again. The holder wrote nothing, so a
        // difference could come only from the edit.
        ASSERT_TRUE(holder->exec("ROLLBACK").ok());
        EXPECT_EQ(snapshot(ws), before);
    }
}

// On a server's working database a record being edited is locked alone (in a frame, its
// record lock held): the edits that would change that row show the lock box, change
// nothing and leave who holds it for the status line; edits of the other rows go on.
// Needs VELTA_TEST_WORK_SERVER (catalogue.record_locks_on_server sets it).
TEST(CatalogueEdits, OnAServerARowAnotherUserEditsShowsTheLockBox)
{
    if (!std::getenv("VELTA_TEST_WORK_SERVER"))
        GTEST_SKIP() << "record locks are a server's";
    const StatusLine status = [](std::string_view) {};
    int64_t removed = 0;
    std::vector<std::string> names;
    struct Case {
        const char* name;
        const char* editedTable;
        // Each criterion is a field's position, counted from 1, and the value it must have: for
        // the links, 1 is TblName1 and 2 is TblName2.
        std::vector<host::data::Criterion> editedRow; // the row the other user edits
        const char* field;
        std::string shownPath; // in the lock box; none: the edit goes on
        std::function<Outcome(Session&)> edit;
    } cases[] = {
        {"describe", ":WORK:VLTTBLS.DB", {{1, Value("A.DB")}}, "TblDesc", ":WORK:VLTTBLS.DB",
            [](Session& s) { return describeTable(s, "A.DB", "Other"); }},
        {"describe another row", ":WORK:VLTTBLS.DB", {{1, Value("C.DB")}}, "TblDesc", "",
            [](Session& s) { return describeTable(s, "A.DB", "Other"); }},
        {"remove", ":WORK:VLTTBLS.DB", {{1, Value("C.DB")}}, "TblDesc", ":WORK:VLTTBLS.DB",
            [](Session& s) {
                // A.DB is free and named first, yet it must stay as well: the comparison covers
                // the whole table, so removing some of the names fails the case.
                return removeTables(s, {"A.DB", "C.DB"});
            }},
        {"remove another row", ":WORK:VLTTBLS.DB", {{1, Value("B.DB")}}, "TblDesc", "",
            [](Session& s) { return removeTables(s, {"C.DB"}); }},
        {"remove all", ":WORK:VLTTBLS.DB", {{1, Value("B.DB")}}, "TblDesc", ":WORK:VLTTBLS.DB",
            [&names](Session& s) { return removeAllTables(s, names); }},
        {"move", ":WORK:VLTTBLS.DB", {{1, Value("B.DB")}}, "TblDesc", ":WORK:VLTTBLS.DB",
            [](Session& s) { return moveTable(s, "B.DB", Direction::Up); }},
        {"move past another row", ":WORK:VLTTBLS.DB", {{1, Value("C.DB")}}, "TblDesc", "",
            [](Session& s) { return moveTable(s, "B.DB", Direction::Up); }},
        {"rebuild", ":WORK:VLTLINKS.DB", {{1, Value("A.DB")}, {2, Value("B.DB")}}, "TblName2",
            ":WORK:VLTLINKS.DB",
            [&status](Session& s) {
                // With A.DB, B.DB and C.DB catalogued the three links are right and a rebuild
                // would have nothing to delete. Taking B.DB out makes A.DB+B.DB, the row being
                // edited, one that must go. This first edit does change the catalogue, which is
                // why the checks below compare just the edited table.
                removeTables(s, {"B.DB"});
                return rebuildLinks(s, status);
            }},
        {"unlink", ":WORK:VLTJOINS.DB", {{1, Value(int64_t {1})}}, "FldLink2", ":work:vltjoins.db",
            [&removed](Session& s) {
                // The one join has Seq 1, the number of the A.DB+B.DB link, so unlinking that pair
                // needs the very row the other user holds.
                return links::removeJoins(s, {"A.DB", "B.DB"}, removed);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorkspace ws({}, testing_support::trialDirectory());
        makeWorkingTables(ws.session(), {{"A.DB", "A"}, {"B.DB", "B"}, {"C.DB", "C"}});
        Session other(ws.aliases());
        host::data::TCursor editing(other);
        ASSERT_TRUE(editing.open(c.editedTable) && editing.edit());
        ASSERT_TRUE(editing.locate(c.editedRow));
        // Writing the field's own value back puts the record under edit, so it is held without its
        // contents changing.
        ASSERT_TRUE(editing.setValue(c.field, editing.value(c.field)))
            << editing.status().message();
        const auto before = snapshot(ws);
        Session session(ws.aliases());
        const Outcome outcome = c.edit(session);
        // The held row decides the outcome. Moving B.DB up trades places with A.DB: with B.DB held
        // it is refused, with C.DB held it goes through.
        if (c.shownPath.empty()) {
            EXPECT_EQ(outcome.status, Status::Done);
            EXPECT_TRUE(outcome.notices.empty());
            EXPECT_NE(snapshot(ws, {c.editedTable}).at(c.editedTable), before.at(c.editedTable));
        } else {
            EXPECT_EQ(outcome.status, Status::Locked);
            // This has to stop the case, because back() on an empty vector is undefined.
            ASSERT_FALSE(outcome.notices.empty());
            EXPECT_EQ(outcome.notices.back(), lockBox(c.shownPath));
            EXPECT_EQ(snapshot(ws, {c.editedTable}).at(c.editedTable), before.at(c.editedTable));
            // The status line under the box names the other user and since when.
            const std::string explained = session.lastFailure().explained();
            // Searching backwards from position 0 can match only at the start, so this checks how
            // the text begins.
            EXPECT_EQ(explained.rfind("Another user is editing the record (", 0), 0u) << explained;
            EXPECT_NE(explained.find(" since "), std::string::npos) << explained;
        }
        editing.cancelEdit();
    }
}

// Each case starts from A.DB and B.DB. Turning a name down doesn't fail the edit: the other rows
// still go in and the outcome is done. A repeated name gets a notice but isn't reported as left; a
// name too long or holding a bar gets both; a blank name is dropped without either.
TEST(CatalogueEdits, AddTakesWhatFitsAndIsNotCataloguedAlready)
{
    const auto info = [](std::string title, std::string text) {
        return Notice {Notice::Kind::Info, std::move(title), std::move(text)};
    };
    struct Case {
        const char* name;
        // The limits are the field sizes, A12 and A20. THIRTEEN.DBXX has 13 characters, one too
        // many, and is refused whole, while the 26-letter description is cut after its twentieth
        // letter, t.
        std::vector<CatalogueRow> added;
        Names catalogue; // afterwards, name|description
        Names left;
        std::vector<Notice> notices;
    } cases[] = {
        {"in order, after the rows there", {{"Z.DB", "Zed"}, {"M.DB", ""}},
            {"A.DB|A", "B.DB|B", "Z.DB|Zed", "M.DB|"}, {}, {}},
        {"a name catalogued already", {{"B.DB", "again"}, {"D.DB", "D"}},
            {"A.DB|A", "B.DB|B", "D.DB|D"}, {},
            {info("Already Included",
                "Unable to include, B.DB, in the list: it is in the list already.")}},
        {"a name twice", {{"D.DB", "D"}, {"D.DB", "D"}}, {"A.DB|A", "B.DB|B", "D.DB|D"}, {},
            {info("Already Included",
                "Unable to include, D.DB, in the list: it is in the list already.")}},
        {"a name too long", {{"THIRTEEN.DBXX", "T"}, {"D.DB", "D"}}, {"A.DB|A", "B.DB|B", "D.DB|D"},
            {"THIRTEEN.DBXX"},
            {info("Name Too Long",
                "Unable to include, THIRTEEN.DBXX, in the list: a table name may have at most 12 "
                "characters.")}},
        {"a blank name and a long description",
            {{"", "nothing"}, {"D.DB", "abcdefghijklmnopqrstuvwxyz"}},
            {"A.DB|A", "B.DB|B", "D.DB|abcdefghijklmnopqrst"}, {}, {}},
        {"a name the query text can't carry", {{"A|B.DB", "AB"}, {"D.DB", "D"}},
            {"A.DB|A", "B.DB|B", "D.DB|D"}, {"A|B.DB"},
            {info("Invalid Table Name",
                "Unable to include, A|B.DB, in the list: a table name can't hold \"|\", which "
                "the query text can't carry.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorkspace ws({}, testing_support::trialDirectory());
        makeWorkingTables(ws.session(), {{"A.DB", "A"}, {"B.DB", "B"}});
        std::vector<std::string> left;
        const Outcome outcome = addTables(ws.session(), c.added, left);
        EXPECT_TRUE(outcome.done());
        EXPECT_EQ(outcome.notices, c.notices);
        EXPECT_EQ(left, c.left);
        std::vector<CatalogueRow> rows;
        std::string error;
        // The rows come back in catalogue order, so the comparison also proves that new ones
        // follow those already there.
        ASSERT_TRUE(readCatalogue(ws.session(), rows, error)) << error;
        Names catalogue;
        for (const auto& row : rows)
            catalogue.push_back(row.name + "|" + row.description);
        EXPECT_EQ(catalogue, c.catalogue);
    }
}

// The catalogue B.DB, blank, A.DB, B.DB comes down to two names and so to one pair, stored as
// A.DB+B.DB although B.DB is catalogued first. Both old links go: one has a blank name, the other
// names C.DB, which isn't catalogued.
TEST(CatalogueEdits, TheRebuildLinksNoBlankNameAndEachNameOnce)
{
    testing_support::TempWorkspace ws({}, testing_support::trialDirectory());
    makeTable(ws.session(), ":WORK:VLTTBLS.DB", CatalogueFields,
        {{"B.DB", "B"}, {"", "nameless"}, {"A.DB", "A"}, {"B.DB", "B"}});
    makeTable(ws.session(), ":WORK:VLTJOINS.DB",
        {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}}, {},
        {"Seq", "FldLink1", "FldLink2"});
    makeTable(ws.session(), ":WORK:VLTLINKS.DB",
        {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, {{"", "A.DB"}, {"A.DB", "C.DB"}},
        {"TblName1", "TblName2"});
    std::vector<std::string> shown;
    const Outcome outcome
        = rebuildLinks(ws.session(), [&shown](std::string_view text) { shown.emplace_back(text); });
    EXPECT_TRUE(outcome.done());
    EXPECT_TRUE(outcome.notices.empty());
    EXPECT_EQ(shown, (Names {"deleting:+A.DB", "1", "deleting:A.DB+C.DB", "2"}));
    // The deleted links had the numbers 1 and 2, and numbers aren't used again, so the new link
    // gets 3.
    EXPECT_EQ(snapshot(ws)[":WORK:VLTLINKS.DB"], (Names {"A.DB|B.DB|3|"}));
}

// A rebuild deletes links whose tables aren't catalogued. If a catalogue that can't be read were
// taken for an empty one, the links would all be deleted, so the rebuild must fail before it
// touches them.
TEST(CatalogueEdits, TheRebuildLeavesTheLinksWhenTheCatalogueCannotBeRead)
{
    const Notice leftAsTheyAre {Notice::Kind::Stop, "Links Not Rebuilt",
        "Unable to read the catalogue :WORK:VLTTBLS.DB: the links in :WORK:VLTLINKS.DB were "
        "left as they are."};
    struct Case {
        const char* name;
        std::function<void(testing_support::TempWorkspace&)> spoil;
    } cases[] = {
        {"held by another process in the middle of its commit",
            [](testing_support::TempWorkspace&) {}},
        {"no table",
            [](testing_support::TempWorkspace& ws) {
                ws.writeFile(ws.work() / "VLTTBLS.DB", "not a table");
            }},
        {"cut short",
            [](testing_support::TempWorkspace& ws) {
                const std::string bytes
                    = testing_support::TempWorkspace::readFile(ws.work() / "VLTTBLS.DB");
                // An SQLite header fills the first 100 bytes, so the shortened file still begins
                // like a database but lacks what followed.
                ws.writeFile(ws.work() / "VLTTBLS.DB", bytes.substr(0, 2048));
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempWorkspace ws({}, testing_support::trialDirectory());
        // Eleven tables would have 55 pairs; the links hold three of them.
        Rows catalogue;
        for (const char* name : {"A.DB", "B.DB", "C.DB", "D.DB", "E.DB", "F.DB", "G.DB", "H.DB",
                 "I.DB", "J.DB", "K.DB"})
            catalogue.push_back({name, name});
        makeWorkingTables(ws.session(), catalogue);
        const Names linksAndJoins {":WORK:VLTLINKS.DB", ":WORK:VLTJOINS.DB"};
        // The catalogue is left out of the comparison, since the cases make that very table
        // unreadable.
        const auto before = snapshot(ws, linksAndJoins);
        c.spoil(ws);
        std::string error;
        auto holder = testing_support::openSqlite(
            ws.work() / "VLTTBLS.DB", host::data::sql::OpenMode::ReadWrite, error);
        // The case is known by the first word of its name; renaming it would run it without the
        // lock.
        const bool held = std::string(c.name).rfind("held", 0) == 0;
        if (held) {
            // Outside WAL mode BEGIN EXCLUSIVE keeps readers out too, unlike the BEGIN IMMEDIATE
            // above. The rebuild can't even read the names, so the outcome is Failed and not
            // Locked.
            ASSERT_TRUE(holder && holder->exec("BEGIN EXCLUSIVE").ok()) << error;
        }
        Session session(ws.aliases());
        session.setBusyTimeoutMs(50);
        const Outcome outcome = rebuildLinks(session, [](std::string_view) {});
        EXPECT_EQ(outcome.status, Status::Failed);
        EXPECT_EQ(outcome.notices, (std::vector<Notice> {leftAsTheyAre}));
        if (held) {
            ASSERT_TRUE(holder->exec("ROLLBACK").ok());
        }
        // Three links stand where eleven tables would have 55, so a rebuild that went ahead in
        // either direction, adding or deleting, would show here.
        EXPECT_EQ(snapshot(ws, linksAndJoins), before);
    }
}
