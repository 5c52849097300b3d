// Finding a page's examples in its code blocks, and comparing their outputs.
#include "docs/generator/manual_examples.h"

#include <regex>

namespace manual {

namespace {

// Joins the half-open range from..to and ends each line with a newline, the last one too. An empty
// range gives an empty string.
std::string joined(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += lines[i] + "\n";
    return text;
}

// The word that ends a command's here-document ("END" for `<<'END'`), or empty.
std::string hereDocumentEnd(const std::string& line)
{
    static const std::regex hereDocument(R"(<<-?\s*(['"]?)([A-Za-z_][A-Za-z_0-9]*)\1)");
    std::smatch match;
    return std::regex_search(line, match, hereDocument) ? match[2].str() : std::string();
}

// Takes a page's code blocks in order, through add() for each and finish() once at the end. A qbe
// or script block leaves its example open until the next block supplies the output. The source
// name is held as a view and the two vectors by reference, so they must outlive the collector.
class Collector {
public:
    Collector(std::string_view sourceName, std::vector<Example>& examples,
        std::vector<std::string>& errors)
        : m_source(sourceName)
        , m_examples(examples)
        , m_errors(errors)
    {
    }

    void add(const Block& code)
    {
        // This comes before the look at the block's kind, because an output block is valid only
        // here. A block that comes in place of the output is used up as well, and the open example
        // is dropped.
        if (m_awaitingOutput) {
            if (code.language == "output" && code.file.empty()) {
                m_examples.back().expected = joined(code.lines, 0, code.lines.size());
            } else {
                // The fault reads the open example's line, so it has to come before pop_back().
                fault(m_examples.back().line,
                    "a " + m_awaitedKind + " block is followed by an output block");
                m_examples.pop_back();
            }
            m_awaitingOutput = false;
            return;
        }
        // The file name is tested before the language, so a qbe block with a file name is written
        // as a file and not run as a query.
        if (!code.file.empty()) {
            addFile(code);
        } else if (code.language == "console") {
            addCommands(code);
        } else if (code.language == "qbe" || code.language == "script") {
            Example& example = m_examples.emplace_back();
            example.kind = code.language == "qbe" ? Example::Kind::Query : Example::Kind::Script;
            example.line = code.line;
            example.input = joined(code.lines, 0, code.lines.size());
            m_awaitingOutput = true;
            m_awaitedKind = code.language;
        } else if (code.language == "output") {
            fault(code.line, "an output block follows a qbe or a script block");
        } else if (code.language != "sh" && code.language != "text") {
            fault(code.line,
                "a code block of kind \"" + code.language
                    + "\": console, qbe and script blocks run, a block with a file name is "
                      "written, "
                      "sh and text blocks are shown only");
        }
    }

    // Reports a qbe or script block that is the page's last code block, which add() cannot notice
    // because no further block arrives.
    void finish()
    {
        if (m_awaitingOutput) {
            fault(m_examples.back().line,
                "a " + m_awaitedKind + " block is followed by an output block");
            m_examples.pop_back();
        }
    }

private:
    void fault(int line, const std::string& what)
    {
        m_errors.push_back(std::string(m_source) + ":" + std::to_string(line) + ": " + what);
    }

    void addFile(const Block& code)
    {
        // Two dots are refused anywhere in the name, so "a..b" is a fault just as "../a" is.
        if (code.file.starts_with("/") || code.file.find("..") != std::string::npos) {
            fault(code.line,
                "a file block's name is relative to the examples' directory: " + code.file);
            return;
        }
        Example& example = m_examples.emplace_back();
        example.kind = Example::Kind::File;
        example.line = code.line;
        example.file = code.file;
        example.input = joined(code.lines, 0, code.lines.size());
    }

    // Splits one console block into an example for each "$ " line. `at` moves through the
    // command's lines, then its here-document, then its output, and stops at the next command.
    void addCommands(const Block& code)
    {
        const std::vector<std::string>& lines = code.lines;
        if (lines.empty() || !lines.front().starts_with("$ ")) {
            fault(code.line, "a console block starts with a command after \"$ \"");
            return;
        }
        size_t at = 0;
        while (at < lines.size()) {
            Example& example = m_examples.emplace_back();
            example.kind = Example::Kind::Command;
            example.line = code.line + 1 + static_cast<int>(at);
            // The command's own lines: continued by "\", then its here-document.
            std::string line = lines[at].substr(2);
            example.input = line + "\n";
            while (line.ends_with("\\") && ++at < lines.size()) {
                line = lines[at];
                example.input += line + "\n";
            }
            // Searches the whole command, continued lines included, since the here-document may be
            // opened on any of them. The first one found is used.
            const std::string end = hereDocumentEnd(example.input);
            ++at;
            if (!end.empty()) {
                const size_t start = at;
                while (at < lines.size() && lines[at] != end)
                    ++at;
                if (at == lines.size()) {
                    fault(example.line, "a here-document without its " + end + " line");
                    return;
                }
                example.input += joined(lines, start, ++at);
            }
            const size_t output = at;
            while (at < lines.size() && !lines[at].starts_with("$ "))
                ++at;
            example.expected = joined(lines, output, at);
        }
    }

    std::string_view m_source;
    std::vector<Example>& m_examples;
    std::vector<std::string>& m_errors;
    // While this is true, m_examples.back() is the qbe or script example whose output is due.
    bool m_awaitingOutput = false;
    std::string m_awaitedKind;
};

// The lines without the blanks after their text, which a page does not show.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines = splitLines(text);
    for (std::string_view& line : lines) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
    }
    return lines;
}

} // namespace

bool collectExamples(const Page& page, std::string_view sourceName, std::vector<Example>& examples,
    std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    Collector collector(sourceName, examples, errors);
    for (const Block& block : page.blocks) {
        if (block.kind == Block::Kind::Code)
            collector.add(block);
    }
    collector.finish();
    // Compares with the count at the start, so faults that the caller had already gathered do not
    // make this page fail.
    return errors.size() == before;
}

// Fills a table from the ends of both texts backwards, which tries each length for a "..." without
// recursion. Time and memory grow with the product of the two line counts.
bool outputMatches(std::string_view expected, std::string_view actual)
{
    const std::vector<std::string_view> want = linesOf(expected);
    const std::vector<std::string_view> got = linesOf(actual);
    // matches[i][j]: the expected lines from i on match the actual lines from j on.
    std::vector<std::vector<char>> matches(want.size() + 1, std::vector<char>(got.size() + 1, 0));
    // Both texts used up is a match. The rest of this last row stays 0, so actual lines left over
    // after the expected ones are a mismatch.
    matches[want.size()][got.size()] = 1;
    for (size_t i = want.size(); i-- > 0;) {
        // j runs downwards because a "..." row reads its own entry at j + 1.
        for (size_t j = got.size() + 1; j-- > 0;) {
            // A "..." either ends here (row i + 1) or takes in one more actual line (column j +
            // 1). Expected a, ..., c against a, b, c: matches[2][2] is 1 for c, so matches[1][2]
            // and then matches[1][1] become 1, and a makes matches[0][0] 1.
            if (want[i] == "...")
                matches[i][j] = matches[i + 1][j] || (j < got.size() && matches[i][j + 1]);
            else
                matches[i][j] = j < got.size() && want[i] == got[j] && matches[i + 1][j + 1];
        }
    }
    return matches[0][0] != 0;
}

} // namespace manual
