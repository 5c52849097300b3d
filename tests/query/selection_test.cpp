// Selection files on disk: what they hold, the files they refuse, the rows of a saved
// selection the query can still take, the list of recent files and the names typed.
#include "query/included_rows.h"
#include "query/recent_selections.h"
#include "query/selection_file.h"
#include "query/stored_selections.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using query::SelectionRow;
using testing_support::TempWorkspace;

// A selection is followed from the file it is written to, through reading it back, to the decision
// which of its rows the query can take. The file tests compare the bytes or the parsed JSON as
// well as what the reader returns, so a mistake that writer and reader share would still show. The
// other tests cover the list of recent files, the path that a typed name leads to, and selections
// stored in versions under a name. No state passes from test to test, as each has a workspace of
// its own.
std::string contentOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SelectionFile, KeepsTheRowsInTheirOrderAsTheDocumentedJson)
{
    TempWorkspace workspace;
    const std::vector<SelectionRow> rows = {
        {"ARTIST.DB", "Name", "\"AC/DC\" or Sm.."},
        {"ALBUM.DB", "Title", ""},
        {"ALBUM.DB", "Título", "calc count, > 2"},
    };
    const auto file = workspace.work() / "s.vsel";
    std::string error;
    ASSERT_TRUE(query::writeSelectionFile(file, rows, error)) << error;
    // ordered_json keeps the keys as the file has them, so the comparison below covers their order
    // too; plain json would sort them. Spaces and line breaks are lost in parsing and are not
    // compared here.
    const auto document = nlohmann::ordered_json::parse(contentOf(file));
    EXPECT_EQ(document.dump(),
        R"({"format":"velta-selection","version":1,"rows":[)"
        R"({"table":"ARTIST.DB","field":"Name","filter":"\"AC/DC\" or Sm.."},)"
        R"({"table":"ALBUM.DB","field":"Title","filter":""},)"
        R"({"table":"ALBUM.DB","field":"Título","filter":"calc count, > 2"}]})");
    const auto read = query::readSelectionFile(file, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, rows);
    // Written again, the file is replaced whole.
    ASSERT_TRUE(query::writeSelectionFile(file, {rows[1]}, error)) << error;
    // One row is shorter than the three before it, so anything left over from the first writing
    // would spoil the JSON.
    EXPECT_EQ(query::readSelectionFile(file, error), (std::vector<SelectionRow> {rows[1]}));
}

TEST(SelectionFile, KeepsTheAnswersChartBesideTheRowsAndNothingWithoutOne)
{
    TempWorkspace workspace;
    const std::vector<SelectionRow> rows = {{"ARTIST.DB", "Name", ""}};
    const auto file = workspace.work() / "s.vsel";
    std::string error;
    // Without a chart, byte for byte the file of a Velta without charts.
    ASSERT_TRUE(query::writeSelectionFile(file, rows, error)) << error;
    // Compared as raw text, because parsing would hide the indentation of two spaces and the line
    // break at the end. There is no "chart" key at all, not even an empty one.
    EXPECT_EQ(contentOf(file),
        "{\n  \"format\": \"velta-selection\",\n  \"version\": 1,\n  \"rows\": [\n    {\n"
        "      \"table\": \"ARTIST.DB\",\n      \"field\": \"Name\",\n      \"filter\": \"\"\n"
        "    }\n  ]\n}\n");
    auto read = query::readSelection(file, error);
    ASSERT_TRUE(read) << error;
    EXPECT_FALSE(read->chart);

    const host::report::ChartSpec chart {host::report::ChartKind::StackedBar, "Name", {"A", "B"}};
    ASSERT_TRUE(query::writeSelectionFile(file, rows, error, chart)) << error;
    // The kind is stored as a word, not as the number of the enum value.
    EXPECT_EQ(nlohmann::ordered_json::parse(contentOf(file))["chart"].dump(),
        R"({"kind":"stacked-bar","x":"Name","y":["A","B"]})");
    // readSelection gives rows and chart together, while readSelectionFile gives the rows alone.
    read = query::readSelection(file, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->rows, rows);
    EXPECT_EQ(read->chart, chart);

    // A chart this Velta can't read leaves the rows as they are.
    std::ofstream(file) << R"({"format": "velta-selection", "version": 1, "rows": [], )"
                        << R"("chart": {"kind": "donut", "x": "Name"}})";
    // The temporary stream above closes at the end of its statement, so the whole text is on disk
    // by now. The unknown kind costs the file its chart only; the read itself succeeds.
    read = query::readSelection(file, error);
    ASSERT_TRUE(read) << error;
    EXPECT_FALSE(read->chart);
}

