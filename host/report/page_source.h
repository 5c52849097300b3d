// Whatever gives a report's pages one by one: the table frame's rows, the same rows in
// their groups, and the book that adds the chart and the About block to them. The
// report window shows them, and prints them and writes them to PDF alike.
#pragma once

#include "host/report/page_content.h"
#include "host/report/report_layout.h"

#include <cstdint>
#include <string>

namespace host::report {

class PageSource {
public:
    virtual ~PageSource() = default;
    /// The sheet the pages are laid out on.
    virtual PageSetup sheet() const = 0;
    virtual int64_t pageCount() = 0;
    /// What page `page` (from 0) shows. False, with the reason in lastError(), when it is
    /// past the last or can't be read.
    [[nodiscard]] virtual bool content(int64_t page, PageContent& content) = 0;
    virtual const std::string& lastError() const = 0;
};

} // namespace host::report
