// The pages of a report whose rows stand in their groups: under the header band, a
// header line where a group starts, its rows, a subtotal line where it ends and the
// grand total at the end, in the columns, labels and header band of the plain pages.
// A group never starts in the last lines of a page: its header goes to the next page
// when fewer than two of its lines would follow it.
#pragma once

#include "host/report/group_totals.h"
#include "host/report/page_source.h"
#include "host/report/report_pages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host::report {

class GroupedPages final : public PageSource {
public:
    /// The rows of `pages` (open) grouped by `groupBy`; `pages` must outlive these.
    explicit GroupedPages(ReportPages& pages);

    /// Reads and groups the rows (opened through `openTable` when given, as for
    /// ReportPages::open). False, with the reason in lastError(), when a field is missing
    /// or a row can't be read.
    [[nodiscard]] bool build(
        const std::vector<std::string>& groupBy, const ReportPages::TableOpener& openTable = {});
    const GroupedRows& groups() const { return m_groups; }

    PageSetup sheet() const override { return m_pages.sheet(); }
    int64_t pageCount() override;
    [[nodiscard]] bool content(int64_t page, PageContent& content) override;
    const std::string& lastError() const override { return m_error; }

    /// The line shown at `y` twips down page `page`; -1 when none is there.
    int64_t lineAt(int64_t page, int y);

private:
    /// Lines a group's line takes in `band`.
    int linesOf(const GroupLine& line, std::size_t band) const;
    /// A header's or a total's text, and the room it has in `band`, from its indent up to
    /// the first sum.
    std::string labelOf(const GroupLine& line) const;
    int labelWidth(const GroupLine& line, std::size_t band) const;
    static int indentOf(const GroupLine& line);
    void placeLine(
        const GroupLine& line, std::size_t band, int y, int height, PageContent& out) const;

    ReportPages& m_pages;
    GroupedRows m_groups;
    std::vector<int> m_heights; // each line's height, the tallest of its pages across
    std::vector<std::size_t> m_runStarts; // the first line of each run of pages across
    std::string m_error;
};

} // namespace host::report
