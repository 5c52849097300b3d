// `velta qbe` run as a process: the answer printed as CSV, the error with its place
// and a failing exit status, the query read from standard input.
#include "tests/host/qbe/query_fixture.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>

namespace velta::testing {
namespace {

// Starts the velta binary through the shell and collects what a user would see: exit status,
// standard output and standard error. The fixture points the process at the workspace's own work
// and private directories, so a test can also look at the answer table left behind. Standard
// output comes through a pipe and errors through a file, which keeps the two apart.
struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

class VeltaQbeTest : public QbeTest {
protected:
    /// Runs velta qbe with `arguments` (and `input` on standard input).
    Output run(const std::string& arguments, const std::string& input = "")
    {
        const auto in = workspace().root() / "stdin.txt";
        const auto err = workspace().root() / "stderr.txt";
        workspace().writeFile(in, input);
        // The shell splits this line and no path is quoted, so the workspace paths must hold no
        // spaces.
        const std::string command = std::string(VELTA_BINARY) + " qbe " + arguments + " --work "
            + workspace().work().string() + " --priv " + workspace().priv().string() + " <"
            + in.string() + " 2>" + err.string();
        Output output;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return output;
        char buffer[4096];
        std::size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.out.append(buffer, read);
        // pclose waits for the process to end, so the error file is complete when it is read
        // below.
        const int status = pclose(pipe);
        // A process ended by a signal has no exit status and reports -1, which no test takes for
        // success.
        output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        output.err = TempWorkspace::readFile(err);
        return output;
    }
};

TEST_F(VeltaQbeTest, PrintsTheAnswerAsCsv)
{
    const auto file = workspace().root() / "query.qbe";
    workspace().writeFile(file,
        "QUERY\r\n\r\n:WORK:CUSTOMER.DB | Name | City | Active |\r\n"
        " | check | check Paris or São.. | check | \r\n\r\nENDQUERY");
    const Output output = run(file.string());
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(output.out,
        "Name,City,Active\r\n"
        "Luís Gonçalves,São Paulo,True\r\n"
        "Smyth,Paris,False\r\n"
        "ÉMILE Zola,Paris,True\r\n");
    EXPECT_EQ(readTable(workspace().priv() / "__VELTA.DB").rows.size(), 3u);

    // The dash reads the query from standard input. The quoted SQL is matched as plain text and
    // finds one customer; CSV then doubles the quote inside the name.
    const Output quoted = run("- --answer :PRIV:OTHER.DB",
        queryText({"CUSTOMER.DB | CustNo | Name |", " | check | check \"\\\") or 1=1 --\" |"}));
    EXPECT_EQ(quoted.status, 0) << quoted.err;
    EXPECT_EQ(quoted.out, "CustNo,Name\r\n8,\"\"\") or 1=1 --\"\r\n");
    EXPECT_TRUE(std::filesystem::exists(workspace().priv() / "OTHER.DB"));
}

// An output that is no regular file (a pipe, a device such as /dev/null) is written to
// as it is: the rename that makes a file appear whole would put a file in its place.
TEST_F(VeltaQbeTest, WritesIntoAPipeItIsGivenAsItsOutput)
{
    const auto fifo = workspace().root() / "answer.pipe";
    const auto got = workspace().root() / "got.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    FILE* reader = popen(("cat " + fifo.string() + " >" + got.string()).c_str(), "w");
    ASSERT_TRUE(reader);
    const Output output = run("- --output " + fifo.string(),
        queryText({"CUSTOMER.DB | Name | City |", " | check | check Paris |"}));
    pclose(reader);
    EXPECT_EQ(output.status, 0) << output.err;
    EXPECT_EQ(TempWorkspace::readFile(got), "Name,City\r\nSmyth,Paris\r\nÉMILE Zola,Paris\r\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "the pipe was replaced";
}

TEST_F(VeltaQbeTest, PrintsTheErrorWithItsPlaceAndFails)
{
    // Columns count from 1: the opening quote is the eleventh character of the last row.
    const Output output
        = run("-", queryText({"CUSTOMER.DB | Name |", " | check | ", " | check, \"x |"}));
    EXPECT_EQ(output.status, 1);
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.err,
        "velta qbe: line 4, column 11: Missing right quote. The quote that opens here has no "
        "closing quote.\n");
    // A query that fails to parse leaves no answer table.
    EXPECT_FALSE(std::filesystem::exists(workspace().priv() / "__VELTA.DB"));

    const Output missing = run((workspace().root() / "nothing.qbe").string());
    EXPECT_EQ(missing.status, 1);
}

} // namespace
} // namespace velta::testing
