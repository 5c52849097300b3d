// What one page of a report shows: the labels, the header band over the page's columns,
// the rows of its run with every text whole, and the grid around them.
#include "host/report/report_pages.h"
#include "host/report/text_wrap.h"

#include <algorithm>

namespace host::report {

namespace {

constexpr Rgb GridColor {96, 96, 96};
constexpr Rgb RowRuleColor {208, 208, 208};
constexpr int GridThickness = 15; // a pixel on the screen
constexpr int RowRuleThickness = 9;
/// What a page of an empty table shows under its header.
constexpr std::string_view NoRows = "No rows match.";
/// A text set smaller to fit its row shrinks by this factor a step, at most so many steps
/// (to a twentieth); what does not fit even then ends in an ellipsis.
constexpr double ShrinkStep = 0.9;
constexpr int ShrinkSteps = 28;

// `{page}` is not found inside `{pages}`, as the closing brace differs, so the order of the two
// calls doesn't matter. Each search goes on behind the digits just put in. On page 2 of 14, "Page
// {page} of {pages}" becomes "Page 2 of 14".
std::string withPageNumbers(std::string text, int64_t page, int64_t pages)
{
    const auto replace = [&text](std::string_view name, int64_t number) {
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            const std::string digits = std::to_string(number);
            text.replace(at, name.size(), digits);
            at += digits.size();
        }
    };
    replace("{page}", page);
    replace("{pages}", pages);
    return text;
}

/// A label's font follows its height: a title of 480 twips reads at 12 points.
double labelPoints(int height)
{
    // The limits hold from 320 twips down and from 640 up: 300 still gives 8 points, and 720 gives
    // 16.
    return std::clamp(height / 40.0, 8.0, 16.0);
}

/// Lines `from` to `from + count` of `lines`; one empty line when none is left.
std::vector<std::string> linesFrom(std::vector<std::string> lines, int from, int count)
{
    const auto begin = static_cast<std::size_t>(std::max(0, from));
    // Cells of one row differ in length: on a later page of a split row, a short cell has run out
    // and stays blank.
    if (begin >= lines.size())
        return {std::string()};
    const std::size_t end = std::min(lines.size(), begin + static_cast<std::size_t>(count));
    return {std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(begin)),
        std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(end))};
}

} // namespace

// Adds one cell's text to the page. `box` comes in at the band's left edge with the top and height
// of the row; the widths of the columns before this one move it right, and the column's own width
// replaces the one passed. Header and text cells wrap, other kinds stay on one line. `shrink` is
// set for body rows that were not measured.
void ReportPages::placeCell(const ColumnBand& band, std::size_t column, Box box,
    const std::string& text, bool header, int from, int lines, bool shrink, PageContent& out) const
{
    for (std::size_t c = 0; c < column; ++c)
        box.x += band.widths[c];
    box.x += CellPadding;
    box.width = band.widths[column] - 2 * CellPadding;
    TextBlock block;
    block.box = box;
    block.lineHeight = m_measure.lineHeight();
    block.bold = header;
    const CellKind kind = cellKind(m_fields[band.fields[column]].type);
    block.align = kind == CellKind::Number ? Align::Right : Align::Left;
    if (header || kind == CellKind::Text) {
        std::vector<std::string> wrapped = wrapText(text, box.width, m_measure, header, AllLines);
        if (!shrink || static_cast<int>(wrapped.size()) <= lines) {
            block.lines = linesFrom(std::move(wrapped), from, lines);
        } else {
            // A row of a fixed height: the text is set smaller until all of it fits.
            double scale = 1;
            bool fits = false;
            for (int step = 0; step < ShrinkSteps && !fits; ++step) {
                scale *= ShrinkStep;
                // The measure works at full size, so smaller text is wrapped to a box widened by
                // the same factor and then set at `scale`. A text that stays at three lines fits
                // room for two at the fourth step: 3 * 0.6561 is 1.97.
                wrapped = wrapText(
                    text, static_cast<int>(box.width / scale), m_measure, header, AllLines);
                fits = static_cast<double>(wrapped.size()) * scale <= lines;
            }
            // At the smallest scale, 0.9 to the 28th or about 0.052, one line of room holds 19
            // small ones; this last wrap is limited to as many as the row has room for.
            if (!fits)
                wrapped = wrapText(text, static_cast<int>(box.width / scale), m_measure, header,
                    static_cast<int>(lines / scale));
            block.scale = scale;
            block.lineHeight = std::max(1, static_cast<int>(block.lineHeight * scale));
            block.lines = std::move(wrapped);
        }
    } else {
        const int wide = m_measure.width(text, false);
        // A value that is not wrapped is scaled down to its column: 1200 wide in a box of 900 gets
        // 0.75. The max keeps the scale above zero where the padding uses up the whole column.
        if (wide > box.width && wide > 0)
            block.scale = static_cast<double>(std::max(1, box.width)) / wide;
        block.lines.push_back(text);
    }
    out.texts.push_back(std::move(block));
}