TEST(SelectionFile, RefusesFilesThatAreNoSelectionOfThisVersion)
{
    TempWorkspace workspace;
    // The reasons show what is asked of a file: an object with the right format name and a version
    // that is a number, then a version that is not too new, then rows, and in each row a table and
    // a field that are text. Version 2 is refused although its rows are in order, and "1" in
    // quotes is no version.
    struct Case {
        const char* content; // nullptr: no file
        const char* reason;
    } cases[] = {
        {nullptr, "there is no such file"},
        {"Title,Name\n", "it is no selection file"},
        {"[]", "it is no selection file"},
        {R"({"format": "velta-report", "version": 1, "rows": []})", "it is no selection file"},
        {R"({"format": 1, "version": 1, "rows": []})", "it is no selection file"},
        {R"({"format": "velta-selection", "version": "1", "rows": []})", "it is no selection file"},
        {R"({"format": "velta-selection", "version": 2, "rows": []})", "a newer Velta wrote it"},
        {R"({"format": "velta-selection", "version": 1})", "it has no rows"},
        {R"({"format": "velta-selection", "version": 1, "rows": [{"table": "A.DB"}]})",
            "a row of it has no table or field"},
        {R"({"format": "velta-selection", "version": 1, "rows": [{"table": 7, "field": "x"}]})",
            "a row of it has no table or field"},
        {R"({"format": "velta-selection", "version": 1, "rows": ["A.DB"]})",
            "a row of it has no table or field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(no file)");
        const auto file = workspace.work() / "case.vsel";
        // The same path serves every case, so the last file has to go before the case that needs
        // none.
        std::filesystem::remove(file);
        if (c.content)
            workspace.writeFile(file, c.content);
        // A new string for each case, so that a reason left from the one before can't match.
        std::string error;
        EXPECT_FALSE(query::readSelectionFile(file, error));
        EXPECT_EQ(error, c.reason);
    }
    // Keys this version does not know are no fault, and a row may leave its filter out.
    const auto file = workspace.work() / "more.vsel";
    workspace.writeFile(file,
        R"({"format": "velta-selection", "version": 1, "note": "x",)"
        R"( "rows": [{"table": "A.DB", "field": "F", "width": 3}]})");
    std::string error;
    EXPECT_EQ(
        query::readSelectionFile(file, error), (std::vector<SelectionRow> {{"A.DB", "F", ""}}));
}

TEST(SelectionFile, AFileThatCantBeWrittenLeavesNothingBehind)
{
    TempWorkspace workspace;
    // "plain" is a file, so nothing can be created below it, whatever rights the user has.
    workspace.writeFile(workspace.work() / "plain", "x");
    const auto file = workspace.work() / "plain" / "s.vsel";
    std::string error;
    EXPECT_FALSE(query::writeSelectionFile(file, {{"A.DB", "F", ""}}, error));
    EXPECT_NE(error.find((workspace.work() / "plain").string()), std::string::npos) << error;
    // Only "plain" itself may be there, so a temporary file left by the failed writing would be
    // counted.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(workspace.work()), {}), 1);
}

