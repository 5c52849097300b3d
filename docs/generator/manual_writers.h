// The manual in its two shipped forms: a manual page in man(7) markup, and HTML for the
// application's help browser and the installed documentation.
#pragma once

#include "docs/generator/manual_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace manual {

/// The manual page of `page` (a page with a title line), its footer naming `version`.
std::string roffPage(const Page& page, std::string_view version);

/// The page as one HTML document; each heading carries its anchor (anchorOf), and links to
/// other pages of the manual (`velta-query.7.md#writing-conditions`) lead to their HTML
/// (`velta-query.7.html#writing-conditions`).
std::string htmlPage(const Page& page, std::string_view version);

/// An HTML contents page of the manual: each page with its summary and its sections.
std::string htmlIndex(const std::vector<Page>& pages, std::string_view version);

} // namespace manual
