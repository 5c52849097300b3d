// A chart of an answer: which kind, which field gives the categories (or the x values)
// and which give the series, and the values read from the answer's rows for it. Qt
// Charts draws it on the desktop, on paper and in PNG and SVG files; this part only
// chooses and reads, so that the command line and the tests need no display.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/values/field.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

enum class ChartKind { Bar, StackedBar, Line, Area, Pie, Scatter };

/// What a chart shows, as the user chose it; empty fields take the defaults.
struct ChartSpec {
    ChartKind kind = ChartKind::Bar;
    std::string x; // the category (or x) field
    std::vector<std::string> y; // the series' fields

    friend bool operator==(const ChartSpec&, const ChartSpec&) = default;
};

/// "bar", "stacked-bar", "line", "area", "pie", "scatter".
std::string_view chartKindName(ChartKind kind);
std::optional<ChartKind> chartKindNamed(std::string_view name);
/// Every kind, in the order the chart view offers them.
const std::vector<ChartKind>& chartKinds();

/// Categories a bar or pie chart shows at most; the rest are summed into "Other".
inline constexpr std::size_t MaxChartCategories = 12;
/// Points a line, area or scatter series keeps at most; past it every nth row is kept.
inline constexpr std::size_t MaxChartPoints = 5000;
inline constexpr std::string_view OtherCategory = "Other";

struct ChartSeries {
    std::string name;
    std::vector<double> values; // one per category or per x value
};

/// The values of a chart, ready to draw.
struct ChartData {
    enum class Axis { Category, Time, Number };
    ChartKind kind = ChartKind::Bar;
    Axis axis = Axis::Category;
    std::string xTitle; // the x field's name
    std::string yTitle; // the series' field, or "Values" for several
    std::vector<std::string> categories; // Category axis
    std::vector<double> xs; // Time (milliseconds since 1970, UTC) and Number axes
    std::vector<ChartSeries> series;
};

/// The chart's settings with their defaults filled in for the table's fields: the first
/// text or date field as the category (the first number for a scatter), the number fields
/// as series (one for a pie). False, with the reason, when a named field is missing or is
/// of a type that can't take its place, or when there is no number to show.
bool resolveChart(const std::vector<data::FieldDef>& fields, ChartSpec& spec, std::string& error);

/// Reads the cursor's table into the chart `spec` asks for (resolved first). Rows with
/// the same category add up; past MaxChartCategories the largest stay, in their order,
/// and the rest become "Other". False, with the reason, when the settings do not fit the
/// table or a row can't be read.
bool chartData(data::TCursor& cursor, ChartSpec spec, ChartData& data, std::string& error);

} // namespace host::report
