// The velta command line at its edges, each case run against the built program: options
// on either side of the command, outputs that are no regular file, leftovers of killed
// runs, secrets in messages, the administrator's password, hostile files, private files.
#include "tests/support/command_line.h"
#include "tests/support/process.h"
#include "tests/support/tables.h"
#include "tests/support/temp_workspace.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testing_support;
using velta::testing::runProcess;

namespace {

// Drives the built velta program through unusual conditions and checks its status, its messages
// and the state of the file system afterwards. The fixture prepares two tables and points the
// settings variables into the workspace, and its velta() helper replaces the path marks and runs
// the program from a directory that holds no tables. Tests that need standard input go through a
// shell instead. The test process reads tables through its own session, which it has to forget
// once a child process has rewritten a table that this session already knew.
std::vector<std::string> placed(const std::vector<std::string>& args, const TempWorkspace& ws)
{
    std::vector<std::string> out;
    // The element is a single string, so the call picks the overload for one text and does not
    // recurse.
    for (const auto& arg : args)
        out.push_back(placed(arg, ws));
    return out;
}

// Uses lstat, so a symbolic link reports itself and not the file it leads to. The result holds
// both type and permission bits; a path that can't be examined gives 0, which passes none of the
// S_IS tests.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

/// Sets an environment variable for the programs the test runs, and puts it back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        // The old value is copied before setenv runs, because the pointer from getenv may no
        // longer be valid once the variable changes.
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was set to an empty text is put back as empty, and one that did not
        // exist is removed. Programs can tell the two apart.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after another object had set it
    // anew.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The fixture passes string
    // literals.
    const char* m_name;
    // Holds nothing when the variable was not set before.
    std::optional<std::string> m_old;
};

class Edges : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeTable(ws.session(), "CUSTOMER.DB", {{"Name", "A20"}, {"City", "A20"}},
            {{host::data::Value("Smyth"), host::data::Value("Paris")}});
        // Shares the text field Name with CUSTOMER.DB, which allows a valid join, while the number
        // field Amount gives the join that must be refused.
        makeTable(ws.session(), "ORDERS.DB", {{"Name", "A20"}, {"Amount", "I"}},
            {{host::data::Value("Smyth"), host::data::Value(int64_t {5})}});
        ws.writeFile(
            ws.root() / "good.qbe", "Query\n\nCUSTOMER.DB | Name |\n | check |\n\nEndQuery\n");
        ws.writeFile(ws.root() / "Customer.csv", "Name\nLee\n");
        // A script with no commands lets a headless run start, open its working directory and end
        // without output.
        ws.writeFile(ws.root() / "empty.vsc", "");
        // The default directory for runs. With no tables in it, a command that overlooked --work
        // would fail or leave files here.
        std::filesystem::create_directories(ws.root() / "elsewhere");
        // The programs' own settings, so that no file of the machine's counts.
        config.emplace("XDG_CONFIG_HOME", (ws.root() / "config").string());
        // The file itself does not exist yet; a test that needs system settings has it written by
        // velta passwd.
        system.emplace("VELTA_SYSTEM_SETTINGS", (ws.root() / "etc" / "velta.settings").string());
    }

    /// Runs velta in `directory` (default: a directory that is none of the workspace's).
    velta::testing::ProcessResult velta(
        const std::vector<std::string>& args, const std::filesystem::path& directory = {})
    {
        return runProcess(VELTA_BINARY, placed(args, ws), ws.root(),
            directory.empty() ? ws.root() / "elsewhere" : directory);
    }

    // Declared before the two variables, and so destroyed after them: the environment is restored
    // while the workspace still exists.
    TempWorkspace ws;
    // Optional because their values need the workspace's path, so SetUp fills them in.
    std::optional<ScopedEnv> config, system;
};

