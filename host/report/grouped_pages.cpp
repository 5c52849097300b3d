// Group lines measured, paged so that no group starts at the foot of a page, and placed
// in the plain pages' columns.
#include "host/report/grouped_pages.h"

#include "host/report/text_wrap.h"

#include <algorithm>

namespace host::report {

namespace {

constexpr Rgb GroupHeaderColor {232, 232, 232};
constexpr Rgb OutlineColor {96, 96, 96};
constexpr Rgb RowRuleColor {208, 208, 208};
constexpr int OutlineThickness = 15;
constexpr int RowRuleThickness = 9;
constexpr int TotalRuleThickness = 30;
/// How far each group level's header stands in from the one outside it.
constexpr int LevelIndent = 240;
/// Lines of a group that must fit below its header on the page it starts on.
constexpr std::size_t LinesBelowHeader = 2;

using Kind = GroupLine::Kind;

} // namespace

GroupedPages::GroupedPages(ReportPages& pages)
    : m_pages(pages)
{
}

// Groups the rows, measures each line, then cuts the lines into runs that each fill one page down.
// m_heights runs parallel to the group lines and m_runStarts holds indexes into them, so content()
// and lineAt() rely on all three coming from the same build. Before a build there are no runs and
// so no pages.
bool GroupedPages::build(
    const std::vector<std::string>& groupBy, const ReportPages::TableOpener& openTable)
{
    const ReportObject* frame = m_pages.frame();
    data::TCursor cursor(m_pages.report().session());
    if (!frame || !(openTable ? openTable(cursor) : cursor.open(frame->tableName()))) {
        m_error = "the table can't be opened: " + cursor.status().message();
        return false;
    }
    if (!m_groups.build(cursor, groupBy, m_error))
        return false;

    const auto& lines = m_groups.lines();
    const std::size_t bands = m_pages.columns().bands.size();
    m_heights.clear();
    for (const auto& line : lines) {
        // One height serves all bands, so that a line stands at the same place on each of the
        // pages across that share its run.
        int most = 1;
        for (std::size_t band = 0; band < bands; ++band)
            most = std::max(most, linesOf(line, band));
        m_heights.push_back(m_pages.rowHeight(most));
    }
    // The room under the header band on the page across that leaves the least.
    int room = 0;
    for (std::size_t band = 0; band < bands; ++band) {
        // The chrome is laid out only to learn where the lines may start and end, and its content
        // is dropped. The page count isn't known before paging, so 1 is passed for it.
        PageContent scratch;
        int bottom = 0;
        const int top = m_pages.placeChrome(0, 1, band, scratch, bottom);
        room = band == 0 ? bottom - top : std::min(room, bottom - top);
    }
    // There is at least the grand total line, so the first run is never empty.
    m_runStarts = {0};
    int y = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The look-ahead decides only whether to break; y below grows by the line's own height
        // alone.
        int need = m_heights[i];
        if (lines[i].kind == Kind::Header) {
            // The header, the headers of the groups inside it, and the first lines below.
            std::size_t j = i + 1;
            // With heights of 300, a country header, a city header and two lines below need 1200.
            // At y 9000 in a room of 10000 that passes the end, so the country header opens a new
            // page and takes the city header along.
            while (j < lines.size() && lines[j].kind == Kind::Header)
                need += m_heights[j++];
            for (std::size_t k = 0; k < LinesBelowHeader && j < lines.size(); ++k)
                need += m_heights[j++];
        }
        // A block taller than the page counts as one full page, so it starts at the top of one and
        // runs on. The test of y keeps a line that is too tall by itself from leaving an empty run
        // before it.
        if (y > 0 && y + std::min(need, room) > room) {
            m_runStarts.push_back(i);
            y = 0;
        }
        y += m_heights[i];
    }
    return true;
}

int64_t GroupedPages::pageCount()
{
    return static_cast<int64_t>(m_runStarts.size() * m_pages.columns().bands.size());
}