// Places the rows of `spot` from `top` down and returns their total height, which content needs
// for the frame's fill and the grid. rowAt adds up the same row heights, so a change here has to
// be made there too, or a point on the page is taken for the wrong row.
int ReportPages::placeRows(const PageSpot& spot,
    const std::vector<std::vector<data::Value>>& values, bool measured, int top,
    PageContent& out) const
{
    const ColumnBand& band = m_columns.bands[spot.band];
    const int left = sheet().margin;
    const int perPage = linesPerPage(spot.band);
    int y = top;
    for (std::size_t r = 0; r < values.size(); ++r) {
        const int lines = linesOf(spot.first + static_cast<int64_t>(r), spot.band, measured);
        // A row taller than a page shows the part of its lines that this page holds.
        const int from = spot.slice * perPage;
        const int shown = lines > perPage ? std::min(perPage, lines - from) : lines;
        const int height = rowHeight(shown);
        if (r > 0)
            out.rules.push_back({left, y, left + band.width(), y, RowRuleColor, RowRuleThickness});
        const auto& row = values[r];
        for (std::size_t c = 0; c < band.fields.size(); ++c) {
            const std::size_t field = band.fields[c];
            // A row with fewer values than the table has fields gets empty cells for the rest. The
            // width of 0 is a filler that placeCell replaces.
            placeCell(band, c, {left, y, 0, height},
                field < row.size() ? cellText(field, row[field]) : std::string(), false, from,
                shown, !measured, out);
        }
        y += height;
    }
    return y - top;
}

// Starts the page afresh and places what surrounds the rows: the white sheet, the labels and the
// header band. Returns the y where the rows begin and sets `bottom` to where the foot labels
// start. Those go to `footer` when it is given, so that content can add them after the texts of
// the rows.
int ReportPages::placeChrome(int64_t page, int64_t pages, std::size_t bandIndex, PageContent& out,
    int& bottom, std::vector<TextBlock>* footer) const
{
    const PageSetup setup = sheet();
    const int left = setup.margin;
    const int bodyWidth = setup.width - 2 * setup.margin;
    out = PageContent {};
    out.width = setup.width;
    out.height = setup.height;
    out.fills.push_back({{0, 0, setup.width, setup.height}, colors::White});

    // Labels after the frame in the layout stand at the foot of the page.
    int footerHeight = 0;
    bool below = false;
    for (const auto& object : m_report.objects()) {
        if (&object == m_frame)
            below = true;
        else if (below && object.kind() == ObjectKind::Label)
            footerHeight += object.height();
    }
    int y = setup.margin;
    // The foot labels are stacked downward, so their total height has to be known before the first
    // is placed: on a sheet 16838 high with a margin of 720, a single label of 400 starts at
    // 15718.
    int footerY = setup.height - setup.margin - footerHeight;
    bottom = footerY;
    bool headed = false;
    const auto placeHeader = [&] {
        // The band is placed at its own turn or at the frame's, whichever comes first, and
        // `headed` keeps it from being placed twice.
        if (!m_header || headed)
            return;
        const ColumnBand& band = m_columns.bands[bandIndex];
        const int height = bandHeight(bandIndex);
        out.fills.push_back({{left, y, band.width(), height}, m_header->color()});
        for (std::size_t c = 0; c < band.fields.size(); ++c)
            placeCell(band, c, {left, y, 0, height}, m_fields[band.fields[c]].name, true, 0,
                band.headerLines, false, out);
        y += height;
        headed = true;
    };
    below = false;
    for (const auto& object : m_report.objects()) {
        if (object.kind() == ObjectKind::Label) {
            TextBlock label;
            label.box = {left, below ? footerY : y, bodyWidth, object.height()};
            label.lines = {withPageNumbers(object.text(), page + 1, pages)};
            label.lineHeight = object.height();
            label.align = below ? Align::Center : Align::Left;
            label.bold = !below;
            label.points = labelPoints(object.height());
            (below && footer ? *footer : out.texts).push_back(std::move(label));
            (below ? footerY : y) += object.height();
        } else if (&object == m_header) {
            placeHeader();
        } else if (&object == m_frame) {
            // A band placed after its frame in the layout still heads it.
            placeHeader();
            below = true;
        }
    }
    return y;
}

