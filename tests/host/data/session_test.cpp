// Paths and aliases, the wildcard rule and directory listings of a session.
#include "host/data/session.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace host::data;
using testing_support::TempWorkspace;

// Apart from the wildcard table, which only calls a matching function, each test makes its own
// temporary workspace and compares what its session answers with that workspace's directories.
// Resolving a path gives a directory, a file name and whether the file exists, or nothing when the
// path is refused. Listing fills a vector the caller passes in and reports failure through its
// return value.
TEST(SessionResolve, AliasesBareNamesAndDefaultExtension)
{
    TempWorkspace ws;
    struct Case {
        const char* path;
        std::filesystem::path directory;
        const char* fileName;
    };
    // No file is written here, so a path resolves even when nothing is there. Alias names match
    // without case, a bare name goes to the work directory, and the file name keeps its spelling.
    // Only a name with no extension gains one: VELTAHLP becomes VELTAHLP.DB, while Orders.dbf
    // stays as it is.
    const Case cases[] = {
        {":WORK:VLTTBLS.DB", ws.work(), "VLTTBLS.DB"},
        {":work:vltlinks.db", ws.work(), "vltlinks.db"},
        {"ORDERS.DB", ws.work(), "ORDERS.DB"},
        {":PRIV:__VLTSRC.DB", ws.priv(), "__VLTSRC.DB"},
        {":Priv:__velta.db", ws.priv(), "__velta.db"},
        {":VELTA:VELTAHLP", ws.velta(), "VELTAHLP.DB"},
        {"ORDERS", ws.work(), "ORDERS.DB"},
        {"Orders.dbf", ws.work(), "Orders.dbf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto resolved = ws.session().resolve(c.path);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->directory, c.directory);
        EXPECT_EQ(resolved->fileName, c.fileName);
        EXPECT_FALSE(resolved->exists);
    }
}

TEST(SessionResolve, NamesOneFileWhateverTheCase)
{
    TempWorkspace ws;
    ws.writeFile(ws.work() / "Foo.db", "x");
    for (const char* path : {":work:Foo.db", ":WORK:FOO.DB", "foo.DB", "FOO"}) {
        SCOPED_TRACE(path);
        auto resolved = ws.session().resolve(path);
        ASSERT_TRUE(resolved);
        EXPECT_TRUE(resolved->exists);
        // The spelling on disk comes back, not the one asked for: FOO gains .DB, finds the file
        // and returns as Foo.db.
        EXPECT_EQ(resolved->full(), ws.work() / "Foo.db");
    }
}

TEST(SessionResolve, ExactSpellingWinsOverACaseVariant)
{
    TempWorkspace ws;
    // Needs a file system that tells case apart; elsewhere the second write would land in the
    // first file.
    ws.writeFile(ws.work() / "foo.db", "lower");
    ws.writeFile(ws.work() / "FOO.DB", "upper");
    EXPECT_EQ(ws.session().resolve("foo.db")->fileName, "foo.db");
    EXPECT_EQ(ws.session().resolve("FOO.DB")->fileName, "FOO.DB");
    // Neither spelling exact: the first in byte order.
    EXPECT_EQ(ws.session().resolve("Foo.Db")->fileName, "FOO.DB");
}

TEST(SessionResolve, RefusesNamesThatLeaveTheirDirectory)
{
    TempWorkspace ws;
    // An alias does not loosen the rule: ":WORK:/tmp/x.db" is refused like "/etc/passwd". Two dots
    // are refused even inside a name, as in "a..b.db", and so are both kinds of slash, whatever
    // the platform's own separator.
    const char* refused[]
        = {"", ":WORK:", "/etc/passwd", ":WORK:/tmp/x.db", "sub/x.db", "sub\\x.db", "..", "../x.db",
            ":PRIV:..\\x.db", "a..b.db", ":NOPE:x.db", ":WORK", "C:x.db", ".", "tab\there.db"};
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ws.session().resolve(path));
    }
}

TEST(SessionWildcard, MatchesWithoutCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // The last "?" of "*.db?" takes one character or none, so NAME.DB and NAME.DBF match and
    // name.dbff is one too long. Before a letter it must take one, so NME.DB fails "N?ME.DB".
    const Case cases[] = {
        {"NAME.DB", "*.db?", true},
        {"NAME.DBF", "*.db?", true},
        {"name.dbff", "*.db?", false},
        {"NAME.TXT", "*.db?", false},
        {"NAME.DB", "*.DB", true},
        {"name.db", "*.DB", true},
        {"NAME.DB", "*", true},
        {"NAME.DB", "N?ME.DB", true},
        {"NME.DB", "N?ME.DB", false},
        {"NAM.DB", "NAM?.DB", true}, // "?" matches nothing before a dot
        {"NAMX.DB", "NAM?.DB", true},
        {"NAMXY.DB", "NAM?.DB", false},
        {"AB", "AB??", true}, // "?" matches nothing at the end
        {"ABC", "AB??", true},
        {"ABCDE", "AB??", false},
        {"Łódź.db", "?ódź.DB", true}, // one character, not one byte
        {"", "*", true},
        {"A", "", false},
        {"ALBUM.DB", "*UM*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(matchesWildcard(c.name, c.pattern), c.matches);
    }
}

TEST(SessionList, ListsMatchingFilesSortedWithoutCase)
{
    TempWorkspace ws;
    for (const char* name : {"track.db", "ALBUM.DB", "Genre.DBF", "notes.txt", "Artist.db"})
        ws.writeFile(ws.work() / name, "");
    // Its name fits the pattern, so its absence from the result shows that directories are left
    // out.
    std::filesystem::create_directory(ws.work() / "DIR.DB");
    // The old entry must be gone afterwards: a listing replaces the vector's contents.
    std::vector<std::string> names {"stale"};
    ASSERT_TRUE(ws.session().enumDataBaseTables(names, ":WORK:", "*.db?"));
    EXPECT_EQ(names, (std::vector<std::string> {"ALBUM.DB", "Artist.db", "Genre.DBF", "track.db"}));

    ASSERT_TRUE(ws.session().enumDataBaseTables(names, ws.work().string(), "T*"));
    EXPECT_EQ(names, (std::vector<std::string> {"track.db"}));
    EXPECT_FALSE(ws.session().enumDataBaseTables(names, (ws.work() / "missing").string(), "*"));
    EXPECT_FALSE(ws.session().enumDataBaseTables(names, ":NOPE:", "*"));
}

TEST(SessionWorkingDir, IsTheAbsoluteWorkDirectory)
{
    TempWorkspace ws;
    EXPECT_EQ(ws.session().workingDir(), ws.work().string());
    // The ".." must be folded away and the strings must be equal, so not even a trailing separator
    // may remain.
    Session relative({ws.work() / "sub" / "..", ws.priv(), ws.velta()});
    EXPECT_EQ(relative.workingDir(), ws.work().string());
}
