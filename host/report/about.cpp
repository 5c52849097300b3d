// The About block's lines, its text and its pages.
#include "host/report/about.h"

#include "host/qbe/condition_words.h"
#include "host/report/text_wrap.h"

#include <algorithm>

namespace host::report {

namespace {

std::string fieldName(const AnswerField& field)
{
    return field.table + " " + field.field;
}

/// "ARTIST.DB: Name, ArtistId; ALBUM.DB: AlbumId", the tables in the order they first
/// come, each with its fields once.
std::string tablesAndFields(const std::vector<AnswerField>& fields)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> tables;
    for (const auto& field : fields) {
        // A search through a vector keeps the tables in first-come order, which a std::map would
        // replace by alphabetical order.
        auto table = std::find_if(tables.begin(), tables.end(),
            [&](const auto& entry) { return entry.first == field.table; });
        if (table == tables.end())
            table = tables.insert(tables.end(), {field.table, {}});
        if (std::find(table->second.begin(), table->second.end(), field.field)
            == table->second.end())
            table->second.push_back(field.field);
    }
    std::string text;
    for (const auto& [table, names] : tables) {
        text += (text.empty() ? "" : "; ") + table + ":";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? " " : ", ") + names[i];
    }
    return text;
}

/// The cells of one line of a block, split at the "|" outside double quotes.
std::vector<std::string> cellsOf(std::string_view line)
{
    // Starting with one empty cell keeps back() valid and gives even an empty line one cell.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A backslash is copied together with the character after it, so an escaped quote doesn't
        // switch `quoted` and an escaped bar doesn't split the cell. The backslash stays in the
        // cell's text.
        if (c == '\\' && i + 1 < line.size()) {
            cells.back() += line.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == '|' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    // Trimming also removes the "\r" that a line ending in "\r\n" keeps after the split at "\n".
    for (auto& cell : cells) {
        const auto first = cell.find_first_not_of(" \t");
        const auto last = cell.find_last_not_of(" \t\r");
        cell = first == std::string::npos ? std::string() : cell.substr(first, last - first + 1);
    }
    return cells;
}

} // namespace

// In each block the first line with a "|" is the header and the lines below it are matched to it
// by column. "ARTIST.DB | Name | ArtistId" above " | | > 5" gives one field: ARTIST.DB, ArtistId,
// filter "> 5". The type keeps its default, as the text doesn't tell it.
std::vector<AnswerField> answerFieldsOfText(std::string_view text)
{
    std::vector<AnswerField> fields;
    std::vector<std::string> header;
    std::size_t start = 0;
    // With `<=` a text that ends in a newline gives one more, empty line, which does no harm;
    // `start` then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.find('|') == std::string_view::npos) {
            header.clear(); // a blank line (or a keyword line) ends a block
            continue;
        }
        auto cells = cellsOf(line);
        if (header.empty()) {
            header = std::move(cells);
            // Only what follows the last colon names the table: ":WORK:ARTIST.DB" becomes
            // "ARTIST.DB".
            const auto colon = header.front().rfind(':');
            if (colon != std::string::npos)
                header.front() = header.front().substr(colon + 1);
            continue;
        }
        // Column 0 holds the table's name in the header, so fields start at 1. A row longer or
        // shorter than the header is read only as far as both reach.
        for (std::size_t i = 1; i < cells.size() && i < header.size(); ++i) {
            if (!cells[i].empty() && !header[i].empty())
                fields.push_back({header.front(), header[i], cells[i]});
        }
    }
    return fields;
}

