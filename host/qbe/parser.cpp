// The line level of the QBE text: QUERY and ENDQUERY, keyword lines, headers and rows.
#include "host/qbe/parser.h"

#include "host/qbe/cell_parser.h"
#include "host/qbe/text_scan.h"

#include <vector>

namespace host::qbe {

using scan::Line;
using scan::Span;

namespace {

// Turns a query text into its answer name, field lists and table blocks, stopping at the first
// fault. parseQueryText clears both results and runs TextParser, which splits the text into
// numbered lines and walks them from QUERY to ENDQUERY. parseLine sends each line on as a keyword
// line, a header or a row. m_block ties rows to the header above them: a header sets it, and a
// blank or keyword line clears it. After a fault the query may hold what was read before it.
std::vector<Line> splitLines(std::string_view text)
{
    // The byte order mark goes first, or it would stand before QUERY and shift the columns of the
    // first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<Line> lines;
    std::size_t start = 0;
    int number = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.push_back(Line {number++, text.substr(start, i - start)});
        // CR LF is one line break; counting it as two would double the line numbers and put a
        // blank line, which closes a block, after every header.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The rest is added even when it is empty, so there is always a last line for parse to report
    // on.
    lines.push_back(Line {number, text.substr(start)});
    return lines;
}

class TextParser {
public:
    TextParser(QueryText& query, QueryError& error)
        : m_query(query)
        , m_error(error)
    {
    }

    bool parse(std::string_view text)
    {
        const std::vector<Line> lines = splitLines(text);
        std::size_t i = 0;
        while (i < lines.size() && scan::isBlank(lines[i].text))
            ++i;
        if (i == lines.size())
            return fail(
                lines.back(), lines.back().text.size(), ErrorCode::Syntax, "Expected QUERY.");
        const Span first = scan::trim(Span {lines[i].text, 0});
        if (!scan::startsWithWord(first.text, "query") || first.text.size() != 5)
            return fail(lines[i], first.offset, ErrorCode::Syntax, "Expected QUERY.");
        for (++i; i < lines.size(); ++i) {
            const Line& line = lines[i];
            const Span trimmed = scan::trim(Span {line.text, 0});
            // A blank line closes the block, so a row after it has no header. A block must have a
            // row before it closes.
            if (trimmed.text.empty()) {
                if (m_block && m_block->rows.empty())
                    return failNoRows(line);
                m_block = nullptr;
                continue;
            }
            if (scan::startsWithWord(trimmed.text, "endquery") && trimmed.text.size() == 8)
                return finish(lines, i);
            if (!parseLine(line, trimmed))
                return false;
        }
        return fail(
            lines.back(), lines.back().text.size(), ErrorCode::Syntax, "Expected ENDQUERY.");
    }

private:
    // Offsets count from the start of the untrimmed line. The result is false in every case, so
    // callers can return it directly.
    bool fail(const Line& line, std::size_t offset, ErrorCode code, std::string detail)
    {
        const Pos pos = line.at(offset);
        m_error.code = code;
        m_error.line = pos.line;
        m_error.column = pos.column;
        m_error.detail = std::move(detail);
        return false;
    }

    bool finish(const std::vector<Line>& lines, std::size_t endLine)
    {
        if (m_block && m_block->rows.empty())
            return failNoRows(lines[endLine]);
        // Blank lines may follow ENDQUERY; any other text is a fault.
        for (std::size_t i = endLine + 1; i < lines.size(); ++i) {
            const Span rest = scan::trim(Span {lines[i].text, 0});
            if (!rest.text.empty())
                return fail(
                    lines[i], rest.offset, ErrorCode::Syntax, "Expected nothing after ENDQUERY.");
        }
        return true;
    }

    // Needs an open block, since the message names its table. The place is the line where a row
    // was due, not the header.
    bool failNoRows(const Line& line)
    {
        return fail(line, 0, ErrorCode::Syntax,
            "Expected a row under the header of " + m_block->table + ".");
    }

    /// A keyword line ("ANSWER: ..."): true when `trimmed` starts with `keyword`.
    static bool isKeywordLine(std::string_view trimmed, std::string_view keyword)
    {
        return scan::startsWithWord(trimmed, keyword) && trimmed.size() > keyword.size()
            && trimmed[keyword.size()] == ':';
    }

