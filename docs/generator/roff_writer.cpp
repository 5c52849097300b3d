// The manual page of a source in man(7) markup, with tbl(1) for tables of three columns
// or more.
#include "docs/generator/manual_writers.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace manual {

namespace {

// Text set as it reads: a backslash is \e, and every hyphen is \- so that options and
// commands copied from the page are typed as they are shown.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// A line that would start with a control character starts with a zero-width space.
std::string asTextLine(std::string line)
{
    if (!line.empty() && (line.front() == '.' || line.front() == '\''))
        line.insert(0, "\\&");
    return line;
}

std::string spansToRoff(std::string_view text);

std::string linkToRoff(const Span& link)
{
    // A page of the manual is named as man(7) names pages: bold, with its section.
    static const std::regex pageName(R"(([a-z][a-z0-9-]*)\(([1-9])\))");
    std::smatch match;
    if (std::regex_match(link.text, match, pageName))
        return "\\fB" + escaped(match[1].str()) + "\\fR(" + match[2].str() + ")";
    std::string out = spansToRoff(link.text);
    if (link.target.starts_with("http://") || link.target.starts_with("https://"))
        out += " <" + escaped(link.target) + ">";
    return out;
}

std::string spansToRoff(std::string_view text)
{
    std::string out;
    for (const Span& span : parseSpans(text)) {
        switch (span.kind) {
        case Span::Kind::Text:
            out += escaped(span.text);
            break;
        case Span::Kind::Code:
            // Never hyphenated: it is typed as it is shown.
            out += "\\fB\\%" + escaped(span.text) + "\\fR";
            break;
        case Span::Kind::Strong:
            out += "\\fB" + escaped(span.text) + "\\fR";
            break;
        case Span::Kind::Emphasis:
            out += "\\fI" + escaped(span.text) + "\\fR";
            break;
        case Span::Kind::Link:
            out += linkToRoff(span);
            break;
        case Span::Kind::Picture:
            out += escaped(span.text);
            break;
        }
    }
    return out;
}

// The argument of an option (FILE, FIELD=VALUE, DIR|URI) is set in italics, the rest of
// a term in bold, as man(7) sets a synopsis.
bool isArgument(std::string_view word)
{
    const bool upper = std::any_of(word.begin(), word.end(),
        [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; });
    const bool lower = std::any_of(word.begin(), word.end(),
        [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
    return upper && !lower && !word.starts_with("-");
}

std::string termToRoff(std::string_view term)
{
    std::string out;
    const bool option = term.starts_with("-");
    size_t start = 0;
    while (start <= term.size()) {
        size_t end = term.find(' ', start);
        if (end == std::string_view::npos)
            end = term.size();
        const std::string_view word = term.substr(start, end - start);
        if (!out.empty())
            out += ' ';
        out += (option && isArgument(word) ? "\\fI\\%" : "\\fB\\%") + escaped(word) + "\\fR";
        start = end + 1;
    }
    return asTextLine(out);
}

std::string upperCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

class RoffWriter {
public:
    explicit RoffWriter(const Page& page)
        : m_page(page)
    {
    }

    std::string write(std::string_view version)
    {
        const bool tables
            = std::any_of(m_page.blocks.begin(), m_page.blocks.end(), [](const Block& block) {
                  return block.kind == Block::Kind::Table && block.rows.front().size() > 2;
              });
        if (tables)
            m_out += "'\\\" t\n";
        m_out += ".\\\" " + m_page.name + "(" + m_page.section + "), made from " + m_page.name + "."
            + m_page.section + ".md; edit that file.\n";
        m_out += ".TH " + escaped(upperCase(m_page.name)) + " " + m_page.section + " \"\" \""
            + escaped(std::string(version)) + "\" \"Velta Manual\"\n";
        m_out += ".SH NAME\n" + escaped(m_page.name) + " \\- " + spansToRoff(m_page.summary) + "\n";
        bool afterHeading = true;
        for (const Block& block : m_page.blocks) {
            if (block.kind != Block::Kind::Heading && !afterHeading)
                m_out += ".PP\n";
            afterHeading = block.kind == Block::Kind::Heading;
            writeBlock(block);
        }
        return m_out;
    }

private:
    void writeBlock(const Block& block)
    {
        switch (block.kind) {
        case Block::Kind::Heading:
            m_out
                += (block.level == 2 ? ".SH " + upperCase(block.text) : ".SS " + block.text) + "\n";
            break;
        case Block::Kind::Paragraph:
            m_out += asTextLine(spansToRoff(block.text)) + "\n";
            break;
        case Block::Kind::Bullets:
        case Block::Kind::Numbers:
            for (size_t i = 0; i < block.items.size(); ++i) {
                m_out += block.kind == Block::Kind::Bullets
                    ? ".IP \\(bu 2\n"
                    : ".IP " + std::to_string(i + 1) + ". 4\n";
                writeParagraphs(block.items[i].paragraphs);
            }
            break;
        case Block::Kind::Terms:
            for (const Item& item : block.items) {
                m_out += ".TP\n" + termToRoff(item.term) + "\n";
                writeParagraphs(item.paragraphs);
            }
            break;
        case Block::Kind::Code:
            m_out += ".RS 4\n.EX\n";
            for (const std::string& line : block.lines)
                m_out += asTextLine(escaped(line)) + "\n";
            m_out += ".EE\n.RE\n";
            break;
        case Block::Kind::Table:
            writeTable(block);
            break;
        }
    }

    void writeParagraphs(const std::vector<std::string>& paragraphs)
    {
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                m_out += ".IP\n";
            m_out += asTextLine(spansToRoff(paragraphs[i])) + "\n";
        }
    }

    // Two columns read best as a term list; wider tables go to tbl, each cell a text
    // block that wraps within its column.
    void writeTable(const Block& table)
    {
        const size_t columns = table.rows.front().size();
        if (columns <= 2) {
            for (size_t row = 1; row < table.rows.size(); ++row) {
                m_out += ".TP\n" + asTextLine(spansToRoff(table.rows[row][0])) + "\n";
                if (columns == 2)
                    m_out += asTextLine(spansToRoff(table.rows[row][1])) + "\n";
            }
            return;
        }
        // The first and last columns as wide as tbl gives a text block, the middle
        // ones sharing the rest of the line.
        m_out += ".TS\nallbox;\n";
        for (size_t column = 0; column < columns; ++column)
            m_out += column == 0 ? "lb" : " lb";
        m_out += "\n";
        for (size_t column = 0; column < columns; ++column)
            m_out += column == 0 ? "l" : column + 1 == columns ? " l" : " lx";
        m_out += " .\n";
        for (const auto& row : table.rows) {
            for (size_t column = 0; column < columns; ++column) {
                if (column > 0)
                    m_out += '\t';
                m_out += "T{\n" + asTextLine(spansToRoff(row[column])) + "\nT}";
            }
            m_out += "\n";
        }
        m_out += ".TE\n";
    }

    const Page& m_page;
    std::string m_out;
};

} // namespace

std::string roffPage(const Page& page, std::string_view version)
{
    return RoffWriter(page).write(version);
}

} // namespace manual
