// What one page of a report shows, in twips from the top left corner of the sheet: the
// filled boxes, the rules and the texts with their lines already broken. The desktop
// paints it as it stands, on the screen, a printer or a PDF file alike.
#pragma once

#include "host/report/chart.h"
#include "host/report/report_layout.h"
#include "host/report/text_measure.h"

#include <optional>
#include <string>
#include <vector>

namespace host::report {

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const Box&, const Box&) = default;
};

enum class Align { Left, Center, Right };

struct TextBlock {
    Box box; // the lines stand centred in it from top to bottom
    std::vector<std::string> lines;
    int lineHeight = 0; // twips from one line to the next
    Align align = Align::Left;
    bool bold = false;
    double points = CellPoints;
    /// Below 1 for a value that may not be cut but is wider than its cell (a number
    /// wider than the sample showed): the font shrinks by this factor.
    double scale = 1;
};

struct Fill {
    Box box;
    Rgb color;
};

struct Rule {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    Rgb color;
    int thickness = 15; // twips
};

struct PageContent {
    int width = 0; // the sheet, turned when the report is
    int height = 0;
    std::vector<Fill> fills; // painted first, in order
    std::vector<Rule> rules; // then these
    std::vector<TextBlock> texts; // then the texts
    std::optional<ChartData> chart; // then a chart of the answer, drawn into chartBox
    Box chartBox;
};

} // namespace host::report