TEST_F(Edges, TheHostOptionsAreTakenOnEitherSideOfTheCommandOrRefused)
{
    // The list, describe and link cases below need both tables in the catalogue, so the test stops
    // here if that fails.
    ASSERT_EQ(velta({"catalogue", "add", "CUSTOMER", "ORDERS", "--work", "{work}"}).exitCode, 0);
    // Each command run from a directory without tables, the options before the command and
    // after it: the same status and output, from the directory the options name.
    const struct {
        const char* what;
        // Both lists keep their order relative to each other in the two rounds; "after" comes last
        // in either one.
        std::vector<std::string> before, after; // the command's words, and its own options
        // The host options, the part that changes place between the rounds.
        std::vector<std::string> options;
        int status;
        std::string out; // first line
    } cases[] = {
        {"catalogue list", {"catalogue", "list"}, {}, {"--work", "{work}"}, 0,
            "CUSTOMER.DB\tCUSTOMER"},
        {"catalogue describe", {"catalogue", "describe", "ORDERS", "Orders"}, {},
            {"--work", "{work}"}, 0, ""},
        {"link", {"link", "CUSTOMER", "ORDERS"}, {"--on", "Name=Name"}, {"--work", "{work}"}, 0,
            "CUSTOMER.DB+ORDERS.DB: Name=Name"},
        {"qbe", {"qbe", "{root}/good.qbe"}, {},
            {"--work", "{work}", "--priv", "{priv}", "--app", "{root}/elsewhere"}, 0, "Name"},
        {"import", {"import", "{root}/Customer.csv", "--name", "LEE"}, {"--dry-run"},
            {"--work", "{work}"}, 0,
            "LEE.DB (dry run, nothing written): 1 row from {root}/Customer.csv; Name A3"},
        {"headless", {"--headless", "--script", "{root}/empty.vsc"}, {}, {"--work", "{work}"}, 0,
            ""},
    };
    for (const auto& c : cases) {
        // For link the two rounds give "--work W link CUSTOMER ORDERS --on Name=Name" and "link
        // CUSTOMER ORDERS --work W --on Name=Name". Each case thus runs twice on the same tables,
        // so it must succeed when repeated; the import is a dry run for that reason, as a written
        // LEE.DB would block the second round.
        for (const bool optionsFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (optionsFirst ? ", options first" : ", last"));
            std::vector<std::string> args;
            if (optionsFirst)
                args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), c.before.begin(), c.before.end());
            if (!optionsFirst)
                args.insert(args.end(), c.options.begin(), c.options.end());
            args.insert(args.end(), c.after.begin(), c.after.end());
            const auto result = velta(args);
            EXPECT_EQ(result.exitCode, c.status) << result.err;
            EXPECT_EQ(firstLine(result.out), placed(c.out, ws));
        }
    }
    // A VLTTBLS.DB here would mean that some command had worked in its current directory instead
    // of the one named by --work.
    EXPECT_FALSE(std::filesystem::exists(ws.root() / "elsewhere" / "VLTTBLS.DB"));
    // Shows that the qbe runs took --priv into account and wrote to that directory.
    EXPECT_TRUE(std::filesystem::exists(ws.priv() / "__VELTA.DB"));

    // An option a command has no use for, or one given on both sides, is bad usage; none
    // falls back to the current directory.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {"--priv to catalogue list", {"--priv", "{priv}", "catalogue", "list"},
            "velta catalogue: The following arguments were not expected: {priv} --priv"},
        {"--work to sample", {"--work", "{work}", "sample", "{root}/sample"},
            "velta sample: The following arguments were not expected: {work} --work"},
        {"--app to compose", {"--app", "{root}", "compose", "--work", "{work}"},
            "velta compose: The following arguments were not expected: {root} --app"},
        {"--work twice", {"--work", "{work}", "catalogue", "list", "--work", "{work}"},
            "velta catalogue: --work: At Most 1 required but received 2"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        const auto result = velta(c.args);
        // Bad usage gives 2, apart from the 1 of a command that was accepted and then failed.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(firstLine(result.err), placed(c.err, ws));
    }
    EXPECT_FALSE(std::filesystem::exists(ws.root() / "sample"));
}

