// What a killed run leaves beside the tables it was making: temporary files, removed by
// the next run that makes a table there, and staged tables, which the next run of the
// same purpose either moves in completely or drops.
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

using namespace host::data;
using namespace testing_support;

namespace {

/// The id of a process that has just ended.
pid_t deadProcess()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

std::set<std::string> filesIn(const std::filesystem::path& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

const TableSchema NameSchema {{*FieldDef::make("Name", "A20")}, {}};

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
    // A run that builds the new A.DB and B.DB and is killed before it moves anything in,
    // or (`whileMoving`) in the middle of moving them in: the folder marked as commit()
    // marks it, and A.DB moved in.
    const auto killedRun = [&](const char* purpose, bool whileMoving) {
        const pid_t child = fork();
        if (child == 0) {
            StagedTables staged;
            if (!staged.begin(ws.work(), purpose).ok())
                _exit(2);
            Session session({staged.folder(), staged.folder(), staged.folder()});
            for (const char* table : {"A.DB", "B.DB"}) {
                TableBuilder builder(session);
                if (!builder.begin(table, NameSchema).ok() || !builder.append({Value("new")}).ok()
                    || !builder.finish().ok())
                    _exit(3);
            }
            if (whileMoving) {
                std::ofstream(staged.folder() / ".moving").put('\n');
                std::filesystem::rename(staged.folder() / "A.DB", ws.work() / "A.DB");
            }
            _exit(0); // as a kill: no destructor runs
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    };
    const auto names = [&](const char* table) { return column(ws.session(), table, "Name"); };

    killedRun("sample", false);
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

    killedRun("sample", true);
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
