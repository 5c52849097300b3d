// What a killed run leaves beside the tables it was making: temporary files, removed by
// the next run that makes a table there, and staged tables, which the next run of the
// same purpose either moves in completely or drops.
#include "host/data/file/directory_lock.h"
#include "host/data/import/staged_tables.h"
#include "host/data/import/table_builder.h"
#include "host/data/query_storage.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace host::data;
using namespace testing_support;

namespace {

/// The id of a process that has just ended.
pid_t deadProcess()
{
    const pid_t pid = fork();
    // _exit() skips the exit handlers and stream buffers inherited from the test process, which
    // would otherwise run or be written twice.
    if (pid == 0)
        _exit(0);
    int status = 0;
    // Waiting also reaps the child. Unreaped, it would still have an entry in the process table
    // and its id would look alive.
    waitpid(pid, &status, 0);
    return pid;
}

// Names without their directory, hidden ones included, as a sorted set that can be compared whole.
std::set<std::string> filesIn(const std::filesystem::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

const TableSchema NameSchema {{*FieldDef::make("Name", "A20")}, {}};

/// Where a killed run stopped: building its tables, once it marked its folder as commit()
/// does, or in the middle of moving them in (the first moved in).
enum class Stop { Building, Marked, Moving };

/// A run that builds `tables` of the one row "new" for `work` and is killed at `stop`.
void killedRun(const std::filesystem::path& work, const char* purpose, Stop stop,
    const std::vector<const char*>& tables = {"A.DB", "B.DB"})
{
    const pid_t child = fork();
    if (child == 0) {
        StagedTables staged;
        if (!staged.begin(work, purpose).ok())
            _exit(2);
        Session session({staged.folder(), staged.folder(), staged.folder()});
        for (const char* table : tables) {
            TableBuilder builder(session);
            if (!builder.begin(table, NameSchema).ok() || !builder.append({Value("new")}).ok()
                || !builder.finish().ok())
                _exit(3);
        }
        if (stop != Stop::Building)
            std::ofstream(staged.folder() / ".moving").put('\n');
        if (stop == Stop::Moving)
            std::filesystem::rename(staged.folder() / tables.front(), work / tables.front());
        _exit(0); // as a kill: no destructor runs
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace

TEST(Leftovers, TheNextTableMadeInADirectoryRemovesTemporariesWhoseProcessIsGone)
{
    TempWorkspace ws;
    const std::string dead = std::to_string(deadProcess());
    const std::string alive = std::to_string(getpid());
    const std::set<std::string> abandoned
        = {".__VELTA.DB.tmp-" + dead + "-0", ".__VELTA.DB.tmp-" + dead + "-0-journal",
            ".IMP.DB.tmp-" + dead + "-3", ".tmp-" + dead + "-1"};
    const std::set<std::string> kept = {".__VELTA.DB.tmp-" + alive + "-9", ".notes.tmp-" + dead,
        ".notes.tmp-x-1", "IMP.DB.tmp-" + dead + "-0"};
    const struct {
        const char* what;
        std::function<bool(Session&)> make;
    } cases[] = {
        {"an answer",
            [](Session& s) {
                AnswerWriter writer(s);
                const auto empty = [](const PlanTarget&) -> StatusOr<AnswerWriter::Answer> {
                    AnswerWriter::Answer answer;
                    answer.schema = NameSchema;
                    answer.rows = {"SELECT NULL WHERE 0", {}, {"c1"}};
                    return answer;
                };
                return writer.begin(s.aliases().work / "ANSWER.DB", {}).ok()
                    && writer.write(empty, {}).ok() && writer.commit().ok();
            }},
        {"an import",
            [](Session& s) {
                TableBuilder builder(s);
                return builder.begin("IMP.DB", NameSchema, true).ok() && builder.finish().ok();
            }},
        {"a new table",
            [](Session& s) {
                Table table(s);
                return table.attach("NEW.DB") && table.create(NameSchema.fields);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(ws.work());
        std::filesystem::create_directory(ws.work());
        for (const auto& set : {abandoned, kept}) {
            for (const auto& name : set)
                ws.writeFile(ws.work() / name, "left behind");
        }
        Session session(ws.aliases());
        ASSERT_TRUE(c.make(session));
        for (const auto& name : filesIn(ws.work())) {
            EXPECT_FALSE(abandoned.count(name)) << name << " was left";
        }
        for (const auto& name : kept) {
            EXPECT_TRUE(std::filesystem::exists(ws.work() / name)) << name << " was removed";
        }
    }
}

TEST(Leftovers, StagedTablesOfAKilledRunAreMovedInWholeOrDropped)
{
    TempWorkspace ws;
    makeTable(ws.session(), "A.DB", {{"Name", "A20"}}, {{Value("old a")}});
    makeTable(ws.session(), "B.DB", {{"Name", "A20"}}, {{Value("old b")}});
    const auto names = [&](const char* table) { return column(ws.session(), table, "Name"); };

    killedRun(ws.work(), "sample", Stop::Building);
    StagedTables next;
    ASSERT_TRUE(next.begin(ws.work(), "sample").ok());
    EXPECT_EQ(next.recovered(), "");
    EXPECT_EQ(names("A.DB"), Names {"old a"}) << "a run killed while building changed nothing";
    EXPECT_EQ(names("B.DB"), Names {"old b"});
    ASSERT_TRUE(next.commit().ok());

    // A name that is no regular file refuses the move before anything moves.
    {
        std::filesystem::rename(ws.work() / "B.DB", ws.root() / "B.DB");
        std::filesystem::create_directories(ws.work() / "B.DB" / "in the way");
        StagedTables refused;
        ASSERT_TRUE(refused.begin(ws.work(), "sample").ok());
        Session session({refused.folder(), refused.folder(), refused.folder()});
        for (const char* table : {"A.DB", "B.DB"}) {
            TableBuilder builder(session);
            ASSERT_TRUE(builder.begin(table, NameSchema).ok() && builder.append({Value("new")}).ok()
                && builder.finish().ok());
        }
        const Status moved = refused.commit();
        EXPECT_TRUE(moved.is(StatusCode::Invalid)) << moved.message();
        std::filesystem::remove_all(ws.work() / "B.DB");
        std::filesystem::rename(ws.root() / "B.DB", ws.work() / "B.DB");
        EXPECT_EQ(names("A.DB"), Names {"old a"}) << "A.DB was moved in";
    }

    killedRun(ws.work(), "sample", Stop::Moving);
    EXPECT_EQ(names("B.DB"), Names {"old b"}) << "B.DB was moved in";
    // A run of another purpose leaves the folder alone.
    StagedTables other;
    ASSERT_TRUE(other.begin(ws.work(), "other").ok());
    EXPECT_EQ(names("B.DB"), Names {"old b"});
    ASSERT_TRUE(other.commit().ok());
    StagedTables last;
    ASSERT_TRUE(last.begin(ws.work(), "sample").ok());

    EXPECT_NE(last.recovered(), "");
    EXPECT_EQ(names("A.DB"), Names {"new"}) << "the run killed while moving was not completed";
    EXPECT_EQ(names("B.DB"), Names {"new"});
    ASSERT_TRUE(last.commit().ok());
    EXPECT_EQ(filesIn(ws.work()), (std::set<std::string> {"A.DB", "B.DB"}));
}

// A query that looks for a table a stopped run was still moving in finishes the move and
// finds it; where the directory's lock is held, this process's own shared one too, it
// does not wait for it and finds the tables as they were.
TEST(Leftovers, ATableOfAStoppedMoveIsMovedInByTheFirstLookForIt)
{
    TempWorkspace ws;
    makeTable(ws.session(), "A.DB", {{"Name", "A20"}}, {{Value("old a")}});
    killedRun(ws.work(), "import", Stop::Marked, {"A.DB", "NEWT.DB"});
    {
        const files::DirectoryLock reading(ws.work(), files::DirectoryLock::Mode::Shared);
        const auto resolved = ws.session().resolve("NEWT.DB");
        ASSERT_TRUE(resolved);
        EXPECT_FALSE(resolved->exists);
    }
    const auto resolved = ws.session().resolve("NEWT.DB");
    ASSERT_TRUE(resolved);
    EXPECT_TRUE(resolved->exists);
    EXPECT_EQ(column(ws.session(), "NEWT.DB", "Name"), Names {"new"});
    EXPECT_EQ(column(ws.session(), "A.DB", "Name"), Names {"new"});
    EXPECT_EQ(filesIn(ws.work()), (std::set<std::string> {"A.DB", "NEWT.DB"}));
}
