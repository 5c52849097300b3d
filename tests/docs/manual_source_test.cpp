// make_manual's reading of the manual's sources: what the manual pages and the HTML make
// of text that would mean something else there, the faults a source is refused for, and
// how examples are found and their outputs compared.
#include "docs/generator/manual_examples.h"
#include "docs/generator/manual_writers.h"

#include <gtest/gtest.h>

using namespace manual;

namespace {

Page page(const std::string& body, std::vector<std::string>* errors = nullptr)
{
    Page parsed;
    std::vector<std::string> faults;
    parsePage("# demo(7) - a page\n\n## Section\n\n" + body, "demo.7.md", parsed, faults);
    if (errors)
        *errors = faults;
    else
        EXPECT_EQ(faults, std::vector<std::string> {});
    return parsed;
}

bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(ManualPages, TextThatRoffOrHtmlWouldReadOtherwiseIsSetAsItReads)
{
    // Each expectation is a fragment, since a whole page also holds its headings. In roff a line
    // starting with a dot or an apostrophe would be a request, so `\&`, which prints nothing, goes
    // in front; `\-` is a real minus sign and `\%` keeps a word from being hyphenated. In HTML `<`
    // and `&` become entities.
    struct Case {
        std::string markup;
        std::string roff; // a part of the manual page
        std::string html; // a part of the HTML
    } cases[] = {
        {".profile is read first", "\\&.profile is read first", "<p>.profile is read first</p>"},
        {"'quoted' at the start", "\\&'quoted' at the start", "'quoted' at the start"},
        {"a \\\\ backslash and --work", "a \\e backslash and \\-\\-work",
            "a \\ backslash and --work"},
        {"`--priv DIR` and `a<b & c`", "\\fB\\%\\-\\-priv DIR\\fR", "<code>a&lt;b &amp; c</code>"},
        {"*NAME*.DB and **bold**", "\\fINAME\\fR.DB and \\fBbold\\fR",
            "<i>NAME</i>.DB and <b>bold</b>"},
        {"see [velta-query(7)](velta-query.7.md#joining-tables)", "\\fBvelta\\-query\\fR(7)",
            "<a href=\"velta-query.7.html#joining-tables\">velta-query(7)</a>"},
        {"the [notes](../architecture.md)", "the notes", "the notes"},
        {"2 * 3 * 4 stays", "2 * 3 * 4 stays", "2 * 3 * 4 stays"},
        {"- `--on A=B`: a pair\n- `-o, --output FILE`: the file",
            ".TP\n\\fB\\%\\-\\-on\\fR \\fI\\%A=B\\fR\na pair", "<dt><code>--on A=B</code></dt>"},
        {"| a | b | c |\n|---|---|---|\n| 1 | x\\|y | 3 |", "T{\nx|y\nT}", "<td>x|y</td>"},
        {"```qbe\n.first line\n```", ".EX\n\\&.first line\n.EE", "<pre>.first line\n</pre>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        const Page parsed = page(c.markup + "\n");
        EXPECT_TRUE(holds(roffPage(parsed, "velta 1"), c.roff)) << roffPage(parsed, "velta 1");
        EXPECT_TRUE(holds(htmlPage(parsed, "velta 1"), c.html)) << htmlPage(parsed, "velta 1");
    }
    // A page with a wide table asks man to run tbl; the title gives the NAME section.
    const std::string roff
        = roffPage(page("| a | b | c |\n|---|---|---|\n| 1 | 2 | 3 |\n"), "velta 1");
    // man looks for this hint in the very first line, so the start of the page is compared rather
    // than searched for.
    EXPECT_EQ(roff.substr(0, 5), "'\\\" t");
    EXPECT_TRUE(
        holds(roff, ".TH DEMO 7 \"\" \"velta 1\" \"Velta Manual\"\n.SH NAME\ndemo \\- a page\n"));
    EXPECT_TRUE(holds(
        htmlPage(page("text\n"), "v"), "<h2 id=\"section\"><a name=\"section\"></a>Section</h2>"));
}

TEST(ManualPages, MalformedSourcesAreRefusedWithTheirLine)
{
    struct Case {
        std::string markup;
        std::string error;
    } cases[] = {
        {"```qbe\nQuery\n", "demo.7.md:5: a code block without its closing ```"},
        {"- `--a`: one\n- two\n",
            "demo.7.md:5: a list of which some items start with a `term`: and some not"},
        {"| a | b |\n|---|---|\n| 1 |\n",
            "demo.7.md:7: a table row with another number of cells than its header"},
        {"| a | b |\n| 1 | 2 |\n",
            "demo.7.md:6: a table's second line is its separator, |---|---|"},
        {"#### deep\n", "demo.7.md:5: headings go two levels deep (## and ###)"},
        {"# again\n", "demo.7.md:5: one title (#) only, at the top"},
        {"<!-- a note\n", "demo.7.md:5: a note <!-- without its end -->"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        std::vector<std::string> errors;
        page(c.markup, &errors);
        EXPECT_EQ(errors, std::vector<std::string> {c.error});
    }
}

TEST(ManualExamples, CommandsQueriesScriptsAndFilesAreFoundWithTheirOutputs)
{
    // This source gives five examples: one file, three commands from the single console block, and
    // a query. The sh block adds none.
    const Page parsed
        = page("```csv shop/a.csv\nId\n1\n```\n\n"
               "```console\n$ velta import shop/a.csv \\\n  --dry-run\nA.DB: 1 row\n"
               "$ velta qbe - <<'END'\nQuery\nEND\nEndQuery\nEND\nId\n1\n$ true\n```\n\n"
               "```qbe\nQuery\n```\n\nIts answer:\n\n```output\nId\n```\n\n"
               "```sh\n./run.sh\n```\n");
    std::vector<Example> examples;
    std::vector<std::string> errors;
    ASSERT_TRUE(collectExamples(parsed, "demo.7.md", examples, errors)) << errors.front();
    ASSERT_EQ(examples.size(), 5U);
    EXPECT_EQ(examples[0].kind, Example::Kind::File);
    EXPECT_EQ(examples[0].file, "shop/a.csv");
    EXPECT_EQ(examples[0].input, "Id\n1\n");
    EXPECT_EQ(examples[1].kind, Example::Kind::Command);
    // The prompt is dropped, but the backslash, the line break and the indent stay, so the command
    // spans two lines and its output starts after the second.
    EXPECT_EQ(examples[1].input, "velta import shop/a.csv \\\n  --dry-run\n");
    EXPECT_EQ(examples[1].expected, "A.DB: 1 row\n");
    EXPECT_EQ(examples[1].line, 11);
    // A here-document's lines are the command's, up to its end word alone on a line.
    EXPECT_EQ(examples[2].input, "velta qbe - <<'END'\nQuery\nEND\n");
    // The first END closed the here-document, so the second END is plain output, like `EndQuery`
    // before it.
    EXPECT_EQ(examples[2].expected, "EndQuery\nEND\nId\n1\n");
    EXPECT_EQ(examples[3].expected, "");
    EXPECT_EQ(examples[4].kind, Example::Kind::Query);
    // The output block belongs to the query even with a paragraph between them.
    EXPECT_EQ(examples[4].expected, "Id\n");

    struct Case {
        std::string markup;
        std::string error;
    } refused[] = {
        {"```qbe\nQuery\n```\n", "demo.7.md:5: a qbe block is followed by an output block"},
        {"```script\nopen VELTA\n```\n\n```text\nx\n```\n",
            "demo.7.md:5: a script block is followed by an output block"},
        {"```output\nx\n```\n", "demo.7.md:5: an output block follows a qbe or a script block"},
        {"```console\nvelta\n```\n",
            "demo.7.md:5: a console block starts with a command after \"$ \""},
        {"```json /etc/a\n{}\n```\n",
            "demo.7.md:5: a file block's name is relative to the examples' directory: /etc/a"},
        {"```bash\nls\n```\n",
            "demo.7.md:5: a code block of kind \"bash\": console, qbe and script blocks "
            "run, a block with a file name is written, sh and text blocks are shown only"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.markup);
        std::vector<Example> found;
        std::vector<std::string> faults;
        // page() itself checks that the markup parses without faults, so the refusal expected here
        // comes from collectExamples.
        EXPECT_FALSE(collectExamples(page(c.markup), "demo.7.md", found, faults));
        EXPECT_EQ(faults, std::vector<std::string> {c.error});
    }
}

TEST(ManualExamples, AnOutputMatchesLineForLineWithDotsForAnyRun)
{
    // Carriage returns and trailing blanks at a line's end are ignored, but letter case and extra
    // lines count. A line of three dots stands for any number of lines, none included. In the last
    // case the first dots may take nothing and the second `x` and `b`, or the first `b` and `x`
    // and the second nothing; either split reaches `c`.
    struct Case {
        const char* expected;
        const char* actual;
        bool matches;
    } cases[] = {
        {"Name\nRock\n", "Name\r\nRock\r\n", true},
        {"Name\nRock\n", "Name\nRock  \n", true},
        {"Name\nRock\n", "Name\nRock\nJazz\n", false},
        {"Name\nRock\n", "Name\nrock\n", false},
        {"Name\n...\nJazz\n", "Name\nJazz\n", true},
        {"Name\n...\nJazz\n", "Name\nRock\nMetal\nJazz\n", true},
        {"Name\n...\nJazz\n", "Name\nRock\nMetal\n", false},
        {"...\n", "", true},
        {"", "anything\n", false},
        {"a\n...\nb\n...\nc\n", "a\nb\nx\nb\nc\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected) + " | " + c.actual);
        EXPECT_EQ(outputMatches(c.expected, c.actual), c.matches);
    }
}
