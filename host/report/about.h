// "About this answer": how an answer was computed, as lines of a label and a text. The
// printed report and its PDF end (or begin) with it on pages of its own, an XLSX export
// has it as the sheet "About", and `velta qbe --about` prints it.
#pragma once

#include "host/report/answer_context.h"
#include "host/report/page_content.h"
#include "host/report/report_layout.h"
#include "host/report/text_measure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

inline constexpr std::string_view AboutTitle = "About this answer";

struct AboutLine {
    std::string label; // "Working set", "Condition", ...
    std::string text;
};

/// The lines of the About block of an answer of `rows` rows: the working set, the time,
/// the tables and their fields, each condition as typed and in words, the join path, the
/// summaries and the row count.
std::vector<AboutLine> aboutLines(const AnswerContext& answer, int64_t rows);

/// The fields of a query text that its cells fill, each cell's text as its filter: what
/// the About block lists for a query that was written rather than composed.
std::vector<AnswerField> answerFieldsOfText(std::string_view text);

/// The block as plain text: the title, then a line "Label: text" each.
std::string aboutText(const std::vector<AboutLine>& lines);

/// The block laid out on pages of `sheet`, the title on the first.
std::vector<PageContent> aboutPages(
    const std::vector<AboutLine>& lines, const PageSetup& sheet, const TextMeasure& measure);

} // namespace host::report