    bool parseLine(const Line& line, Span trimmed)
    {
        // The bar is looked for first: a line that has one is read as a header or a row, even if
        // it begins with a keyword.
        const std::size_t bar = line.text.find('|');
        if (bar == std::string_view::npos) {
            for (std::string_view keyword : {"answer", "sort", "fieldorder"}) {
                if (!isKeywordLine(trimmed.text, keyword))
                    continue;
                if (m_block && m_block->rows.empty())
                    return failNoRows(line);
                m_block = nullptr;
                // The offset moves on with the text, past the keyword and its colon, so that
                // faults still get their column in the whole line.
                const std::size_t skip = keyword.size() + 1;
                return parseKeywordLine(line, keyword,
                    scan::trim(Span {trimmed.text.substr(skip), trimmed.offset + skip}));
            }
            return fail(line, trimmed.offset + trimmed.text.size(), ErrorCode::ExpectingSeparator,
                "Expected \"|\" after the table name.");
        }
        const Span firstCell = scan::trim(Span {line.text.substr(0, bar), 0});
        std::size_t keywordLength = 0;
        const CheckKind rowCheck = scan::checkKeyword(firstCell.text, keywordLength);
        // A row has nothing before its first bar, or a check keyword and nothing more. Any other
        // text there is a table name and starts a header.
        const bool isRow = firstCell.text.empty()
            || (rowCheck != CheckKind::None && keywordLength == firstCell.text.size());
        if (!isRow) {
            if (m_block && m_block->rows.empty())
                return failNoRows(line);
            return parseHeader(line, trimmed, firstCell, bar);
        }
        if (!m_block)
            return fail(line, 0, ErrorCode::ExpectingTableName,
                "A row needs a header line with the table name above it.");
        Row row;
        row.check = rowCheck;
        row.checkPos = line.at(firstCell.offset);
        row.pos = line.at(0);
        // The row joins the block only once all its cells have parsed.
        if (!parseRowCells(line, bar, row))
            return false;
        m_block->rows.push_back(std::move(row));
        return true;
    }

    // The trimmed text holds at least the bar found by the caller, so it has a last character to
    // test.
    bool parseHeader(const Line& line, Span trimmed, Span table, std::size_t bar)
    {
        if (trimmed.text.back() != '|')
            return fail(line, trimmed.offset + trimmed.text.size(), ErrorCode::ExpectingSeparator,
                "Expected \"|\" at the end of the header line.");
        Block block;
        block.table = std::string(table.text);
        block.tablePos = line.at(table.offset);
        const std::size_t end = trimmed.offset + trimmed.text.size() - 1; // the last bar
        std::size_t start = bar + 1;
        // The search finds a bar each time, because one stands at `end`. In "T|A|B|" the first bar
        // is at 1 and `end` is 5: A is read from 2, B from 4, and start 6 ends the loop. "T|"
        // starts past `end` and leaves no fields.
        while (start <= end) {
            std::size_t next = line.text.find('|', start);
            const Span name = scan::trim(Span {line.text.substr(start, next - start), start});
            if (name.text.empty())
                return fail(line, name.offset, ErrorCode::Syntax, "Expected a field name.");
            block.fields.push_back(FieldName {std::string(name.text), line.at(name.offset)});
            start = next + 1;
        }
        if (block.fields.empty())
            return fail(line, bar + 1, ErrorCode::Syntax, "Expected a field name.");
        m_query.blocks.push_back(std::move(block));
        // Taken after the push, which may move the blocks and leave an older pointer dangling.
        m_block = &m_query.blocks.back();
        return true;
    }