int GroupedPages::labelWidth(const GroupLine& line, std::size_t bandIndex) const
{
    const ColumnBand& band = m_pages.columns().bands[bandIndex];
    int right = band.width();
    int x = 0;
    for (std::size_t c = 0; c < band.fields.size(); ++c) {
        // A header has no sums, so its label may use the whole band; a total's label stops at the
        // left edge of the first summed column.
        if (line.kind != Kind::Header && m_groups.isSummed(band.fields[c])) {
            right = std::min(right, x);
            break;
        }
        x += band.widths[c];
    }
    // For widths of 2000, 1500 and 1200 with the third column summed, a level 2 subtotal gets 3500
    // less its 240 indent and two paddings. When the first column is summed the result would be
    // negative, so the padding is the least width given.
    return std::max(CellPadding, right - indentOf(line) - CellPadding);
}

int GroupedPages::indentOf(const GroupLine& line)
{
    // The grand total has level 0 and is held at the indent of level 1; level 3 stands in 480
    // twips further.
    return CellPadding + std::max(0, line.level - 1) * LevelIndent;
}

std::string GroupedPages::labelOf(const GroupLine& line) const
{
    if (line.kind != Kind::Header)
        return m_groups.totalLabel(line);
    // A header names only its own level, as in "City: Seattle", because the headers above it name
    // the outer groups. Totals spell out the whole path instead.
    const std::size_t field = m_groups.groupFields()[static_cast<std::size_t>(line.level - 1)];
    const data::Value& value = line.values[field];
    return m_pages.fields()[field].name + ": "
        + (value.isBlank() ? std::string("(blank)") : value.display());
}

int GroupedPages::linesOf(const GroupLine& line, std::size_t bandIndex) const
{
    // Must measure with the same text, width and bold face that placeLine() wraps with, or the
    // label would take a different number of lines than its height allows.
    if (line.kind != Kind::Detail)
        return linesNeeded(
            labelOf(line), labelWidth(line, bandIndex), m_pages.measure(), true, AllLines);
    const ColumnBand& band = m_pages.columns().bands[bandIndex];
    int most = 1;
    for (std::size_t c = 0; c < band.fields.size(); ++c) {
        const std::size_t field = band.fields[c];
        // Only text cells can make a row taller; cells of other kinds are left out of the measure.
        if (cellKind(m_pages.fields()[field].type) != CellKind::Text)
            continue;
        most = std::max(most,
            linesNeeded(m_pages.cellText(field, line.values[field]),
                band.widths[c] - 2 * CellPadding, m_pages.measure(), false, AllLines));
    }
    return most;
}

void GroupedPages::placeLine(
    const GroupLine& line, std::size_t bandIndex, int y, int height, PageContent& out) const
{
    const ColumnBand& band = m_pages.columns().bands[bandIndex];
    const int left = sheet().margin;
    const int width = band.width();
    TextBlock label;
    label.lineHeight = m_pages.measure().lineHeight();
    label.bold = true;
    switch (line.kind) {
    case Kind::Detail:
        out.rules.push_back({left, y, left + width, y, RowRuleColor, RowRuleThickness});
        for (std::size_t c = 0; c < band.fields.size(); ++c) {
            const std::size_t field = band.fields[c];
            m_pages.placeCell(band, c, {left, y, 0, height},
                m_pages.cellText(field, line.values[field]), false, 0, linesOf(line, bandIndex),
                false, out);
        }
        // A detail row has no label, so it leaves before the label code that the other kinds
        // share.
        return;
    case Kind::Header:
        out.fills.push_back({{left, y, width, height}, GroupHeaderColor});
        break;
    case Kind::Subtotal:
    case Kind::GrandTotal: {
        out.rules.push_back({left, y, left + width, y, OutlineColor,
            line.kind == Kind::GrandTotal ? TotalRuleThickness : OutlineThickness});
        for (std::size_t c = 0; c < band.fields.size(); ++c) {
            const std::size_t field = band.fields[c];
            // Only the sums are placed as cells; the group values that the line also carries are
            // already in its label.
            if (m_groups.isSummed(field)) {
                m_pages.placeCell(band, c, {left, y, 0, height},
                    m_pages.cellText(field, line.values[field]), false, 0, 1, false, out);
                // Relies on placeCell() having just appended the text of this sum as the last one.
                out.texts.back().bold = true;
            }
        }
        break;
    }
    }
    // The label runs up to the first sum of this page across, on as many lines as it needs.
    const int room = labelWidth(line, bandIndex);
    label.box = {left + indentOf(line), y, room, height};
    label.lines = wrapText(labelOf(line), room, m_pages.measure(), true, AllLines);
    out.texts.push_back(std::move(label));
}

