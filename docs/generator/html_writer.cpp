// The manual's pages as HTML: plain markup that Qt's text browser shows as a web
// browser does.
#include "docs/generator/manual_writers.h"

#include <regex>

namespace manual {

namespace {

// document() embeds this in every page, so the HTML needs no separate style sheet. The version
// class belongs to its closing paragraph.
const char* const Style
    = "body { font-family: sans-serif; margin: 1em 2em; max-width: 50em; }\n"
      "h1 { font-size: x-large; } h2 { font-size: large; margin-top: 1.5em; }\n"
      "h3 { font-size: medium; }\n"
      "pre { background-color: #f4f4f4; padding: 0.5em; }\n"
      "dt { font-weight: bold; margin-top: 0.5em; }\n"
      "table { border-collapse: collapse; }\n"
      "th, td { border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; "
      "vertical-align: top; }\n"
      ".version { color: #666; }\n";

// Makes text fit for element content and for double-quoted attributes; single quotes pass
// unchanged, so attributes here must use double quotes. One pass over the input keeps the
// ampersands it adds from being escaped again: "a<b" becomes "a&lt;b".
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A link to a page of the manual leads to that page's HTML; links to the source tree's
// other files lead nowhere the HTML is read, so they keep only their text.
std::string hrefOf(std::string_view target)
{
    // Static, so the pattern is compiled once. The whole target must match: "edit.1.md#keys" gives
    // "edit.1" and "#keys", hence "edit.1.html#keys". Without a fragment the second group is empty
    // and adds nothing, and a target with a directory in front does not match.
    static const std::regex pageLink(R"(([a-z][a-z0-9-]*\.[1-9])\.md(#.*)?)");
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_match(target.begin(), target.end(), match, pageLink))
        return match[1].str() + ".html" + match[2].str();
    if (target.starts_with("#") || target.starts_with("http://") || target.starts_with("https://"))
        return std::string(target);
    // An empty result tells spansToHtml() to write no link.
    return {};
}

// Turns inline markup into HTML, escaping the text of each span as it goes. Link text goes through
// this function again, so code or emphasis inside a link keeps its formatting.
std::string spansToHtml(std::string_view text)
{
    std::string out;
    for (const Span& span : parseSpans(text)) {
        switch (span.kind) {
        case Span::Kind::Text:
            out += escaped(span.text);
            break;
        case Span::Kind::Code:
            out += "<code>" + escaped(span.text) + "</code>";
            break;
        case Span::Kind::Strong:
            out += "<b>" + escaped(span.text) + "</b>";
            break;
        case Span::Kind::Emphasis:
            out += "<i>" + escaped(span.text) + "</i>";
            break;
        case Span::Kind::Link: {
            const std::string href = hrefOf(span.target);
            // Without an address the link text is still written, only without the surrounding
            // anchor element.
            out += href.empty()
                ? spansToHtml(span.text)
                : "<a href=\"" + escaped(href) + "\">" + spansToHtml(span.text) + "</a>";
            break;
        }
        case Span::Kind::Picture:
            // The span's text becomes the alternative text, and both attributes are escaped
            // because they stand in double quotes.
            out += "<img src=\"" + escaped(span.target) + "\" alt=\"" + escaped(span.text) + "\">";
            break;
        }
    }
    return out;
}

// A single text gets no paragraph element, which keeps simple list items compact. Two texts "a"
// and "b" give "<p>a</p><p>b</p>", and an empty list gives an empty string.
std::string paragraphs(const std::vector<std::string>& texts)
{
    if (texts.size() == 1)
        return spansToHtml(texts.front());
    std::string out;
    for (const std::string& text : texts)
        out += "<p>" + spansToHtml(text) + "</p>";
    return out;
}

// Each kind of block ends its markup with a newline, so htmlPage() can simply join the results.
// Headings, terms and code lines are only escaped; other text also has its inline markup
// converted.
std::string blockToHtml(const Block& block)
{
    std::string out;
    switch (block.kind) {
    case Block::Kind::Heading: {
        const std::string tag = "h" + std::to_string(block.level);
        // htmlIndex() builds its section links with the same anchorOf() call, so the two must stay
        // in step or those links miss their headings.
        const std::string anchor = anchorOf(block.text);
        // Qt's text browser finds anchors by <a name>; browsers find them by id too.
        out += "<" + tag + " id=\"" + anchor + "\"><a name=\"" + anchor + "\"></a>"
            + escaped(block.text) + "</" + tag + ">\n";
        break;
    }
    case Block::Kind::Paragraph:
        out += "<p>" + spansToHtml(block.text) + "</p>\n";
        break;
    case Block::Kind::Bullets:
    case Block::Kind::Numbers: {
        // Bulleted and numbered lists differ only in this tag.
        const std::string tag = block.kind == Block::Kind::Bullets ? "ul" : "ol";
        out += "<" + tag + ">\n";
        for (const Item& item : block.items)
            out += "<li>" + paragraphs(item.paragraphs) + "</li>\n";
        out += "</" + tag + ">\n";
        break;
    }
    case Block::Kind::Terms:
        out += "<dl>\n";
        for (const Item& item : block.items)
            out += "<dt><code>" + escaped(item.term) + "</code></dt>\n<dd>"
                + paragraphs(item.paragraphs) + "</dd>\n";
        out += "</dl>\n";
        break;
    case Block::Kind::Code:
        // Lines are escaped but not parsed for spans, so markup characters in sample code appear
        // literally. The newline after each line is what breaks it inside the pre element.
        out += "<pre>";
        for (const std::string& line : block.lines)
            out += escaped(line) + "\n";
        out += "</pre>\n";
        break;
    case Block::Kind::Table:
        out += "<table>\n";
        for (size_t row = 0; row < block.rows.size(); ++row) {
            // The first row is the table's heading; a table with one row has only header cells.
            const std::string cell = row == 0 ? "th" : "td";
            out += "<tr>";
            for (const std::string& text : block.rows[row])
                out += "<" + cell + ">" + spansToHtml(text) + "</" + cell + ">";
            out += "</tr>\n";
        }
        out += "</table>\n";
        break;
    }
    return out;
}

// Wraps a finished body in a complete page. The title and version are escaped here, so callers
// pass them raw, while the body is inserted as it stands and must already be HTML.
std::string document(std::string_view title, std::string_view body, std::string_view version)
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        + escaped(title) + "</title>\n<style>\n" + Style + "</style>\n</head>\n<body>\n"
        + std::string(body) + "<p class=\"version\">" + escaped(version)
        + "</p>\n</body>\n</html>\n";
}

} // namespace

