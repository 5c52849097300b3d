// Breaking a cell's text into the lines that fit its width: at blanks where it can, inside
// a word that is wider than the cell, at every line break of the text; what does not fit
// the lines allowed ends in an ellipsis.
#pragma once

#include "host/report/text_measure.h"

#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

/// The ellipsis that ends a text cut short ("…").
inline constexpr std::string_view Ellipsis = "\xE2\x80\xA6";
/// As `maxLines`: as many lines as the text needs.
inline constexpr int AllLines = std::numeric_limits<int>::max();

/// The lines of `text` within `width` twips, at most `maxLines` (at least one line, even
/// for an empty text). A text that needs more lines ends its last line in an ellipsis.
std::vector<std::string> wrapText(
    std::string_view text, int width, const TextMeasure& measure, bool bold, int maxLines);

/// How many lines `text` needs within `width`, counting no further than `maxLines`.
int linesNeeded(
    std::string_view text, int width, const TextMeasure& measure, bool bold, int maxLines);

} // namespace host::report