// Conditions go straight into the result, while summaries wait in a list of their own, because the
// join lines must come between the two.
std::vector<AboutLine> aboutLines(const AnswerContext& answer, int64_t rows)
{
    std::vector<AboutLine> lines;
    lines.push_back({"Working set", answer.workingSet});
    lines.push_back({"Time", answer.time});
    lines.push_back({"Tables and fields", tablesAndFields(answer.fields)});
    // Collected in a pass of its own, since a summary may stand before some of the fields it
    // groups by and its words need them all.
    std::vector<std::string> groups; // the fields a summary groups by
    for (const auto& field : answer.fields) {
        if (roleOf(field) == FieldRole::Group
            && std::find(groups.begin(), groups.end(), field.field) == groups.end())
            groups.push_back(field.field);
    }
    std::vector<AboutLine> summaries;
    bool conditions = false;
    for (const auto& field : answer.fields) {
        if (field.filter.find_first_not_of(' ') == std::string::npos)
            continue;
        const FieldRole role = roleOf(field);
        std::vector<std::string> others;
        // A grouping field is not listed among its own others; a summary or calculation gets every
        // group, even one of the same name.
        for (const auto& group : groups) {
            if (role != FieldRole::Group || group != field.field)
                others.push_back(group);
        }
        const auto meaning
            = host::qbe::describeFilter(field.filter, {field.field, field.type, 255}, others);
        // Error words, when there are any, replace the description, so a filter that can't be put
        // into words still gets a line.
        std::string words = meaning.errorWords.empty() ? meaning.words : meaning.errorWords;
        // A summary's words name their field themselves ("count of AlbumId per Name").
        if (role != FieldRole::Group && words.rfind(field.field + " ", 0) == 0)
            words.erase(0, field.field.size() + 1);
        if (words.empty())
            continue; // a check mark alone
        // The line already starts with table and field, so a condition's words had the field's
        // name cut off above: "AlbumId is over 5" would be shown as "is over 5".
        AboutLine line {
            "Condition", fieldName(field) + ": " + field.filter + " \xE2\x80\x94 " + words};
        if (role != FieldRole::Group) {
            line.label = role == FieldRole::Calculation ? "Calculation" : "Summary";
            summaries.push_back(std::move(line));
        } else {
            lines.push_back(std::move(line));
            conditions = true;
        }
    }
    // Summaries and calculations don't count as conditions, so an answer with nothing else still
    // gets this line.
    if (!conditions)
        lines.push_back({"Conditions", "none: every row of the joined tables"});
    for (const auto& join : answer.joins)
        lines.push_back({"Join",
            join.leftTable + " " + join.leftField + " = " + join.rightTable + " "
                + join.rightField});
    for (const auto& path : answer.joinPaths)
        lines.push_back({"Join path", path});
    // An answer with a single field gets no join line at all.
    if (answer.joins.empty() && answer.fields.size() > 1)
        lines.push_back({"Join", "none: the fields come from one table"});
    if (summaries.empty())
        lines.push_back({"Summaries", "none: one row for each distinct combination of values"});
    lines.insert(lines.end(), summaries.begin(), summaries.end());
    lines.push_back({"Rows", std::to_string(rows)});
    return lines;
}

std::string aboutText(const std::vector<AboutLine>& lines)
{
    std::string text(AboutTitle);
    text += '\n';
    for (const auto& line : lines)
        text += line.label + ": " + line.text + '\n';
    return text;
}

std::vector<PageContent> aboutPages(
    const std::vector<AboutLine>& lines, const PageSetup& sheet, const TextMeasure& measure)
{
    constexpr int LabelWidth = 2200;
    constexpr int Gap = 120;
    constexpr int TitleHeight = 600;
    const int lineHeight = measure.lineHeight();
    // The floor keeps a usable column on a narrow sheet. A width of 12000 with margins of 1000
    // leaves 12000 - 2000 - 2200 - 120 = 7680.
    const int textWidth = std::max(1000, sheet.width - 2 * sheet.margin - LabelWidth - Gap);
    std::vector<PageContent> pages;
    int y = 0;
    // Adding a page may move the others in memory, so the code below goes through pages.back()
    // each time and holds no reference to a page.
    const auto newPage = [&] {
        PageContent page;
        page.width = sheet.width;
        page.height = sheet.height;
        pages.push_back(std::move(page));
        y = sheet.margin;
    };
    newPage();
    TextBlock title;
    title.box = {sheet.margin, y, sheet.width - 2 * sheet.margin, TitleHeight};
    title.lines = {std::string(AboutTitle)};
    title.lineHeight = TitleHeight;
    title.bold = true;
    title.points = CellPoints * 1.5;
    pages.back().texts.push_back(std::move(title));
    y += TitleHeight;
    pages.back().rules.push_back({sheet.margin, y, sheet.width - sheet.margin, y, colors::Black});
    y += Gap;
    for (const auto& line : lines) {
        auto wrapped = wrapText(line.text, textWidth, measure, false, 1000);
        const int height = static_cast<int>(wrapped.size()) * lineHeight;
        // A block is not split: when it would cross the bottom margin, it moves to a new page as a
        // whole. The second test holds it back near the top of a page, where y is still about the
        // margin and another page would give hardly more room; without it a very tall block would
        // leave an empty page before it.
        if (y + height > sheet.height - sheet.margin && y > sheet.margin + TitleHeight)
            newPage();
        // The label is one line high and shares its top with the text, so it stands beside the
        // first wrapped line.
        TextBlock label;
        label.box = {sheet.margin, y, LabelWidth, lineHeight};
        label.lines = {line.label};
        label.lineHeight = lineHeight;
        label.bold = true;
        TextBlock text;
        text.box = {sheet.margin + LabelWidth + Gap, y, textWidth, height};
        text.lines = std::move(wrapped);
        text.lineHeight = lineHeight;
        pages.back().texts.push_back(std::move(label));
        pages.back().texts.push_back(std::move(text));
        // A third of a line separates the blocks: 80 for a line height of 240.
        y += height + lineHeight / 3;
    }
    return pages;
}

} // namespace host::report
