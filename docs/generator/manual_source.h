// The manual's sources as one parser reads them: Markdown pages of a narrow form from
// which the manual pages, their HTML and the examples that the docs test runs are made.
//
// The form: a title line `# NAME(SECTION) - SUMMARY`; headings `##` (a section) and `###`
// (a subsection); paragraphs; lists of `- ` or `1. ` items, whose following lines are
// indented, and term lists, whose every item starts with a code span and a colon
// (`` - `--work DIR`: the working directory ``); tables of `|` rows under a `|---|`
// line; fenced code blocks with a kind and an optional file name (```` ```qbe ````,
// ```` ```csv shop/customers.csv ````); `<!-- ... -->` notes to the writers. In the
// text: `code`, *emphasis*, **strong**, [links](target), ![pictures](path) and `\`
// before a character that would mean something else.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace manual {

struct Span {
    enum class Kind { Text, Code, Emphasis, Strong, Link, Picture };
    Kind kind = Kind::Text;
    std::string text; // Link: its text, in the same markup; Picture: its description
    std::string target; // Link, Picture
};

/// The spans of a line of text; a mark without its closing mark stands for itself.
std::vector<Span> parseSpans(std::string_view text);

struct Item {
    std::string term; // a term list's code span, else empty
    std::vector<std::string> paragraphs; // each one line of markup
};

struct Block {
    enum class Kind { Heading, Paragraph, Bullets, Numbers, Terms, Code, Table };
    Kind kind = Kind::Paragraph;
    int line = 0; // where the block starts in its source, from 1
    int level = 0; // Heading: 2 or 3
    std::string text; // Heading, Paragraph
    std::vector<Item> items; // Bullets, Numbers, Terms
    std::vector<std::vector<std::string>> rows; // Table: the header row first
    std::string language; // Code: the first word after the fence
    std::string file; // Code: the second word, the file the block holds
    std::vector<std::string> lines; // Code
};

struct Page {
    std::string name; // "velta-query"; empty for a document without a title line
    std::string section; // "7"
    std::string summary; // what the title line says after the dash
    std::string title; // a document's first heading when it is no manual page's
    std::vector<Block> blocks;
};

/// Reads a source; each fault goes to `errors` as "SOURCE:LINE: what". False when there
/// was one.
bool parsePage(std::string_view text, std::string_view sourceName, Page& page,
    std::vector<std::string>& errors);

/// The lines of `text`, each without its line end (LF or CR LF).
std::vector<std::string_view> splitLines(std::string_view text);

/// The anchor of a heading in a page's HTML: its words in lower case joined by dashes
/// ("Writing conditions" is "writing-conditions").
std::string anchorOf(std::string_view heading);

} // namespace manual
