// The velta command line: each case's exit status and the first line it writes to
// standard error, and where a path typed on the command line leads.
#include "tests/support/command_line.h"
#include "tests/support/process.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>

using namespace testing_support;
using velta::testing::runProcess;

namespace {

// Runs the built velta program as a child process and holds its exit status, the first lines of
// its two output streams and the files it leaves against tables of expected results. The fixture
// lays out a new workspace before each test, with one table, query texts, CSV files and scripts. A
// test then walks its cases, lets placed() turn marks such as {root} and {work} into the
// workspace's paths, and starts the program through runProcess. The expected messages go through
// placed() as well, since they quote those paths. GoogleTest builds a new fixture object per test,
// so what one test writes never reaches the next.
class CommandLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The single row matters later: a refused import must leave Name holding just Smyth.
        makeTable(ws.session(), "CUSTOMER.DB", {{"Name", "A20"}, {"City", "A20"}},
            {{host::data::Value("Smyth"), host::data::Value("Paris")}});
        // The check mark under Name puts that field in the answer, so a successful run prints the
        // header "Name" as its first line.
        ws.writeFile(
            ws.root() / "good.qbe", "Query\n\nCUSTOMER.DB | Name |\n | check |\n\nEndQuery\n");
        ws.writeFile(
            ws.root() / "refused.qbe", "Query\n\nCUSTOMER.DB | Nome |\n | check |\n\nEndQuery\n");
        // The import makes the table name CUSTOMER.DB from this file name, which collides with the
        // table made above and brings out the refusal that mentions --replace.
        ws.writeFile(ws.root() / "Customer.csv", "Name\nLee\n");
        ws.writeFile(ws.root() / "Bad.csv", "Id:I,Name\n1,a\nx,b\n");
        // Serves two refusals: as an answer path that holds no table, and as a working directory
        // that is a file.
        ws.writeFile(ws.root() / "notes.txt", "not a table");
        ws.writeFile(ws.root() / "open.vsc", "open VELTA\n");
        // Has to exist beforehand, because qbe refuses an answer whose directory is missing. It
        // also stands in as a module directory that holds no VELTA module.
        std::filesystem::create_directories(ws.root() / "answers");
    }

    TempWorkspace ws;
};