TEST(SelectionRows, OnlyThoseTheQueryCanTakeAreKept)
{
    TempWorkspace workspace;
    auto& session = workspace.session();
    // The catalogue and the tables differ on purpose: GONE.DB is listed but never made, and
    // LOOSE.DB is made but not listed.
    testing_support::makeTable(session, ":WORK:VLTTBLS.DB",
        {{"TblName", "A12"}, {"TblDesc", "A20"}},
        {{"ALBUM.DB", "Albums"}, {"GONE.DB", "Gone"}, {"ODD.DB", "Odd"}});
    testing_support::makeTable(session, ":WORK:ALBUM.DB", {{"AlbumId", "I"}, {"Title", "A40"}}, {});
    testing_support::makeTable(session, ":WORK:ODD.DB", {{"a|b", "I"}}, {});
    testing_support::makeTable(session, ":WORK:LOOSE.DB", {{"Name", "A40"}}, {});
    // One character more than the 40 allowed.
    const std::string longFilter(41, 'x');
    const std::string gone = "no longer catalogued or no longer in its table";
    const std::string tooLong = "a filter can't have more than 40 characters";
    // Each row left out says why: its reason, or none when it is kept.
    struct Case {
        SelectionRow row;
        std::string reason;
    } cases[] = {
        {{"ALBUM.DB", "Title", "A.."}, ""},
        {{"ALBUM.DB", "title", ""}, ""}, // field names match without case, as the query's
        {{"ALBUM.DB", "Rating", ""}, gone}, // the field is gone from the table
        {{"GONE.DB", "Name", ""}, gone}, // catalogued, the table gone
        {{"LOOSE.DB", "Name", ""}, gone}, // a table, but not catalogued
        {{"ODD.DB", "a|b", ""}, "a field name can't hold \"|\""},
        {{"ALBUM.DB", "AlbumId", longFilter}, tooLong}, // more than the filter column holds
        {{"ALBUM.DB", "Title", std::string(39, 'x') + "\r\n"}, tooLong},
        {{"ALBUM.DB", "AlbumId", std::string(40, 'x')}, ""},
    };
    std::vector<SelectionRow> rows, expectedKept;
    std::vector<query::LeftOutRow> expectedLeftOut;
    // The expected lists follow the order of the cases, as the result must. A kept row is expected
    // just as it was given, so "title" keeps its small letter although the table says "Title".
    for (const auto& c : cases) {
        rows.push_back(c.row);
        if (c.reason.empty())
            expectedKept.push_back(c.row);
        else
            expectedLeftOut.push_back({c.row.table + ":" + c.row.field, c.reason});
    }
    std::vector<query::LeftOutRow> leftOut;
    // The rows that are kept come back as the result, the others through `leftOut`, named as table
    // and field with a colon between them.
    EXPECT_EQ(query::availableRows(session, rows, leftOut), expectedKept);
    EXPECT_EQ(leftOut, expectedLeftOut);
    // The rows are named in groups, each after its reason, the reasons in their first order.
    EXPECT_EQ(query::leftOutText(leftOut),
        "left out, " + gone
            + ": ALBUM.DB:Rating, GONE.DB:Name, LOOSE.DB:Name; left out, a "
              "field name can't hold \"|\": ODD.DB:a|b; left out, "
            + tooLong + ": ALBUM.DB:AlbumId, ALBUM.DB:Title");
}

