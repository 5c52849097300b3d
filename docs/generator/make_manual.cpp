// make_manual: writes the manual pages and their HTML from the manual's Markdown sources
// at build time, and hands the docs test a page's examples and their comparison.
// Refuses (and writes nothing) when a source is malformed.
#include "docs/generator/manual_examples.h"
#include "docs/generator/manual_writers.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Binary mode keeps the bytes as they are on disk, carriage returns included; splitLines takes
// those off later. When the file cannot be opened, `text` keeps its old value.
bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot read\n";
        return false;
    }
    std::ostringstream content;
    // With an empty file this insertion sets failbit on `content`, because no character was
    // inserted. str() still gives an empty string, so an empty file counts as read.
    content << in.rdbuf();
    text = content.str();
    return true;
}

bool writeFile(const std::filesystem::path& path, const std::string& text)
{
    // Written beside its place and renamed over it, so a build stopped halfway leaves
    // no half page that looks finished.
    const std::filesystem::path partial = path.string() + ".partial";
    {
        // The inner scope closes the file before the rename below, which Windows can refuse while
        // the file is still open.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // A stream's error state sticks, so this one check covers a file that did not open (its
        // directory must already exist), a failed write and a failed flush.
        if (!out.flush()) {
            std::cerr << path.string() << ": cannot write\n";
            return false;
        }
    }
    // With an error_code the rename reports its failure here instead of throwing.
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::cerr << path.string() << ": " << error.message() << "\n";
        return false;
    }
    return true;
}

// `manualPage` is true for man, html and index, and false for examples, whose document needs no
// manual title. Faults are gathered and printed together; after a false return `page` may be
// partly filled.
bool readPage(const std::string& path, manual::Page& page, bool manualPage)
{
    std::string text;
    if (!readFile(path, text))
        return false;
    std::vector<std::string> errors;
    const std::string name = std::filesystem::path(path).filename().string();
    manual::parsePage(text, name, page, errors);
    // The title is compared with the file name only when parsing found no fault. A page titled
    // velta(1) has to be in velta.1.md; an empty name means that no title of the form
    // NAME(SECTION) - SUMMARY was read.
    if (manualPage && errors.empty()) {
        const std::string expected = page.name + "." + page.section + ".md";
        if (page.name.empty())
            errors.push_back(
                name + ":1: a manual page starts with its title, # NAME(SECTION) - SUMMARY");
        else if (name != expected)
            errors.push_back(name + ":1: the page " + page.name + "(" + page.section
                + ") is kept in " + expected);
    }
    for (const std::string& error : errors)
        std::cerr << error << "\n";
    return errors.empty();
}

// Each example as files NNN.kind ("command LINE"), NNN.input, NNN.expected and, for a
// file, NNN.file, numbered in their order.
bool writeExamples(const std::string& source, const std::filesystem::path& into)
{
    manual::Page page;
    if (!readPage(source, page, false))
        return false;
    std::vector<manual::Example> examples;
    std::vector<std::string> errors;
    manual::collectExamples(
        page, std::filesystem::path(source).filename().string(), examples, errors);
    for (const std::string& error : errors)
        std::cerr << error << "\n";
    // Checked after the printing, so one run shows all the faults collected, and before the
    // directory is made, so a faulty document writes no example.
    if (!errors.empty())
        return false;
    std::filesystem::create_directories(into);
    // Indexed by the value of Example::Kind, so the order here must follow the enum: Query has the
    // value 1 and is written as "qbe".
    static const char* const kinds[] = {"command", "qbe", "script", "file"};
    for (size_t i = 0; i < examples.size(); ++i) {
        const manual::Example& example = examples[i];
        std::ostringstream number;
        // Padded to three digits so that names sort in document order: i = 6 gives 007, i = 41
        // gives 042, i = 99 gives 100.
        number << (i + 1 < 10 ? "00" : i + 1 < 100 ? "0" : "") << i + 1;
        const std::filesystem::path base = into / number.str();
        // The && chain stops at the first file that fails. A file example gets an empty .expected,
        // so .kind, .input and .expected exist for each example written.
        const bool written = writeFile(base.string() + ".kind",
                                 std::string(kinds[static_cast<int>(example.kind)]) + " "
                                     + std::to_string(example.line) + "\n")
            && writeFile(base.string() + ".input", example.input)
            && writeFile(base.string() + ".expected", example.expected)
            && (example.kind != manual::Example::Kind::File
                || writeFile(base.string() + ".file", example.file));
        if (!written)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app {"Writes the manual pages and their HTML from the manual's sources"};
    // Exactly one subcommand is accepted. The dispatch at the end of main relies on that, as does
    // the sharing of `version`, `output` and `sources` between subcommands.
    app.require_subcommand(1);
    std::string version;
    std::string output;
    std::vector<std::string> sources;

    CLI::App* man = app.add_subcommand("man", "Writes a source's manual page");
    CLI::App* html = app.add_subcommand("html", "Writes a source's page as HTML");
    CLI::App* index = app.add_subcommand("index", "Writes the HTML contents page of the sources");
    for (CLI::App* command : {man, html, index}) {
        command->add_option("--version", version, "What the footer says, \"velta 0.1.0\"")
            ->required();
        command->add_option("--output", output, "The file to write")->required();
        command->add_option("sources", sources, "The Markdown sources")->required();
    }
    std::string into;
    CLI::App* examples = app.add_subcommand("examples", "Writes a document's examples as files");
    examples->add_option("source", sources, "The Markdown document")->required();
    examples->add_option("--into", into, "The directory to write them in")->required();
    std::string expected;
    std::string actual;
    CLI::App* compare = app.add_subcommand("compare", "Exits 0 when an output reads as shown");
    compare->add_option("expected", expected, "The output shown")->required();
    compare->add_option("actual", actual, "The output printed")->required();
    CLI11_PARSE(app, argc, argv);

    if (*examples)
        return writeExamples(sources.front(), into) ? 0 : 1;
    // The exit code tells a difference (1) from a file that could not be read (2).
    if (*compare) {
        std::string shown;
        std::string printed;
        if (!readFile(expected, shown) || !readFile(actual, printed))
            return 2;
        return manual::outputMatches(shown, printed) ? 0 : 1;
    }
    // All sources are read before anything is written, so a fault in the last one still leaves the
    // output file untouched.
    std::vector<manual::Page> pages(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!readPage(sources[i], pages[i], true))
            return 1;
    }
    if (*index)
        return writeFile(output, manual::htmlIndex(pages, version)) ? 0 : 1;
    // Only index takes several sources; man and html put one page in one file.
    if (pages.size() != 1) {
        std::cerr << "make_manual: one source at a time\n";
        return 2;
    }
    // Only man and html are left here, so not being man means html.
    const std::string text = *man ? manual::roffPage(pages.front(), version)
                                  : manual::htmlPage(pages.front(), version);
    return writeFile(output, text) ? 0 : 1;
}