TEST_F(CommandLine, ExitsWithTheStatusOfEachCaseAndSaysWhyFirst)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        // The cases follow one scheme: 2 for a command line that can't be understood, 1 for a
        // command that was understood but failed, 0 for success.
        int status;
        // Empty in the successful cases, which then demand that nothing stands on the first line
        // of standard error.
        std::string err; // the first line of standard error
        // Left empty, the check is skipped. Unlike err, this text is compared as it stands, so a
        // mark such as {root} would not be replaced in it.
        std::string out = {}; // the first line of standard output, when it matters
    } cases[] = {
        {"unknown option", {"--bogus"}, 2,
            "velta: The following argument was not expected: --bogus"},
        {"unknown command", {"frob"}, 2, "velta: The following argument was not expected: frob"},
        {"unknown option of a command", {"import", "--bogus", "{root}/Customer.csv"}, 2,
            "velta import: The following argument was not expected: --bogus"},
        {"missing argument", {"import"}, 2, "velta import: FILE is required"},
        {"missing option value", {"qbe", "{root}/good.qbe", "--answer"}, 2,
            "velta qbe: --answer: 1 required PATH missing"},
        {"options that exclude each other", {"passwd", "--user", "--system"}, 2,
            "velta passwd: --user excludes --system"},
        {"headless without a script", {"--headless"}, 2,
            "velta: --headless needs --script FILE (or - for standard input)"},
        {"version", {"--version"}, 0, "", "velta " VELTA_VERSION},
        {"version, short", {"-V"}, 0, "", "velta " VELTA_VERSION},
        {"help of a command", {"qbe", "--help"}, 0, "",
            "Run a QBE query text and write the answer as CSV or XLSX, or print its report to PDF"},
        {"query file missing", {"qbe", "{root}/none.qbe", "--work", "{work}", "--priv", "{priv}"},
            1, "velta qbe: cannot read {root}/none.qbe"},
        {"script file missing", {"--headless", "--script", "{root}/none.vsc", "--work", "{work}"},
            1, "velta: cannot read the script {root}/none.vsc"},
        {"refused query", {"qbe", "{root}/refused.qbe", "--work", "{work}", "--priv", "{priv}"}, 1,
            "velta qbe: line 3, column 15: Field not found in table. CUSTOMER.DB has no field "
            "\"Nome\"."},
        {"answer over a file that is no table",
            {"qbe", "{root}/good.qbe", "--work", "{work}", "--priv", "{priv}", "--answer",
                "{root}/notes.txt"},
            1,
            "velta qbe: Cannot write answer table. {root}/notes.txt is a file that is no table; "
            "it is left as it is."},
        {"answer in a directory that is missing",
            {"qbe", "{root}/good.qbe", "--work", "{work}", "--priv", "{priv}", "--answer",
                "{root}/nowhere/ANSWER.DB"},
            1, "velta qbe: the answer's directory {root}/nowhere does not exist"},
        {"absolute answer path",
            {"qbe", "{root}/good.qbe", "--work", "{work}", "--priv", "{priv}", "--answer",
                "{root}/answers/ABSOLUTE.DB"},
            0, "", "Name"},
        {"relative answer path",
            {"qbe", "good.qbe", "--work", "work", "--priv", "priv", "--answer", "answers/RELATIVE"},
            0, "", "Name"},
        {"bad CSV file", {"import", "{root}/Bad.csv", "--work", "{work}"}, 1,
            "velta import: {root}/Bad.csv:3: column 1 (Id): \"x\" is not a valid I"},
        {"table already there", {"import", "{root}/Customer.csv", "--work", "{work}"}, 1,
            "velta import: a file is already there: {work}/CUSTOMER.DB (--replace replaces it)"},
        {"working directory missing", {"import", "{root}/Customer.csv", "--work", "{root}/none"}, 1,
            "velta import: the working directory {root}/none does not exist"},
        {"working directory is a file", {"qbe", "{root}/good.qbe", "--work", "{root}/notes.txt"}, 1,
            "velta qbe: the working directory {root}/notes.txt is not a directory"},
        {"working directory missing, compose", {"compose", "--work", "{root}/none"}, 1,
            "velta compose: the working directory {root}/none does not exist"},
        {"working directory missing, host",
            {"--headless", "--script", "-", "--work", "{root}/none"}, 1,
            "velta: the working directory {root}/none does not exist"},
        {"module missing",
            {"--headless", "--script", "{root}/open.vsc", "--work", "{work}", "--app",
                "{root}/answers"},
            1,
            "error line 1: cannot open VELTA: no module VELTA in {root}/answers (--app DIR names "
            "the module directory)"},
        {"module directory missing", {"passwd", "--app", "{root}/none"}, 1,
            "velta passwd: the module directory {root}/none does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (const auto& arg : c.args)
            args.push_back(placed(arg, ws));
        // The last argument is the directory the program runs in. The relative case depends on it:
        // good.qbe, work, priv and answers/RELATIVE are all found from the workspace's root.
        const auto result = runProcess(VELTA_BINARY, args, ws.root(), ws.root());
        EXPECT_EQ(result.exitCode, c.status) << result.err;
        EXPECT_EQ(firstLine(result.err), placed(c.err, ws));
        if (!c.out.empty()) {
            EXPECT_EQ(firstLine(result.out), c.out);
        }
    }
    // The answers went where the paths said, and nothing was written past a refusal.
    EXPECT_TRUE(std::filesystem::exists(ws.root() / "answers" / "ABSOLUTE.DB"));
    // The command line said answers/RELATIVE without an extension, so this also shows that .DB is
    // added to the name.
    EXPECT_TRUE(std::filesystem::exists(ws.root() / "answers" / "RELATIVE.DB"));
    EXPECT_EQ(TempWorkspace::readFile(ws.root() / "notes.txt"), "not a table");
    // Customer.csv holds Lee, so finding Smyth alone proves that the import without --replace did
    // not touch the existing table.
    EXPECT_EQ(column(ws.session(), "CUSTOMER.DB", "Name"), Names {"Smyth"});
    EXPECT_FALSE(std::filesystem::exists(ws.work() / "BAD.DB"));
}

