// The table engine under the fault loop: whichever call fails, a write is all or
// nothing and says which, the file stays sound, the session that met the fault reads
// what the file holds and writes on, and no cursor or connection stays open.
#include "host/data/import/table_builder.h"
#include "tests/support/fault_loop.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace host::data;
using namespace testing_support;

namespace {

// The chain stops at the first step that fails, so true means that every step up to endEdit
// reported success. Records count from 1. In a keyed table the key decides where the row ends up,
// whatever position is given.
bool insertBefore(Session& session, int64_t at, const Row& row)
{
    TCursor cursor(session);
    return cursor.open("T.DB") && cursor.edit() && cursor.moveToRecord(at)
        && cursor.insertBeforeRecord() && cursor.copyFromArray(row) && cursor.endEdit();
}

// Sets only the first field, so it works for each table layout in the cases below.
bool append(Session& session, const Value& name)
{
    TCursor cursor(session);
    return cursor.open("T.DB") && cursor.edit() && cursor.end() && cursor.insertAfterRecord()
        && cursor.setValue(1, name) && cursor.endEdit();
}

} // namespace

class FaultLoop : public ::testing::TestWithParam<FaultKind> { };

TEST_P(FaultLoop, AWriteIsAllOrNothingAndSaysWhich)
{
    struct Case {
        const char* name;
        FieldList fields;
        Names key;
        Rows rows;
        // Must return the engine's own answer, since the check holds a reported success to the
        // full result.
        std::function<bool(Session&)> write; // true when it reports success
        Names after; // the rows once written
    };
    // Expected rows are the fields joined by "|", in table order. In the first case X goes in
    // before record 2 and so stands second, but takes 4 as the next Seq after 1, 2 and 3. Keyed
    // cases list their rows by key, with a blank key first.
    const Case cases[] = {
        {"insert into an unkeyed table", {{"Name", "A10"}, {"Seq", "+"}}, {}, {{"A"}, {"B"}, {"C"}},
            [](Session& s) { return insertBefore(s, 2, {Value("X")}); },
            {"A|1", "X|4", "B|2", "C|3"}},
        {"insert into a keyed table", {{"Name", "A10"}, {"Note", "A10"}}, {"Name"},
            {{"A", "a"}, {"C", "c"}},
            [](Session& s) {
                return insertBefore(s, 1, {"B", "b"});
            },
            {"A|a", "B|b", "C|c"}},
        {"an update that moves a keyed row", {{"Name", "A10"}, {"Note", "A10"}}, {"Name"},
            {{"A", "a"}, {"C", "c"}, {"E", "e"}},
            [](Session& s) {
                TCursor cursor(s);
                return cursor.open("T.DB") && cursor.edit() && cursor.qLocate({Value("A")})
                    && cursor.setValue("Name", Value("F")) && cursor.endEdit();
            },
            {"C|c", "E|e", "F|a"}},
        {"a key change that gives a row another rowid", {{"Id", "I"}, {"Note", "A10"}}, {"Id"},
            {{1, "a"}, {3, "c"}, {5, "e"}},
            [](Session& s) {
                TCursor cursor(s);
                return cursor.open("T.DB") && cursor.edit() && cursor.qLocate({Value(1)})
                    && cursor.setValue("Id", Value(6)) && cursor.endEdit();
            },
            {"3|c", "5|e", "6|a"}},
        {"a blank key that gives an integer key an index", {{"Id", "I"}, {"Note", "A10"}}, {"Id"},
            {{1, "a"}, {3, "c"}},
            [](Session& s) {
                return insertBefore(s, 1, {Value(), "z"});
            },
            {"|z", "1|a", "3|c"}},
        {"many rows at once, one of them with a blank key", {{"Id", "I"}, {"Note", "A10"}}, {"Id"},
            {{1, "a"}, {3, "c"}},
            [](Session& s) {
                TCursor cursor(s);
                return cursor.open("T.DB") && cursor.edit()
                    && cursor.insertRecords({{2, "b"}, {Value(), "z"}}) && cursor.endEdit();
            },
            {"|z", "1|a", "2|b", "3|c"}},
        {"many rows deleted at once", {{"Name", "A10"}}, {}, {{"A"}, {"B"}, {"C"}, {"D"}},
            [](Session& s) {
                // Both numbers refer to the rows as they stood before the call: 1 and 3 are A and
                // C, which leaves B and D. If the numbers moved up after the first delete, D would
                // go instead of C.
                TCursor cursor(s);
                return cursor.open("T.DB") && cursor.edit() && cursor.deleteRecords({1, 3})
                    && cursor.endEdit();
            },
            {"B", "D"}},
        {"delete", {{"Name", "A10"}}, {}, {{"A"}, {"B"}, {"C"}},
            [](Session& s) {
                TCursor cursor(s);
                return cursor.open("T.DB") && cursor.edit() && cursor.moveToRecord(2)
                    && cursor.deleteRecord() && cursor.endEdit();
            },
            {"A", "C"}},
        {"empty", {{"Name", "A10"}}, {}, {{"A"}, {"B"}},
            [](Session& s) {
                TCursor cursor(s);
                return cursor.open("T.DB") && cursor.empty();
            },
            {}},
        {"a table built in one go", {{"Name", "A10"}}, {}, {{"A"}},
            [](Session& s) {
                TableSchema schema {{*FieldDef::make("Name", "A10")}, {}};
                TableBuilder builder(s);
                // T.DB already holds A, and the finished table holds only X and Y, so the build
                // replaces it. A fault on the way must leave either A alone or both new rows.
                return builder.begin("T.DB", schema, true).ok() && builder.append({Value("X")}).ok()
                    && builder.append({Value("Y")}).ok() && builder.finish().ok();
            },
            {"X", "Y"}},
    };
    const FaultKind& kind = GetParam();
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The starting table is built once per case, before any fault is planned. Each trial
            // then works on a copy, so what one fault does can't reach the next trial.
            TempWorkspace saved({}, trialDirectory(), true);
            makeTable(saved.session(), "T.DB", c.fields, c.rows, c.key);
            std::string unread;
            const Names before = readWhole(saved.session(), "T.DB", unread);
            ASSERT_EQ(unread, "");
            // Held by pointer and declared outside the lambdas, because the setup makes it, the
            // write uses it and the check destroys it to count what is still open.
            std::unique_ptr<TempWorkspace> workspace;
            bool reported = false;
            forEachFault(
                kind.plan,
                [&] {
                    workspace = std::make_unique<TempWorkspace>(
                        std::filesystem::path(), trialDirectory());
                    copyWorkingSet(saved, *workspace);
                },
                [&] { reported = c.write(workspace->session()); },
                [&](bool faulted) {
                    EXPECT_EQ(TCursor::openCount(), 0);
                    {
                        // A second session on the same files shows what was really stored, not
                        // what the session that met the fault remembers. Its rows are then the
                        // measure for that session.
                        Session fresh(workspace->aliases());
                        std::string error;
                        const Names rows = readWhole(fresh, "T.DB", error);
                        EXPECT_EQ(error, "");
                        // A write that reports success must be there in full, even if a fault was
                        // met on the way. Only a faulted write that reports failure may leave
                        // either state. For the delete of A and C that means A, B, C, D or B, D,
                        // while B, C, D would be half written.
                        if (reported || !faulted)
                            EXPECT_EQ(rows, c.after) << "reported " << reported;
                        else
                            EXPECT_TRUE(rows == before || rows == c.after) << "half written";
                        // The session that met the fault sees the table as it is, and writes
                        // on.
                        Session& same = workspace->session();
                        EXPECT_EQ(readWhole(same, "T.DB", error), rows);
                        // "0" can be stored in a text field and in an integer one, and no case
                        // uses it as a key, so this append can't fail on a duplicate.
                        EXPECT_TRUE(append(same, Value("0")));
                        EXPECT_EQ(readWhole(fresh, "T.DB", error).size(), rows.size() + 1) << error;
                    }
                    // Once the sessions go, nothing of theirs stays open.
                    workspace.reset();
                    // The count spans all sessions, and saved is still alive here, so its session
                    // must hold no connection open either.
                    EXPECT_EQ(sql::Connection::openCount(), 0);
                    // HasFailure looks at the whole test, so once one trial has failed, the check
                    // returns false for later cases as well.
                    return !::testing::Test::HasFailure();
                });
        }
    }
}

// The id becomes part of the test's name, so each must be unique and made of letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Kinds, FaultLoop, ::testing::ValuesIn(faultKinds()),
    [](const ::testing::TestParamInfo<FaultKind>& kind) { return std::string(kind.param.id); });
