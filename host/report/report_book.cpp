// The book's pages in order: About first when asked, the rows, the chart, About last.
#include "host/report/report_book.h"

#include <algorithm>

namespace host::report {

namespace {

/// How much of the sheet's height the chart takes below its title.
constexpr int ChartTitleHeight = 480;

} // namespace

ReportBook::ReportBook(PageSource& body, const TextMeasure& measure)
    : m_body(&body)
    , m_measure(measure)
{
}

void ReportBook::setAbout(std::vector<AboutLine> lines, bool first)
{
    m_about = std::move(lines);
    m_aboutFirst = first;
    // Pages made from the old lines are dropped here; aboutCount lays out the new ones when they
    // are next needed.
    m_aboutPages.clear();
}

// Lays the About lines out on demand and returns how many pages they take. The pages are kept
// until setAbout clears them or the body's sheet changes its width or height, since lines and
// pages then break elsewhere.
int64_t ReportBook::aboutCount()
{
    if (m_about.empty())
        return 0;
    const PageSetup sheet = m_body->sheet();
    if (m_aboutPages.empty() || sheet.width != m_aboutSheet.width
        || sheet.height != m_aboutSheet.height) {
        m_aboutPages = aboutPages(m_about, sheet, m_measure);
        m_aboutSheet = sheet;
    }
    return static_cast<int64_t>(m_aboutPages.size());
}

int64_t ReportBook::pageCount()
{
    return aboutCount() + m_body->pageCount() + (m_chart ? 1 : 0);
}

// Takes off the About pages that stand first and checks the rest against the body's range. With 2
// About pages first and 5 body pages, book page 3 is body page 1, and page 7 gives -1.
int64_t ReportBook::bodyPage(int64_t page)
{
    const int64_t first = m_aboutFirst ? aboutCount() : 0;
    const int64_t body = page - first;
    return body >= 0 && body < m_body->pageCount() ? body : -1;
}

// Being const, this can't lay out the About pages and counts those already laid out, so after
// setAbout a call of pageCount or content has to come first.
int64_t ReportBook::bookPage(int64_t bodyPage) const
{
    return bodyPage + (m_aboutFirst ? static_cast<int64_t>(m_aboutPages.size()) : 0);
}

// Takes the page count of each part off `at` in turn, so that `at` is the index within the part
// being tested. With 5 body pages, a chart and About last, page 6 reaches the About block as 0.
bool ReportBook::content(int64_t page, PageContent& out)
{
    const int64_t about = aboutCount();
    const int64_t body = m_body->pageCount();
    int64_t at = page;
    if (m_aboutFirst) {
        if (at < about) {
            out = m_aboutPages[static_cast<std::size_t>(at)];
            return true;
        }
        at -= about;
    }
    if (at >= 0 && at < body)
        return m_body->content(at, out);
    at -= body;
    if (m_chart && at == 0) {
        const PageSetup sheet = m_body->sheet();
        out = PageContent {};
        out.width = sheet.width;
        out.height = sheet.height;
        out.fills.push_back({{0, 0, sheet.width, sheet.height}, colors::White});
        TextBlock title;
        title.box = {sheet.margin, sheet.margin, sheet.width - 2 * sheet.margin, ChartTitleHeight};
        title.lines = {"Chart: " + m_chart->yTitle + " by " + m_chart->xTitle};
        title.lineHeight = ChartTitleHeight;
        title.bold = true;
        title.points = CellPoints * 1.4;
        out.texts.push_back(std::move(title));
        out.chart = m_chart;
        // The chart keeps the proportions it is drawn in on the screen.
        const int width = sheet.width - 2 * sheet.margin;
        // On A4 portrait with a margin of 720 the width is 10466 and 16/25 of it 6698, well under
        // the 14918 left below the title; on a low, wide sheet the room left can be the limit.
        const int height
            = std::min(sheet.height - 2 * sheet.margin - ChartTitleHeight, width * 16 / 25);
        out.chartBox = {sheet.margin, sheet.margin + ChartTitleHeight, width, height};
        return true;
    }
    at -= m_chart ? 1 : 0;
    if (!m_aboutFirst && at >= 0 && at < about) {
        out = m_aboutPages[static_cast<std::size_t>(at)];
        return true;
    }
    m_error = "there is no page " + std::to_string(page + 1);
    return false;
}

const std::string& ReportBook::lastError() const
{
    return m_error.empty() ? m_body->lastError() : m_error;
}

} // namespace host::report
