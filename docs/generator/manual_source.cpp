// Reading the manual's Markdown sources into blocks and spans.
#include "docs/generator/manual_source.h"

#include <cctype>
#include <regex>

namespace manual {

namespace {

// substr shortens the length to what is there, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Returns a view into the argument, so a caller that passes a temporary must copy the result
// within the same expression. A carriage return is taken off at the end but not at the front.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool isBlank(std::string_view line)
{
    return trimmed(line).empty();
}

// Counts blanks only; a line indented with a tab has indent 0 here.
size_t indentOf(std::string_view line)
{
    size_t n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

// "- " gives 2, "12. " gives 4: the width of an item's marker, or 0 when the line starts
// no item. `ordered` says which kind it starts.
size_t itemMarker(std::string_view line, bool& ordered)
{
    if (startsWith(line, "- ")) {
        ordered = false;
        return 2;
    }
    size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
        ++digits;
    // The blank after the dot is required, so "3.5" at the start of a line begins no item. When 0
    // is returned, `ordered` is left unchanged.
    if (digits > 0 && startsWith(line.substr(digits), ". ")) {
        ordered = true;
        return digits + 2;
    }
    return 0;
}

bool isFence(std::string_view line)
{
    return startsWith(line, "```");
}

// A table row's cells, split at each `|` that no backslash escapes; `\|` in a cell is `|`.
std::vector<std::string> cellsOf(std::string_view row)
{
    std::vector<std::string> cells;
    std::string cell;
    row = trimmed(row);
    // Starts at 1 to step over the opening `|`, which readTable has already seen at the start of
    // the row.
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (row[i] == '|') {
            cells.emplace_back(trimmed(cell));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    // Text after the last `|` is a cell too, so "| a | b" and "| a | b |" both give a and b.
    // Nothing but blanks there adds no cell, while an empty cell between two bars is kept.
    if (!trimmed(cell).empty())
        cells.emplace_back(trimmed(cell));
    return cells;
}

bool isTableSeparator(std::string_view row)
{
    static const std::regex separator(R"(\|( *:?-+:? *\|)+ *)");
    return std::regex_match(row.begin(), row.end(), separator);
}

// Walks the lines once with m_at as the shared position. read() picks a method by the start of the
// line, and that method consumes its lines and appends to the page. The lines are views into the
// source text, which must outlive the reader; the blocks hold copies.
class Reader {
public:
    Reader(std::string_view text, std::string_view sourceName, Page& page,
        std::vector<std::string>& errors)
        : m_source(sourceName)
        , m_page(page)
        , m_errors(errors)
        , m_lines(splitLines(text))
    {
    }

    bool read()
    {
        const size_t before = m_errors.size();
        // Each branch must move m_at forward, or the loop would not end. The order matters as
        // well: readParagraph takes whatever the tests before it refuse.
        while (m_at < m_lines.size()) {
            const std::string_view line = m_lines[m_at];
            bool ordered = false;
            if (isBlank(line))
                ++m_at;
            else if (startsWith(line, "<!--"))
                skipNote();
            else if (startsWith(line, "#"))
                readHeading();
            else if (isFence(line))
                readCode();
            else if (startsWith(line, "|"))
                readTable();
            else if (itemMarker(line, ordered) > 0)
                readList(ordered);
            else
                readParagraph();
        }
        return m_errors.size() == before;
    }

private:
    void fault(size_t lineIndex, const std::string& what)
    {
        m_errors.push_back(
            std::string(m_source) + ":" + std::to_string(lineIndex + 1) + ": " + what);
    }

    // Call this before m_at moves, because the block's line is taken from it. The reference holds
    // until the next block is added, so each reading method finishes its block before another
    // begins.
    Block& add(Block::Kind kind)
    {
        Block& block = m_page.blocks.emplace_back();
        block.kind = kind;
        block.line = static_cast<int>(m_at) + 1;
        return block;
    }

    void skipNote()
    {
        const size_t start = m_at;
        // The search begins on the opening line, so a note may open and close on one line.
        // Whatever follows --> on the closing line is skipped with it.
        while (m_at < m_lines.size() && m_lines[m_at].find("-->") == std::string_view::npos)
            ++m_at;
        if (m_at == m_lines.size())
            fault(start, "a note <!-- without its end -->");
        // For a note without an end this leaves m_at one past the line count, which the < tests in
        // the loops allow for.
        ++m_at;
    }

    void readHeading()
    {
        const std::string_view line = m_lines[m_at];
        size_t level = 0;
        while (level < line.size() && line[level] == '#')
            ++level;
        // After the run of #, the line must go on with a blank: "##Files" is a fault, and so is a
        // line of # alone.
        if (level >= line.size() || line[level] != ' ') {
            fault(m_at, "a heading needs a blank after its #");
            ++m_at;
            return;
        }
        const std::string text(trimmed(line.substr(level)));
        if (level == 1) {
            readTitle(text);
        } else if (level > 3) {
            fault(m_at, "headings go two levels deep (## and ###)");
        } else {
            Block& heading = add(Block::Kind::Heading);
            heading.level = static_cast<int>(level);
            heading.text = text;
        }
        // Moves past the line for all three cases above; readTitle itself leaves m_at alone.
        ++m_at;
    }

    void readTitle(const std::string& text)
    {
        // Any block before the title counts against it, so it must come first apart from blank
        // lines and notes. The page passed in must therefore start out empty.
        if (!m_page.blocks.empty() || !m_page.name.empty() || !m_page.title.empty()) {
            fault(m_at, "one title (#) only, at the top");
            return;
        }
        // "velta(1) - Shows maps" gives the name velta, the section 1 and the summary "Shows
        // maps". Other texts become a plain title and leave the name empty, which readPage refuses
        // for a manual page.
        static const std::regex manualTitle(R"(([a-z][a-z0-9-]*)\(([1-9])\) - (.+))");
        std::smatch match;
        if (std::regex_match(text, match, manualTitle)) {
            m_page.name = match[1];
            m_page.section = match[2];
            m_page.summary = match[3];
        } else {
            m_page.title = text;
        }
    }

    // Reads the fence's words and then the lines as they stand, blanks included. "```text
    // notes.txt" gives the language text and the file notes.txt; with no blank after the language,
    // the file stays empty.
    void readCode()
    {
        const size_t start = m_at;
        Block& code = add(Block::Kind::Code);
        const std::string info(trimmed(m_lines[m_at].substr(3)));
        const size_t blank = info.find(' ');
        code.language = info.substr(0, blank);
        if (blank != std::string::npos)
            code.file = std::string(trimmed(info.substr(blank)));
        // Only a line of exactly three backticks closes the block, so one with a blank after it is
        // still content. splitLines has already removed a carriage return there.
        for (++m_at; m_at < m_lines.size() && m_lines[m_at] != "```"; ++m_at)
            code.lines.emplace_back(m_lines[m_at]);
        if (m_at == m_lines.size())
            fault(start, "a code block without its closing ```");
        ++m_at;
    }

    void readTable()
    {
        Block& table = add(Block::Kind::Table);
        const size_t start = m_at;
        for (; m_at < m_lines.size() && startsWith(m_lines[m_at], "|"); ++m_at) {
            // The second line is checked as the separator and then skipped even when it is
            // malformed, so `rows` holds the header first and the data rows straight after it.
            if (m_at == start + 1) {
                if (!isTableSeparator(trimmed(m_lines[m_at])))
                    fault(m_at, "a table's second line is its separator, |---|---|");
                continue;
            }
            table.rows.push_back(cellsOf(m_lines[m_at]));
            // The header is compared with itself here and passes; each later row is measured
            // against it.
            if (table.rows.back().size() != table.rows.front().size())
                fault(m_at, "a table row with another number of cells than its header");
        }
        if (m_at - start < 2)
            fault(start, "a table needs its header and its separator line");
    }

    // The outer loop takes one item a turn and ends at a line that starts none, or one of the
    // other kind, so a numbered item after bullets begins a new list. The inner loop gathers the
    // rest of the item.
    void readList(bool ordered)
    {
        Block& list = add(ordered ? Block::Kind::Numbers : Block::Kind::Bullets);
        const size_t start = m_at;
        bool itemOrdered = false;
        while (m_at < m_lines.size()) {
            const size_t marker = itemMarker(m_lines[m_at], itemOrdered);
            if (marker == 0 || itemOrdered != ordered)
                break;
            Item& item = list.items.emplace_back();
            item.paragraphs.emplace_back(trimmed(m_lines[m_at].substr(marker)));
            ++m_at;
            // The item's own lines are indented; a blank line before one starts another
            // paragraph of the item.
            while (m_at < m_lines.size()) {
                const std::string_view line = m_lines[m_at];
                bool unused = false;
                if (isBlank(line)) {
                    size_t next = m_at;
                    while (next < m_lines.size() && isBlank(m_lines[next]))
                        ++next;
                    // An indent of two or more after the blank lines keeps the text in the item,
                    // as a new paragraph. m_at goes past that line because its text has been
                    // taken.
                    if (next < m_lines.size() && indentOf(m_lines[next]) >= 2) {
                        item.paragraphs.emplace_back(trimmed(m_lines[next]));
                        m_at = next + 1;
                        continue;
                    }
                    // Blank lines between items do not end the list: m_at jumps to the next marker
                    // and the outer loop goes on from there. Otherwise m_at stays on the blank
                    // line, where the outer loop stops.
                    if (next < m_lines.size() && itemMarker(m_lines[next], unused) > 0)
                        m_at = next;
                    break;
                }
                if (itemMarker(line, unused) > 0 || startsWith(line, "#") || isFence(trimmed(line))
                    || startsWith(line, "|"))
                    break;
                // Lines of one paragraph are joined with a single blank, so "- Reads the" followed
                // by "  file" becomes "Reads the file".
                item.paragraphs.back() += ' ';
                item.paragraphs.back() += trimmed(line);
                ++m_at;
            }
        }
        makeTerms(list, start);
    }

    // A list whose every item starts with `TERM`: is a term list.
    void makeTerms(Block& list, size_t start)
    {
        // The \1 asks for as many backticks after the term as before it. "`--into DIR`: Where to
        // write" gives the term "--into DIR" and the text "Where to write"; the text may be
        // missing.
        static const std::regex termItem(R"((`+)(.+?)\1:(?: (.*))?)");
        size_t terms = 0;
        for (const Item& item : list.items)
            terms += std::regex_match(item.paragraphs.front(), termItem) ? 1U : 0U;
        // With no term at all the list stays one of plain bullets, and a numbered list is left
        // alone even when its items look like terms.
        if (terms == 0 || list.kind != Block::Kind::Bullets)
            return;
        if (terms != list.items.size()) {
            fault(start, "a list of which some items start with a `term`: and some not");
            return;
        }
        list.kind = Block::Kind::Terms;
        for (Item& item : list.items) {
            std::smatch match;
            // This has to be a copy: `match` points into the string it searched, and the paragraph
            // is overwritten from match[3] below.
            const std::string first = item.paragraphs.front();
            std::regex_match(first, match, termItem);
            item.term = std::string(trimmed(match[2].str()));
            item.paragraphs.front() = match[3];
        }
    }

    // Its stop tests must agree with the branches of read(). A line that stops it here but has no
    // branch there would come back without m_at moving, and the loop would not end.
    void readParagraph()
    {
        Block& paragraph = add(Block::Kind::Paragraph);
        while (m_at < m_lines.size()) {
            const std::string_view line = m_lines[m_at];
            bool unused = false;
            if (isBlank(line) || startsWith(line, "#") || isFence(line) || startsWith(line, "|")
                || startsWith(line, "<!--") || itemMarker(line, unused) > 0)
                break;
            if (!paragraph.text.empty())
                paragraph.text += ' ';
            paragraph.text += trimmed(line);
            ++m_at;
        }
    }

    std::string_view m_source;
    Page& m_page;
    std::vector<std::string>& m_errors;
    std::vector<std::string_view> m_lines;
    size_t m_at = 0;
};

// Where the emphasis that `mark` opens at `at` closes, or npos: the marks hug the text
// they enclose, so that "a * b" stays as it is.
size_t closingOf(std::string_view text, size_t at, std::string_view mark)
{
    const size_t inside = at + mark.size();
    if (inside >= text.size() || text[inside] == ' ')
        return std::string_view::npos;
    // Searching from inside + 1 leaves at least one character between the marks. In "*a*" the
    // opening is at 0 and the closing is found at 2.
    size_t close = text.find(mark, inside + 1);
    while (close != std::string_view::npos && text[close - 1] == ' ')
        close = text.find(mark, close + 1);
    return close;
}

} // namespace

// Adds to `page` and `errors` rather than clearing them, and returns true when this source added
// no fault. `text` needs to live only for the duration of the call.
bool parsePage(std::string_view text, std::string_view sourceName, Page& page,
    std::vector<std::string>& errors)
{
    Reader reader(text, sourceName, page, errors);
    return reader.read();
}

// Goes from left to right and tries an escape, code, emphasis and then a link or picture at each
// position; what fits none of them is text. The content of a span is stored as written and is not
// split further here.
std::vector<Span> parseSpans(std::string_view text)
{
    std::vector<Span> spans;
    // Pieces of text in a row go into one span, so adding single characters below does not make a
    // span for each.
    auto addText = [&spans](std::string_view piece) {
        if (spans.empty() || spans.back().kind != Span::Kind::Text)
            spans.push_back({Span::Kind::Text, "", ""});
        spans.back().text += piece;
    };
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        // Tested first, so that \* or \` cannot open a span. A backslash before a letter, or at
        // the very end, stays as text.
        if (c == '\\' && at + 1 < text.size()
            && std::ispunct(static_cast<unsigned char>(text[at + 1]))) {
            addText(text.substr(at + 1, 1));
            at += 2;
            continue;
        }
        if (c == '`') {
            size_t run = 0;
            while (at + run < text.size() && text[at + run] == '`')
                ++run;
            const std::string mark(run, '`');
            size_t close = text.find(mark, at + run);
            // A longer run of backticks does not close a shorter one.
            while (close != std::string_view::npos && close + run < text.size()
                && text[close + run] == '`')
                close = text.find(mark, close + run + 1);
            // The whole run becomes text and is stepped over, so no shorter run within it is tried
            // as an opening.
            if (close == std::string_view::npos) {
                addText(mark);
                at += run;
                continue;
            }
            std::string_view code = text.substr(at + run, close - at - run);
            // One blank on each side is dropped, which lets code begin or end with a backtick: "``
            // a`b ``" has run = 2 and close = 7, and gives "a`b".
            if (code.size() >= 2 && code.front() == ' ' && code.back() == ' ')
                code = code.substr(1, code.size() - 2);
            spans.push_back({Span::Kind::Code, std::string(code), ""});
            at = close + run;
            continue;
        }
        if (c == '*') {
            const std::string_view mark = startsWith(text.substr(at), "**") ? "**" : "*";
            const size_t close = closingOf(text, at, mark);
            // When nothing closes the mark, control falls through and adds a single *. For "**a*"
            // the second star is then tried by itself and gives the emphasis a.
            if (close != std::string_view::npos) {
                spans.push_back({mark.size() == 2 ? Span::Kind::Strong : Span::Kind::Emphasis,
                    std::string(text.substr(at + mark.size(), close - at - mark.size())), ""});
                at = close + mark.size();
                continue;
            }
        }
        const bool picture = c == '!' && at + 1 < text.size() && text[at + 1] == '[';
        if (c == '[' || picture) {
            // `open` is the index of the [ in both cases. For "![Map](map.png)" it is 1, middle is
            // 5 and close is 14, which gives the text "Map" and the target "map.png".
            const size_t open = at + (picture ? 1 : 0);
            const size_t middle = text.find("](", open);
            const size_t close = middle == std::string_view::npos ? middle : text.find(')', middle);
            if (close != std::string_view::npos) {
                spans.push_back({picture ? Span::Kind::Picture : Span::Kind::Link,
                    std::string(text.substr(open + 1, middle - open - 1)),
                    std::string(text.substr(middle + 2, close - middle - 2))});
                at = close + 1;
                continue;
            }
        }
        // Works byte by byte; a character of several bytes comes out whole because addText appends
        // its bytes to the same span.
        addText(text.substr(at, 1));
        ++at;
    }
    return spans;
}

// The views point into `text`, which must outlive them. A final newline adds no empty line: "a\n"
// gives one line, "a\n\nb" gives three, and an empty text gives none.
std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Letters and digits are kept in lower case, and each run of other characters becomes one hyphen:
// "Files & folders" gives "files-folders".
std::string anchorOf(std::string_view heading)
{
    std::string anchor;
    for (const char c : heading) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            anchor += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!anchor.empty() && anchor.back() != '-')
            anchor += '-';
    }
    // Removes the hyphen left by punctuation at the end, as in "Why?". A heading with no letter or
    // digit gives an empty anchor.
    while (!anchor.empty() && anchor.back() == '-')
        anchor.pop_back();
    return anchor;
}

} // namespace manual
