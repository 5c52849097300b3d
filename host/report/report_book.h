// Everything a report prints, page after page: its rows (plain or in their groups), a
// page with the chart of the answer when one was chosen, and the About block at the end
// or, when the page set-up asks, at the start. The report window shows, prints and
// exports these pages; `velta qbe --format pdf` prints them.
#pragma once

#include "host/report/about.h"
#include "host/report/chart.h"
#include "host/report/page_source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host::report {

class ReportBook final : public PageSource {
public:
    /// `body` gives the rows' pages; it and `measure` must outlive the book.
    ReportBook(PageSource& body, const TextMeasure& measure);

    void setBody(PageSource& body) { m_body = &body; }
    PageSource& body() const { return *m_body; }
    /// The chart page, after the rows; none without a chart.
    void setChart(std::optional<ChartData> chart) { m_chart = std::move(chart); }
    const std::optional<ChartData>& chart() const { return m_chart; }
    /// The About block's lines (none: no About pages), before the rows when `first`.
    void setAbout(std::vector<AboutLine> lines, bool first);
    bool aboutFirst() const { return m_aboutFirst; }

    PageSetup sheet() const override { return m_body->sheet(); }
    int64_t pageCount() override;
    [[nodiscard]] bool content(int64_t page, PageContent& content) override;
    const std::string& lastError() const override;

    /// The body's page that book page `page` is; -1 for a chart or About page.
    int64_t bodyPage(int64_t page);
    /// The book page of the body's page `page`.
    int64_t bookPage(int64_t bodyPage) const;

private:
    int64_t aboutCount();

    PageSource* m_body;
    const TextMeasure& m_measure;
    std::optional<ChartData> m_chart;
    std::vector<AboutLine> m_about;
    bool m_aboutFirst = false;
    std::vector<PageContent> m_aboutPages; // laid out on the sheet they were made for
    PageSetup m_aboutSheet;
    std::string m_error;
};

} // namespace host::report