TEST(RecentSelections, KeepTheEightLatestFilesThatAreStillThere)
{
    TempWorkspace workspace;
    const query::RecentSelections recent(workspace.aliases());
    std::vector<std::filesystem::path> files;
    // files[i] is the file s(i + 1), so files[9] is s10, the last one added. Each file is created
    // before it is added, because missing ones are not offered. After ten additions files[0] and
    // files[1] have dropped out.
    for (int i = 1; i <= 10; ++i) {
        files.push_back(workspace.work() / ("s" + std::to_string(i) + ".vsel"));
        workspace.writeFile(files.back(), "{}");
        std::string error;
        ASSERT_TRUE(recent.add(files.back(), error)) << error;
    }
    EXPECT_EQ(recent.files(),
        (std::vector<std::filesystem::path> {
            files[9], files[8], files[7], files[6], files[5], files[4], files[3], files[2]}));
    // A file added again comes first, once; a file that is gone is not offered.
    std::string error;
    // files[4] moves to the front and files[8] is deleted, which leaves seven. The two that
    // dropped out earlier don't come back to fill the place, although they are still on disk.
    ASSERT_TRUE(recent.add(files[4], error)) << error;
    std::filesystem::remove(files[8]);
    EXPECT_EQ(recent.files(),
        (std::vector<std::filesystem::path> {
            files[4], files[9], files[7], files[6], files[5], files[3], files[2]}));
    // A damaged list is an empty one.
    workspace.writeFile(workspace.priv() / "RECENT.json", "not json");
    // A list that can't be parsed gives no files, and no error reaches the caller.
    EXPECT_TRUE(recent.files().empty());
}

TEST(SelectionNames, TypedNamesAreInTheWorkingDirectoryAndShownFromIt)
{
    TempWorkspace workspace;
    const auto& aliases = workspace.aliases();
    const std::filesystem::path work = aliases.work;
    // ".vsel" is added only to a name without an extension. A relative name starts at the working
    // directory, an absolute one stays where it points. A file below the working directory is
    // shown from there, any other with its full path.
    struct Case {
        std::string typed;
        std::filesystem::path file;
        std::string shown;
    } cases[] = {
        {"albums", work / "albums.vsel", "albums.vsel"},
        {"albums.json", work / "albums.json", "albums.json"},
        {"sub/albums", work / "sub/albums.vsel", "sub/albums.vsel"},
        {"/elsewhere/a", "/elsewhere/a.vsel", "/elsewhere/a.vsel"},
        {"../up", work / "../up.vsel", (work.parent_path() / "up.vsel").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto file = query::selectionPath(aliases, c.typed);
        // Paths are compared part by part without resolving "..", so the path for "../up" must
        // still contain it. Only the shown form has it resolved.
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(query::shownPath(aliases, file), c.shown);
    }
}

} // namespace

TEST(StoredSelections, ListedEveryVersionLatestFirstAndChosenByLabelNameOrVersion)
{
    TempWorkspace ws;
    // Versions count per name and not per owner: the "bands" stored by bob becomes version 2 after
    // the one by alice, while "Albums" starts at 1.
    for (const auto& [name, owner] :
        {std::pair {"bands", "alice"}, {"Albums", "carol"}, {"bands", "bob"}}) {
        ASSERT_TRUE(query::storeSelection(ws.session(), name, "{}", owner).ok());
    }
    const auto offered = query::everyStoredVersion(ws.session());
    ASSERT_TRUE(offered.ok());
    std::vector<std::string> shown;
    for (const auto& stored : *offered)
        shown.push_back(stored.name + " " + std::to_string(stored.version) + " " + stored.owner);
    // The names come first in the order, then the versions from the latest down. By time alone,
    // "bands 2" would stand before "Albums 1", which was stored earlier.
    EXPECT_EQ(shown, (std::vector<std::string> {"Albums 1 carol", "bands 2 bob", "bands 1 alice"}));
    // The first answer is the label offered for entry 2 of the list, "bands 1". A name alone means
    // its latest version. Names must match in case, so "albums" finds nothing, and a version that
    // doesn't exist is not replaced by the latest.
    struct Case {
        std::string answer;
        const char* chosen; // name and version; null: none
    } cases[] = {
        {query::offeredLabel((*offered)[2]), "bands 1"},
        {"bands, version 1", "bands 1"},
        {"bands", "bands 2"},
        {"Albums", "Albums 1"},
        {"albums", nullptr},
        {"bands, version 3", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const query::StoredSelection* chosen = query::chosenVersion(*offered, c.answer);
        // Cases that expect nothing end here, as the lines below read through the pointer.
        if (!c.chosen) {
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->name + " " + std::to_string(chosen->version), c.chosen);
    }
}