// Draws the border and the rules between columns from `tableTop` to `y`, the end of the last row,
// which is why it runs after placeRows. A `headerBottom` of -1 stands for no header and leaves out
// the rule under it.
void ReportPages::placeGrid(
    std::size_t bandIndex, int tableTop, int headerBottom, int y, PageContent& out) const
{
    if (tableTop < 0 || y <= tableTop)
        return;
    const ColumnBand& band = m_columns.bands[bandIndex];
    const int left = sheet().margin;
    const int tableWidth = band.width();
    const auto rule = [&](int x1, int y1, int x2, int y2) {
        out.rules.push_back({x1, y1, x2, y2, GridColor, GridThickness});
    };
    int x = left;
    for (std::size_t c = 0; c + 1 < band.widths.size(); ++c) {
        x += band.widths[c];
        rule(x, tableTop, x, y);
    }
    rule(left, tableTop, left + tableWidth, tableTop);
    rule(left, y, left + tableWidth, y);
    rule(left, tableTop, left, y);
    rule(left + tableWidth, tableTop, left + tableWidth, y);
    if (headerBottom > tableTop)
        rule(left, headerBottom, left + tableWidth, headerBottom);
}

// Finds the row by going through the page's heights again as content does; of the chrome only the
// y it returns is used. A `y` on the header, on a label or below the last row gives -1. A row
// split over several pages is found on each of them.
int64_t ReportPages::rowAt(int64_t page, int y)
{
    if (page < 0 || page >= pageCount())
        return -1;
    const bool measured = rowsMeasured();
    const PageSpot spot = spotOf(page);
    PageContent scratch;
    int bottom = 0;
    int top = placeChrome(page, pageCount(), spot.band, scratch, bottom);
    const int perPage = linesPerPage(spot.band);
    for (int64_t r = 0; r < spot.count; ++r) {
        const int lines = linesOf(spot.first + r, spot.band, measured);
        const int from = spot.slice * perPage;
        const int height = rowHeight(lines > perPage ? std::min(perPage, lines - from) : lines);
        if (y >= top && y < top + height)
            return spot.first + r;
        top += height;
    }
    return -1;
}

bool ReportPages::content(int64_t page, PageContent& out)
{
    std::vector<std::vector<data::Value>> values;
    // The values are fetched before anything is placed, so on failure `out` is left as it was.
    if (!rows(page, values))
        return false;
    const bool measured = rowsMeasured();
    const PageSpot spot = spotOf(page);
    const PageSetup setup = sheet();
    const int left = setup.margin;
    int bottom = 0;
    std::vector<TextBlock> footer; // placed after the rows
    int y = placeChrome(page, pageCount(), spot.band, out, bottom, &footer);
    const int headerBottom = y;
    const int tableTop = y - (m_header ? bandHeight(spot.band) : 0);
    if (values.empty()) {
        // Nothing to border: the page says so under the header, and why where it is known.
        TextBlock none;
        const auto& answer = m_report.answer();
        none.lines = {std::string(NoRows)};
        if (answer && !answer->whyNoRows.empty())
            none.lines.push_back(answer->whyNoRows);
        none.box = {left + CellPadding, y, setup.width - 2 * setup.margin - 2 * CellPadding,
            rowHeight(static_cast<int>(none.lines.size()))};
        none.lineHeight = m_measure.lineHeight();
        out.texts.push_back(std::move(none));
    } else {
        // The fill goes in before the height of the rows is known. It is kept by index, which
        // stays good even if the vector grows, and gets its height once placeRows has returned.
        out.fills.push_back({{left, y, m_columns.bands[spot.band].width(), 0}, m_frame->color()});
        const std::size_t fill = out.fills.size() - 1;
        const int height = placeRows(spot, values, measured, y, out);
        out.fills[fill].box.height = height;
        y += height;
    }
    placeGrid(spot.band, tableTop, m_header ? headerBottom : -1, y, out);
    out.texts.insert(out.texts.end(), std::make_move_iterator(footer.begin()),
        std::make_move_iterator(footer.end()));
    return true;
}

} // namespace host::report