    /// Splits a row at the bars outside quotes; the blank piece after the last bar is
    /// no cell.
    bool parseRowCells(const Line& line, std::size_t firstBar, Row& row)
    {
        std::vector<Span> pieces;
        std::size_t start = firstBar + 1;
        bool quoted = false;
        std::size_t quoteAt = 0;
        for (std::size_t i = start; i < line.text.size(); ++i) {
            const char c = line.text[i];
            // A backslash takes the next character with it, inside quotes or out, so an escaped
            // quote or bar neither toggles quoting nor ends a cell.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
                // Set at closing quotes too, but if the line ends inside quotes the last one seen
                // is the one that opened.
                quoteAt = i;
            } else if (c == '|' && !quoted) {
                pieces.push_back(Span {line.text.substr(start, i - start), start});
                start = i + 1;
            }
        }
        if (quoted)
            return fail(line, quoteAt, ErrorCode::MissingQuote,
                "The quote that opens here has no closing quote.");
        // The closing bar of a row is optional: "|a|b" and "|a|b|" both give two cells. A blank
        // last cell does need its bar, as in "|a||".
        const Span last {line.text.substr(std::min(start, line.text.size())), start};
        if (!scan::isBlank(last.text))
            pieces.push_back(last);
        // Cells belong to fields by position, so the counts must agree. The fault is placed at the
        // first surplus cell, or at the end of the line when cells are lacking.
        if (pieces.size() != m_block->fields.size())
            return fail(line,
                pieces.size() > m_block->fields.size() ? pieces[m_block->fields.size()].offset
                                                       : line.text.size(),
                ErrorCode::InconsistentColumns,
                "The header of " + m_block->table + " has " + std::to_string(m_block->fields.size())
                    + " field(s); this row has " + std::to_string(pieces.size()) + " cell(s).");
        for (const Span& piece : pieces) {
            Cell cell;
            if (!parseCell(line, piece, cell, m_error))
                return false;
            row.cells.push_back(std::move(cell));
        }
        return true;
    }

    bool parseKeywordLine(const Line& line, std::string_view keyword, Span rest)
    {
        if (keyword == "answer") {
            // An empty name is refused below, so a name already present means an earlier ANSWER
            // line.
            if (!m_query.answer.empty())
                return fail(line, 0, ErrorCode::Syntax, "The query names its answer table twice.");
            if (rest.text.empty())
                return fail(line, rest.offset, ErrorCode::ExpectingTableName,
                    "Expected the answer table after ANSWER:.");
            m_query.answer = std::string(rest.text);
            m_query.answerPos = line.at(rest.offset);
            return true;
        }
        // parseFieldReferences adds at least one entry or fails, so a list with entries means that
        // its line was read before.
        auto& list = keyword == "sort" ? m_query.sort : m_query.fieldOrder;
        if (!list.empty())
            return fail(line, 0, ErrorCode::Syntax, "The query has this line twice.");
        return parseFieldReferences(line, rest, list);
    }

    /// "TABLE->FIELD, TABLE->"FIELD", FIELD": the field may be quoted.
    bool parseFieldReferences(const Line& line, Span rest, std::vector<FieldReference>& list)
    {
        std::size_t i = 0;
        const std::string_view text = rest.text;
        while (true) {
            while (i < text.size() && scan::isSpace(text[i]))
                ++i;
            FieldReference reference;
            // Taken after the spaces are skipped, so the position is that of the item's first
            // character.
            reference.pos = line.at(rest.offset + i);
            const std::size_t itemStart = i;
            std::string field;
            bool quoted = false;
            while (i < text.size() && text[i] != ',') {
                // Text in quotes is copied as it stands, so a comma or "->" within it is part of
                // the name.
                if (text[i] == '"') {
                    const std::size_t open = i++;
                    while (i < text.size() && text[i] != '"')
                        field += text[i++];
                    if (i == text.size())
                        return fail(line, rest.offset + open, ErrorCode::MissingQuote,
                            "The quote that opens here has no closing quote.");
                    ++i;
                    quoted = true;
                } else if (text.substr(i, 2) == "->" && !quoted && reference.table.empty()) {
                    // What was read so far turns out to be the table. Only the first arrow splits:
                    // "A->B->C" gives table A and field "B->C".
                    reference.table = std::string(scan::trim(Span {field, 0}).text);
                    field.clear();
                    i += 2;
                } else {
                    field += text[i++];
                }
            }
            reference.field = quoted ? field : std::string(scan::trim(Span {field, 0}).text);
            if (reference.field.empty())
                return fail(
                    line, rest.offset + itemStart, ErrorCode::Syntax, "Expected a field name.");
            list.push_back(std::move(reference));
            if (i >= text.size())
                return true;
            // Another item must follow the comma: "A," goes round once more, finds an empty name
            // and fails.
            ++i; // the comma
        }
    }

    QueryText& m_query;
    QueryError& m_error;
    // The block that takes rows, the last of m_query.blocks, or null when none is open.
    Block* m_block = nullptr;
};

} // namespace

bool parseQueryText(std::string_view text, QueryText& query, QueryError& error)
{
    // Repeated lines are recognised by members that are already filled, so contents left from an
    // earlier call would be taken for a first ANSWER or SORT line.
    query = QueryText {};
    error = QueryError {};
    return TextParser(query, error).parse(text);
}

} // namespace host::qbe