// Checks only the end of the help text, so a page name that turns up among the options does not
// count.
TEST_F(CommandLine, HelpNamesTheManualPagesThatGoFurther)
{
    const struct {
        std::vector<std::string> args;
        // The blank that ends "man velta " is deliberate: without it, "man velta-query" would
        // match as well.
        std::vector<std::string> pages; // each named in the help's closing lines
    } cases[] = {
        {{"--help"}, {"man velta ", "velta-query", "velta-admin", "velta-script"}},
        {{"qbe", "--help"}, {"man velta-query", "calc totals", "example elements"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() == 1 ? c.args.front() : c.args.front() + " --help");
        const auto result = runProcess(VELTA_BINARY, c.args, ws.root(), ws.root());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // The lines after the options, from the last blank line before the exit status.
        const std::size_t status = result.out.find("Exit status:");
        // An assertion rather than an expectation, because the next line searches backwards from
        // this position and would cut out the wrong part if the heading were absent.
        ASSERT_NE(status, std::string::npos) << result.out;
        // Takes the text from the last blank line at or before "Exit status:" through to the end
        // of the output, so the exit status lines are included in what is searched.
        const std::string closing = result.out.substr(result.out.rfind("\n\n", status));
        for (const std::string& page : c.pages)
            EXPECT_NE(closing.find(page), std::string::npos) << page << " in\n" << closing;
    }
}

TEST_F(CommandLine, AScriptThatShowsWhatIsNoTableFails)
{
    // The bytes of a real table, so that half of them still begin like a database file. That half
    // fails as malformed, while plain text is already turned down as no database at all.
    const std::string table = TempWorkspace::readFile(ws.work() / "CUSTOMER.DB");
    ws.writeFile(ws.work() / "HALF.DB", table.substr(0, table.size() / 2));
    ws.writeFile(ws.work() / "TEXT.DB", "Name\nSmyth\n");
    std::filesystem::create_directory(ws.work() / "FOLDER.DB");
    const struct {
        const char* path;
        std::string err;
    } cases[] = {
        {"NONE.DB", "error line 1: cannot show NONE.DB: no such table: {work}/NONE.DB"},
        {"HALF.DB",
            "error line 1: cannot show HALF.DB: not a table: database disk image is malformed"},
        {"TEXT.DB", "error line 1: cannot show TEXT.DB: not a table: file is not a database"},
        {"FOLDER.DB", "error line 1: cannot show FOLDER.DB: not a table: not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ws.writeFile(ws.root() / "show.vsc", "show " + std::string(c.path) + "\n");
        const auto result = runProcess(VELTA_BINARY,
            {"--headless", "--script", placed("{root}/show.vsc", ws), "--work", ws.work().string(),
                "--priv", ws.priv().string()},
            ws.root(), ws.root());
        EXPECT_EQ(result.exitCode, 1);
        // A failed show must not leave a heading or some rows on standard output, where a caller
        // could take them for a result.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(firstLine(result.err), placed(c.err, ws));
    }
}

// Covers the different writers of standard output: answers in two formats, a report, a transcript
// and the version text. The import works in {priv}, where no CUSTOMER.DB is in the way, so it gets
// as far as its report.
TEST_F(CommandLine, OutputThatCannotBeWrittenFailsTheCommandWithTheReason)
{
    ws.writeFile(ws.root() / "show.vsc", "show CUSTOMER.DB\n");
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err; // the first line of standard error
    } cases[] = {
        {"a CSV answer", {"qbe", "{root}/good.qbe", "--work", "{work}", "--priv", "{priv}"},
            "velta qbe: cannot write the answer to standard output: No space left on device"},
        {"an XLSX answer",
            {"qbe", "{root}/good.qbe", "--work", "{work}", "--priv", "{priv}", "--format", "xlsx"},
            "velta qbe: cannot write the answer to standard output: No space left on device"},
        {"the import's report", {"import", "{root}/Customer.csv", "--work", "{priv}"},
            "velta import: cannot write to standard output: No space left on device"},
        {"a script's transcript",
            {"--headless", "--script", "{root}/show.vsc", "--work", "{work}", "--priv", "{priv}"},
            "velta: cannot write to standard output"},
        {"the version", {"--version"}, "velta: cannot write to standard output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args;
        for (const auto& arg : c.args)
            args.push_back(placed(arg, ws));
        // The extra argument sends standard output to /dev/full, a Linux device on which writes
        // fail with "No space left on device". The program has to notice the failed write and turn
        // it into status 1.
        const auto result = runProcess(VELTA_BINARY, args, ws.root(), ws.root(), "/dev/full");
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_EQ(firstLine(result.err), placed(c.err, ws));
    }
}

} // namespace