TEST_F(Edges, OutputsWriteThroughLinksAndIntoWhatIsNoRegularFileWithoutReplacingIt)
{
    const auto answers = ws.root() / "answers";
    std::filesystem::create_directories(answers);
    // Replacing /dev/null takes write access to /dev, so without root the device case would pass
    // whatever the program tried.
    const bool root = ::geteuid() == 0;
    for (const char* format : {"csv", "xlsx", "pdf"}) {
        SCOPED_TRACE(format);
        // A link to a file, a link to a link, a FIFO with a reader, and (as root only, who
        // may replace it) the device /dev/null.
        const auto target = answers / (std::string("target.") + format);
        const auto link = answers / (std::string("link.") + format);
        const auto chain = answers / (std::string("chain.") + format);
        const auto fifo = answers / (std::string("fifo.") + format);
        ws.writeFile(target, "old");
        // The link holds just a file name, which is resolved from the link's own directory. The
        // chain made next leads to this link, and through it to the target.
        std::filesystem::create_symlink(target.filename(), link);
        std::filesystem::create_symlink(link.filename(), chain);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Written by the reader thread, so it may be looked at only after the join.
        std::string read;
        // Opening a FIFO for writing waits for a reader, so the thread has to be running before
        // velta starts. It finishes when velta closes its end, which is also why the FIFO is
        // written just once per format.
        std::thread reader([&fifo, &read] { read = TempWorkspace::readFile(fifo); });
        std::vector<std::filesystem::path> outputs {link, chain, fifo};
        if (root)
            outputs.emplace_back("/dev/null");
        for (const auto& output : outputs) {
            SCOPED_TRACE(output.string());
            // Taken before the run, so the comparison afterwards shows a device that was swapped
            // for a regular file. For the links and the FIFO it is false both times.
            const bool device = S_ISCHR(modeOf(output));
            const auto result = velta({"qbe", "{root}/good.qbe", "--work", "{work}", "--priv",
                "{priv}", "--format", format, "-o", output.string()});
            EXPECT_EQ(result.exitCode, 0) << result.err;
            EXPECT_EQ(S_ISCHR(modeOf(output)), device) << "the device was replaced";
        }
        reader.join();
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
        EXPECT_TRUE(S_ISLNK(modeOf(chain)));
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
        EXPECT_TRUE(S_ISREG(modeOf(target)));
        // The FIFO's reader got a whole answer: a workbook or a PDF file of another run
        // differs in the time it holds, a CSV answer not at all.
        const std::string written = TempWorkspace::readFile(target);
        EXPECT_NE(written, "old");
        EXPECT_GT(read.size(), 4u);
        // The first bytes carry the format's signature, such as %PDF or the PK of the ZIP file
        // that a workbook is, and the last bytes show that the output was not cut short.
        EXPECT_EQ(read.substr(0, 4), written.substr(0, 4));
        EXPECT_EQ(read.substr(read.size() - 4), written.substr(written.size() - 4));
        if (std::string(format) == "csv") {
            EXPECT_EQ(read, written);
        }
    }
    // Nothing else was left in the directory: no part file, no file where a link was.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(answers))
        ++files;
    // Four entries (target, link, chain and FIFO) for each of three formats make 12. /dev/null
    // lies elsewhere and does not count.
    EXPECT_EQ(files, 12u);

    // An answer table named by a link replaces the table it leads to.
    std::filesystem::create_symlink("REAL.DB", answers / "ANSWER.DB");
    // In the first run the link leads to nothing yet, so REAL.DB is created through it; the second
    // run replaces a table that is there. The link must survive both.
    for (int run = 0; run < 2; ++run) {
        const auto answered = velta({"qbe", "{root}/good.qbe", "--work", "{work}", "--priv",
            "{priv}", "--answer", (answers / "ANSWER.DB").string()});
        EXPECT_EQ(answered.exitCode, 0) << answered.err;
    }
    EXPECT_TRUE(S_ISLNK(modeOf(answers / "ANSWER.DB")));
    EXPECT_TRUE(S_ISREG(modeOf(answers / "REAL.DB")));
    std::filesystem::remove(answers / "ANSWER.DB");
    std::filesystem::remove(answers / "REAL.DB");

    // import --replace writes a link's target; what is no table file is refused, with the
    // table's name and why, before anything is made.
    std::filesystem::create_symlink("CUSTOMER.DB", ws.work() / "LINKED.DB");
    auto result = velta(
        {"import", "{root}/Customer.csv", "--name", "LINKED", "--replace", "--work", "{work}"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(S_ISLNK(modeOf(ws.work() / "LINKED.DB")));
    // This session was opened before the child process rewrote the table, so it is dropped and the
    // next line reads through a new one.
    ws.forgetSession();
    // LINKED.DB leads to CUSTOMER.DB, so the imported row has to show up under the target's name,
    // with Smyth gone.
    EXPECT_EQ(column(ws.session(), "CUSTOMER.DB", "Name"), Names {"Lee"});
    std::filesystem::create_directory(ws.work() / "FOLDER.DB");
    // Nothing reads this FIFO. An import that opened it for writing would wait there, so the
    // refusal has to come from looking at the file's type first.
    ASSERT_EQ(::mkfifo((ws.work() / "PIPE.DB").c_str(), 0600), 0);
    // Without --replace too, the directory is named, not a file said to be there.
    const struct {
        const char* name;
        bool replace;
        std::string err;
    } refused[] = {
        {"FOLDER", true,
            "velta import: {work}/FOLDER.DB is a directory: --replace replaces only a "
            "table's file"},
        {"FOLDER", false,
            "velta import: {work}/FOLDER.DB is a directory: --replace replaces only a "
            "table's file"},
        {"PIPE", true,
            "velta import: {work}/PIPE.DB is no regular file: --replace replaces only a "
            "table's file"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.name) + (c.replace ? " --replace" : ""));
        std::vector<std::string> args {
            "import", "{root}/Customer.csv", "--name", c.name, "--work", "{work}"};
        if (c.replace)
            args.emplace_back("--replace");
        result = velta(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(firstLine(result.err), placed(c.err, ws));
    }
    // The refusal must also leave both in place, neither removed nor turned into a table.
    EXPECT_TRUE(S_ISDIR(modeOf(ws.work() / "FOLDER.DB")));
    EXPECT_TRUE(S_ISFIFO(modeOf(ws.work() / "PIPE.DB")));
}

TEST_F(Edges, LeftoversOfKilledRunsAreRemovedAndNoTableTakesTheirNames)
{
    // What a killed `velta qbe -o` leaves (its process gone) goes with the next output to
    // the directory; a live process's part stays, and so does a file that only looks alike.
    const auto answers = ws.root() / "answers";
    std::filesystem::create_directories(answers);
    // Yields the number of a process that has certainly ended, by starting a child that exits at
    // once.
    const pid_t gone = [] {
        const pid_t child = fork();
        // _exit leaves without running exit handlers or flushing buffers copied from the test
        // process, which could otherwise print its output twice.
        if (child == 0)
            _exit(0);
        // Until it is waited for, an ended child still holds its process number and could pass for
        // a running one.
        waitpid(child, nullptr, 0);
        return child;
    }();
    const std::string dead = ".answer.csv.part-" + std::to_string(gone) + "-0";
    // Carries the number of the test process itself, which is alive during the run, so this part
    // counts as belonging to an output in progress.
    const std::string live = ".answer.csv.part-" + std::to_string(getpid()) + "-0";
    // The third name has neither the leading dot nor a process number, so the clean-up must not
    // take it for a part file.
    for (const auto& name : {dead, live, std::string("answer.csv.part-notes")})
        ws.writeFile(answers / name, "partial");
    auto result = velta({"qbe", "{root}/good.qbe", "--work", "{work}", "--priv", "{priv}", "-o",
        (answers / "answer.csv").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(std::filesystem::exists(answers / dead));
    EXPECT_TRUE(std::filesystem::exists(answers / live));
    EXPECT_TRUE(std::filesystem::exists(answers / "answer.csv.part-notes"));

    // A table can't take a name the temporaries take, which their clean-up would remove.
    for (const char* name : {".A.tmp-99999-1", ".ANSWER.DB.tmp-1-2"}) {
        SCOPED_TRACE(name);
        // The names follow the pattern of a temporary file: a leading dot, then ".tmp-" and two
        // numbers. Were such a table accepted, a later clean-up could delete it.
        result = velta({"import", "{root}/Customer.csv", "--name", name, "--work", "{work}"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("the name is one that Velta gives its temporary files"),
            std::string::npos)
            << result.err;
        EXPECT_FALSE(std::filesystem::exists(ws.work() / name));
    }
}

TEST_F(Edges, APasswordInAServerLocationIsMaskedInEveryMessage)
{
    // A server that refuses (no socket there): every message names the location masked.
    const std::string nowhere = ws.root().string() + "/no-socket";
    const struct {
        const char* what;
        // A host that begins with a slash is a socket directory to PostgreSQL's client library, so
        // the connection fails locally without any network.
        std::string location, masked;
    } locations[] = {
        {"URI", "postgresql://me:s3cret@/office?host=" + nowhere + "&sslpassword=k3y",
            "postgresql://me:***@/office?host=" + nowhere + "&sslpassword=***"},
        {"URI with password=", "postgres://me@/office?password=s3cret&host=" + nowhere,
            "postgres://me@/office?password=***&host=" + nowhere},
        {"keywords", "host=" + nowhere + " password='s3 cret' sslpassword=k3y dbname=office",
            "host=" + nowhere + " password=*** sslpassword=*** dbname=office"},
    };
    for (const auto& l : locations) {
        // These commands reach the server location by different ways, and sample takes it as its
        // argument rather than through --work. A way that printed the raw text would show up in
        // its own trace.
        const std::vector<std::vector<std::string>> commands = {
            {"qbe", "{root}/good.qbe", "--work", l.location, "--priv", "{priv}"},
            {"catalogue", "list", "--work", l.location},
            {"compose", "--work", l.location, "--priv", "{priv}"},
            {"import", "{root}/Customer.csv", "--work", l.location},
            {"--headless", "--script", "{root}/empty.vsc", "--work", l.location},
            {"sample", l.location},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(l.what) + ": " + command.front());
            const auto result = velta(command);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find(l.masked), std::string::npos) << result.err;
            // The short "s3" matches both spellings, s3cret and the quoted 's3 cret' with a blank
            // inside.
            EXPECT_EQ(result.err.find("s3"), std::string::npos) << result.err;
            EXPECT_EQ(result.err.find("k3y"), std::string::npos) << result.err;
        }
    }
    // The same location from the settings' `work =` line.
    std::filesystem::create_directories(ws.root() / "config" / "velta");
    ws.writeFile(ws.root() / "config" / "velta" / "velta.settings",
        "work = " + locations[0].location + "\n");
    // No --work is given, so the location can come only from the settings file just written, and
    // its error must be masked in the same way.
    const auto result = velta({"catalogue", "list"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(locations[0].masked), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("s3cret"), std::string::npos) << result.err;
}

TEST_F(Edges, TheAdministratorsPasswordHoldsOverAUsersOwn)
{
    // Sets a password in one of the three places. velta passwd reads it from standard input, so
    // the shell is used to redirect a file there.
    const auto passwd = [this](const std::string& which, const char* password) {
        ws.writeFile(ws.root() / "password.txt", std::string(password) + "\n");
        std::vector<std::string> args {VELTA_BINARY, "passwd"};
        // --app takes the module directory as its value, whereas --user and --system stand alone.
        if (which == "--app")
            args.insert(args.end(), {"--app", ws.velta().string()});
        else
            args.push_back(which);
        // With exec the shell becomes velta, so the status that comes back is the program's own.
        // The single quotes keep paths with blanks together.
        std::string line = "exec";
        for (const auto& arg : args)
            line += " '" + arg + "'";
        return runProcess("/bin/sh",
            {"-c", line + " < '" + (ws.root() / "password.txt").string() + "'"}, ws.root());
    };
    // Which files set a password, and which entry lets `velta catalogue add` in.
    const struct {
        const char* what;
        // Applied in this order, and the last one matters: its message is checked for the note
        // that the written file does not hold.
        std::vector<std::pair<std::string, const char*>> set; // the passwd option, the password
        // Entered in small letters while the passwords are set in capitals, so the cases also show
        // that case makes no difference.
        const char* accepted;
        const char* refused;
    } cases[] = {
        {"the system's over the user's", {{"--system", "ADMIN"}, {"--user", "MINE"}}, "admin",
            "mine"},
        {"the module directory's over both",
            {{"--system", "ADMIN"}, {"--user", "MINE"}, {"--app", "MODULES"}}, "modules", "admin"},
        {"the user's where no administrator sets one", {{"--user", "MINE"}}, "mine", "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The user's, the system's and the module directory's settings. They are removed so that a
        // password from the case before does not decide this one.
        for (const auto& file : {ws.root() / "config" / "velta" / "velta.settings",
                 ws.root() / "etc" / "velta.settings", ws.velta() / "velta.settings"})
            std::filesystem::remove(file, ec);
        std::string said;
        for (const auto& [which, password] : c.set) {
            const auto set = passwd(which, password);
            ASSERT_EQ(set.exitCode, 0) << set.err;
            // Overwritten in each round, so it ends up with what the last passwd run wrote to
            // standard error.
            said = set.err;
        }
        // velta passwd says when the file it wrote does not hold.
        EXPECT_EQ(said.find("holds: a user's file counts only where no administrator's file "
                            "sets one")
                != std::string::npos,
            c.set.back().first == "--user" && c.set.size() > 1)
            << said;
        // The number is not an exit status here: 0 stands for an entry that is let in, 1 for one
        // that is kept out. Both runs end with status 1, so only the message tells them apart.
        for (const auto& [entry, status] : {std::pair {c.accepted, 0}, std::pair {c.refused, 1}}) {
            ws.writeFile(ws.root() / "entry.txt", std::string(entry) + "\n");
            const std::string line = std::string("exec '") + VELTA_BINARY
                + "' catalogue describe NONE x --work '" + ws.work().string() + "' --app '"
                + ws.velta().string() + "' --password-stdin < '"
                + (ws.root() / "entry.txt").string() + "'";
            const auto result = runProcess("/bin/sh", {"-c", line}, ws.root());
            SCOPED_TRACE(entry);
            // Let in, describe refuses the table that is not catalogued; kept out, it says so.
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err.find("that is not the catalogue password") != std::string::npos,
                status == 1)
                << result.err;
        }
    }
}

TEST_F(Edges, HostileFilesAreRefusedWithTheLineAndTheReason)
{
    // Far beyond the limit of 512, so a reader that recursed without counting would be likely to
    // exhaust its stack instead of reporting the line.
    const std::string deep(100000, '[');
    const std::string closed(100000, ']');
    std::string eightThousandKeys, wideHeader, wideRow, manyKeys = "{";
    for (int i = 0; i < 8000; ++i)
        eightThousandKeys += "{\"k" + std::to_string(i) + "\": 1}\n";
    // Builds a CSV header and row of 100000 columns and one JSON object with as many keys. The
    // object stays open here; its closing brace is added in the case. The CSV must be refused at
    // column 2000, one past the limit.
    for (int i = 0; i < 100000; ++i) {
        wideHeader += (i ? ",c" : "c") + std::to_string(i);
        wideRow += i ? ",1" : "1";
        manyKeys += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 1";
    }
    const struct {
        const char* file;
        std::string text, err;
    } cases[] = {
        {"deep.json", "[" + deep + closed + "]",
            "velta import: {root}/deep.json:1: arrays and objects nested more than 512 deep; a "
            "value may nest 512 deep"},
        {"deep.jsonl", "{\"a\": 1}\n{\"a\": " + deep + closed + "}\n",
            "velta import: {root}/deep.jsonl:2: arrays and objects nested more than 512 deep; a "
            "value may nest 512 deep"},
        {"keys.jsonl", eightThousandKeys,
            "velta import: {root}/keys.jsonl:2000: the records' keys make more than 1999 fields: "
            "a table has at most 1999"},
        {"object.json", manyKeys + "}",
            "velta import: {root}/object.json:1: an object with more than 1999 keys: a table has "
            "at most 1999 fields"},
        {"wide.csv", wideHeader + "\n" + wideRow + "\n",
            "velta import: {root}/wide.csv:1: column 2000: more than 1999 fields: a table has at "
            "most 1999"},
    };
    for (const auto& c : cases) {
        ws.writeFile(ws.root() / c.file, c.text);
        // The dry run goes first and must refuse with the same words, so that a user who tries a
        // file this way learns what the real import would say.
        for (const bool dryRun : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (dryRun ? ", dry run" : ""));
            std::vector<std::string> args {
                "import", "{root}/" + std::string(c.file), "--work", "{work}"};
            if (dryRun)
                args.push_back("--dry-run");
            const auto result = velta(args);
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(firstLine(result.err), placed(c.err, ws));
        }
    }
    // A set, because a directory is listed in no particular order. Comparing the whole content
    // also catches part files and half-made tables.
    std::set<std::string> tables;
    for (const auto& entry : std::filesystem::directory_iterator(ws.work()))
        tables.insert(entry.path().filename().string());
    EXPECT_EQ(tables, (std::set<std::string> {"CUSTOMER.DB", "ORDERS.DB"}));
}

TEST_F(Edges, TablesAndJoinsThatNoQueryCouldUseAreRefusedWhereTheyAreRecorded)
{
    const struct {
        const char* file;
        std::string err;
    } cases[] = {
        {"A|B.DB",
            "velta catalogue add: A|B.DB: a table name can't hold \"|\", which the query "
            "text can't carry; rename its file; nothing was added"},
        {" LEAD.DB",
            "velta catalogue add:  LEAD.DB: a table name can't start or end with a "
            "blank, which the query text can't carry; rename its file; nothing was added"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Copying a sound table leaves its name as the only possible reason for the refusal.
        std::filesystem::copy_file(ws.work() / "CUSTOMER.DB", ws.work() / c.file);
        const auto result = velta({"catalogue", "add", c.file, "--work", "{work}"});
        EXPECT_EQ(result.exitCode, 1);
        // These texts hold no path marks, so they are compared directly. The second has two blanks
        // after "add:", one of them being the start of the table's name.
        EXPECT_EQ(firstLine(result.err), c.err);
    }
    // Both names were refused, so the catalogue must still list nothing.
    EXPECT_EQ(firstLine(velta({"catalogue", "list", "--work", "{work}"}).out), "");

    // A join of a text to a number is refused with the two fields and their types, and
    // nothing is recorded.
    ASSERT_EQ(velta({"catalogue", "add", "CUSTOMER", "ORDERS", "--work", "{work}"}).exitCode, 0);
    // Name is text (A20) and Amount a number (I), so no row could ever match. The refusal comes
    // when the link is made, not when a query first uses it.
    const auto result
        = velta({"link", "CUSTOMER", "ORDERS", "--on", "Name=Amount", "--work", "{work}"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(firstLine(result.err),
        "velta link: Invalid Join Fields: Unable to join Name of CUSTOMER.DB (A20) to Amount of "
        "ORDERS.DB (I): a text field never matches a number field.");
    ws.forgetSession();
    // The joins table can be read but has no rows, so the refused link left no half-recorded join.
    EXPECT_EQ(column(ws.session(), "VLTJOINS.DB", "FldLink1"), Names {});
}

TEST_F(Edges, ThePrivateDirectoryAndTheAnswersAreTheUsersAloneAndExportsKeepTheUmask)
{
    // A child process inherits the umask, so fixing it at 022 makes the expected modes independent
    // of the machine. The old value is kept to be put back.
    const mode_t umasked = ::umask(022);
    // Neither "new" nor "priv" exists, so velta has to create the directory and its mode is the
    // program's choice.
    const auto priv = ws.root() / "new" / "priv";
    const auto result = velta({"qbe", "{root}/good.qbe", "--work", "{work}", "--priv",
        priv.string(), "-o", "{root}/answer.csv"});
    ::umask(umasked);
    // The umask is already restored at this point, so leaving the test here does not carry 022
    // into later tests.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const struct {
        std::filesystem::path path;
        // Under 022 an ordinary new directory would get 0755 and an ordinary file 0644. The
        // private directory and its answer table must be stricter, 0700 and 0600, while the
        // exported CSV keeps the usual 0666 less 022, which is 0644.
        mode_t mode;
    } cases[] = {
        {priv, 0700},
        {priv / "__VELTA.DB", 0600},
        {ws.root() / "answer.csv", 0644},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The mask drops the file type bits and keeps the permissions together with the set-id and
        // sticky bits, so an unexpected special bit would fail too.
        EXPECT_EQ(modeOf(c.path) & 07777, c.mode);
    }
}

} // namespace