bool GroupedPages::content(int64_t page, PageContent& out)
{
    const std::size_t bands = m_pages.columns().bands.size();
    // Pages count from 0 in the code and from 1 in the message.
    if (page < 0 || page >= pageCount()) {
        m_error = "there is no page " + std::to_string(page + 1);
        return false;
    }
    // Pages go across first, then down: with 3 bands, page 5 is run 1, band 2.
    const auto run = static_cast<std::size_t>(page) / bands;
    const std::size_t band = static_cast<std::size_t>(page) % bands;
    int bottom = 0;
    std::vector<TextBlock> footer; // placed after the lines
    const int top = m_pages.placeChrome(page, pageCount(), band, out, bottom, &footer);
    // The outline also encloses the header band, which lies above the first line.
    const int tableTop = top - (m_pages.header() ? m_pages.bandHeight(band) : 0);
    const int left = sheet().margin;
    const int width = m_pages.columns().bands[band].width();
    // The background goes in before the lines because fills are painted in order and the group
    // headers must cover it. Its height is known only after the lines are placed, and it is kept
    // by index since adding fills can move the vector's elements.
    out.fills.push_back({{left, top, width, 0}, m_pages.frame()->color()});
    const std::size_t fill = out.fills.size() - 1;
    // The last run has no successor and goes on to the final line.
    const std::size_t end
        = run + 1 < m_runStarts.size() ? m_runStarts[run + 1] : m_groups.lines().size();
    int y = top;
    for (std::size_t i = m_runStarts[run]; i < end; ++i) {
        placeLine(m_groups.lines()[i], band, y, m_heights[i], out);
        y += m_heights[i];
    }
    out.fills[fill].box.height = y - top;
    const auto rule = [&](int x1, int y1, int x2, int y2) {
        out.rules.push_back({x1, y1, x2, y2, OutlineColor, OutlineThickness});
    };
    rule(left, tableTop, left + width, tableTop);
    rule(left, y, left + width, y);
    rule(left, tableTop, left, y);
    rule(left + width, tableTop, left + width, y);
    if (m_pages.header())
        rule(left, top, left + width, top);
    out.texts.insert(out.texts.end(), std::make_move_iterator(footer.begin()),
        std::make_move_iterator(footer.end()));
    return true;
}

// Repeats the vertical layout of content() without drawing the lines, so the two must step through
// the heights alike. The header band and the space below the last line give -1.
int64_t GroupedPages::lineAt(int64_t page, int y)
{
    const std::size_t bands = m_pages.columns().bands.size();
    if (page < 0 || page >= pageCount())
        return -1;
    const auto run = static_cast<std::size_t>(page) / bands;
    PageContent scratch;
    int bottom = 0;
    int top = m_pages.placeChrome(
        page, pageCount(), static_cast<std::size_t>(page) % bands, scratch, bottom);
    const std::size_t end
        = run + 1 < m_runStarts.size() ? m_runStarts[run + 1] : m_groups.lines().size();
    for (std::size_t i = m_runStarts[run]; i < end; ++i) {
        // The lower edge is excluded, so a point on the border of two lines belongs to the lower
        // one.
        if (y >= top && y < top + m_heights[i])
            return static_cast<int64_t>(i);
        top += m_heights[i];
    }
    return -1;
}

} // namespace host::report