std::string htmlPage(const Page& page, std::string_view version)
{
    // A page named "edit" in section 1 is titled "edit(1)". It is escaped for the heading below
    // and separately by document() for the title element.
    const std::string title = page.name + "(" + page.section + ")";
    std::string body = "<h1>" + escaped(title) + "</h1>\n<p>" + escaped(page.name) + " — "
        + spansToHtml(page.summary) + "</p>\n";
    for (const Block& block : page.blocks)
        body += blockToHtml(block);
    return document(title, body, version);
}

// Lists the pages in the order given, each with its summary and links to its level 2 headings.
std::string htmlIndex(const std::vector<Page>& pages, std::string_view version)
{
    std::string body = "<h1>The Velta manual</h1>\n<dl>\n";
    for (const Page& page : pages) {
        // The name must have the form that hrefOf() produces, such as "edit.1.html", so that links
        // from the index and between pages reach the same file.
        const std::string file = page.name + "." + page.section + ".html";
        body += "<dt><a href=\"" + file + "\">" + escaped(page.name) + "(" + page.section
            + ")</a></dt>\n<dd>" + spansToHtml(page.summary);
        std::string sections;
        for (const Block& block : page.blocks) {
            if (block.kind != Block::Kind::Heading || block.level != 2)
                continue;
            // The separator goes before each link but the first. Wrapping it in std::string makes
            // the plus signs join strings, since two character pointers cannot be added.
            sections += std::string(sections.empty() ? "" : " · ") + "<a href=\"" + file + "#"
                + anchorOf(block.text) + "\">" + escaped(block.text) + "</a>";
        }
        // The line break appears only when there are section links to put under the summary.
        body += (sections.empty() ? "" : "<br>" + sections) + "</dd>\n";
    }
    body += "</dl>\n";
    return document("The Velta manual", body, version);
}

} // namespace manual
