// Choosing a chart's fields and reading its values from the answer.
#include "host/report/chart.h"

#include "host/base/text.h"
#include "host/report/column_layout.h"
#include "host/report/table_rows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

namespace host::report {

namespace {

using data::FieldDef;
using data::FieldType;

struct KindName {
    ChartKind kind;
    std::string_view name;
};
// Serves the lookups in both directions and sets the order of chartKinds(). A kind without an
// entry here would be named "bar" and could not be found by name.
constexpr KindName KindNames[]
    = {{ChartKind::Bar, "bar"}, {ChartKind::StackedBar, "stacked-bar"}, {ChartKind::Line, "line"},
        {ChartKind::Area, "area"}, {ChartKind::Pie, "pie"}, {ChartKind::Scatter, "scatter"}};

// Asks the column layout's own sorting of types, so a chart and the report's columns agree on what
// is a number.
bool isNumber(FieldType type)
{
    return cellKind(type) == CellKind::Number;
}

bool isDate(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Timestamp;
}

// Only for choosing an x field when none is named; resolveChart accepts more types, numbers among
// them, for a named one.
bool isCategory(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo || isDate(type);
}

/// The field named `name`, exactly or else without case; null when there is none.
const FieldDef* fieldNamed(const std::vector<FieldDef>& fields, std::string_view name)
{
    // The exact pass runs first, so with fields "NAME" and "Name" a request for "Name" gets the
    // second one.
    for (const auto& field : fields) {
        if (field.name == name)
            return &field;
    }
    for (const auto& field : fields) {
        if (host::equalsIgnoreCase(field.name, name))
            return &field;
    }
    return nullptr;
}

// Compares exactly, which is enough once resolveChart has put the answer's own spelling into the
// spec. A name that isn't found gives the size, which is no valid index.
std::size_t indexOf(const std::vector<FieldDef>& fields, const std::string& name)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return i;
    }
    return fields.size();
}

/// Milliseconds since 1970 of a date ("yyyy-mm-dd") or timestamp; nullopt for another text.
std::optional<double> timeOf(const std::string& text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const int read = std::sscanf(
        text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    // Three numbers are a date, six a date with its full time. "2024-05-01 10:30" reads five and
    // is refused.
    if (read != 3 && read != 6)
        return std::nullopt;
    using namespace std::chrono;
    // Plain calendar arithmetic without a time zone, so each day has 86400 seconds: "1970-01-02
    // 00:00:01" gives 86401000.
    const sys_days days {std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month))
        / std::chrono::day(static_cast<unsigned>(day))};
    const double seconds = static_cast<double>(days.time_since_epoch().count()) * 86400.0
        + hour * 3600.0 + minute * 60.0 + second;
    return seconds * 1000.0;
}

/// Keeps the categories with the largest totals, in their order, and sums the rest
/// into "Other".
void boundCategories(ChartData& data)
{
    if (data.categories.size() <= MaxChartCategories)
        return;
    // Absolute values are added, so a category of +50 in one series and -50 in another weighs 100,
    // not 0.
    std::vector<double> weight(data.categories.size(), 0);
    for (const auto& series : data.series) {
        for (std::size_t i = 0; i < series.values.size(); ++i)
            weight[i] += std::fabs(series.values[i]);
    }
    std::vector<std::size_t> order(weight.size());
    std::iota(order.begin(), order.end(), std::size_t {0});
    // The stable sort lets the earlier category win among equal weights.
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return weight[a] > weight[b]; });
    std::vector<bool> kept(weight.size(), false);
    // One place is left for "Other": with a limit of 5, eight categories become the four heaviest
    // and "Other". The early return ensures that `order` is long enough.
    for (std::size_t i = 0; i + 1 < MaxChartCategories; ++i)
        kept[order[i]] = true;
    std::vector<std::string> categories;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (kept[i])
            categories.push_back(data.categories[i]);
    }
    categories.emplace_back(OtherCategory);
    // Each series is cut down by the same `kept` flags as the names, with the rest added last, so
    // value i still belongs to category i.
    for (auto& series : data.series) {
        std::vector<double> values;
        double other = 0;
        for (std::size_t i = 0; i < series.values.size(); ++i) {
            if (kept[i])
                values.push_back(series.values[i]);
            else
                other += series.values[i];
        }
        values.push_back(other);
        series.values = std::move(values);
    }
    data.categories = std::move(categories);
}

/// Sorts the points by x, adds up the values of one x, and keeps every nth point past
/// MaxChartPoints.
void orderPoints(ChartData& data, bool addUp)
{
    // Positions are sorted rather than the points, so that the x values and every series can be
    // read in one common order.
    std::vector<std::size_t> order(data.xs.size());
    std::iota(order.begin(), order.end(), std::size_t {0});
    std::stable_sort(order.begin(), order.end(),
        [&](std::size_t a, std::size_t b) { return data.xs[a] < data.xs[b]; });
    std::vector<double> xs;
    std::vector<std::vector<double>> values(data.series.size());
    for (const std::size_t i : order) {
        // After sorting, equal x values are neighbours, so looking at the last one kept is enough.
        const bool same = addUp && !xs.empty() && xs.back() == data.xs[i];
        if (!same)
            xs.push_back(data.xs[i]);
        for (std::size_t s = 0; s < data.series.size(); ++s) {
            if (same)
                values[s].back() += data.series[s].values[i];
            else
                values[s].push_back(data.series[s].values[i]);
        }
    }
    // The added 1 keeps the result within the limit: for a limit of 1000, 2500 points give a step
    // of 3 and 834 points. Values between the steps are dropped, not added to a neighbour.
    const std::size_t step = xs.size() > MaxChartPoints ? xs.size() / MaxChartPoints + 1 : 1;
    data.xs.clear();
    for (std::size_t i = 0; i < xs.size(); i += step)
        data.xs.push_back(xs[i]);
    // The same step as for the x values, or the series would no longer line up with them.
    for (std::size_t s = 0; s < data.series.size(); ++s) {
        data.series[s].values.clear();
        for (std::size_t i = 0; i < xs.size(); i += step)
            data.series[s].values.push_back(values[s][i]);
    }
}

} // namespace

std::string_view chartKindName(ChartKind kind)
{
    for (const auto& entry : KindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return "bar";
}

std::optional<ChartKind> chartKindNamed(std::string_view name)
{
    for (const auto& entry : KindNames) {
        if (host::equalsIgnoreCase(entry.name, name))
            return entry.kind;
    }
    return std::nullopt;
}

const std::vector<ChartKind>& chartKinds()
{
    // Built from KindNames on the first call and kept until the program ends, so callers may hold
    // the reference.
    static const std::vector<ChartKind> kinds = [] {
        std::vector<ChartKind> all;
        for (const auto& entry : KindNames)
            all.push_back(entry.kind);
        return all;
    }();
    return kinds;
}

// Fills in what the spec leaves out and replaces given names by the answer's spelling. It works on
// the spec in place, so after a failure x may already be changed.
bool resolveChart(const std::vector<FieldDef>& fields, ChartSpec& spec, std::string& error)
{
    const bool scatter = spec.kind == ChartKind::Scatter;
    // Without a name the first suitable field in the answer's order is taken: a number for a
    // scatter chart, a text or date for the others.
    if (spec.x.empty()) {
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& field) {
            return scatter ? isNumber(field.type) : isCategory(field.type);
        });
        if (found == fields.end()) {
            error = scatter ? "a scatter chart needs a number field for its x axis"
                            : "the answer has no text or date field for the categories";
            return false;
        }
        spec.x = found->name;
    } else {
        const FieldDef* x = fieldNamed(fields, spec.x);
        if (!x) {
            error = "the answer has no field " + spec.x;
            return false;
        }
        if (x->type == FieldType::Binary || x->type == FieldType::FormattedMemo) {
            error = x->name + " can't be the categories of a chart";
            return false;
        }
        spec.x = x->name;
    }
    if (spec.y.empty()) {
        for (const auto& field : fields) {
            // The x field is left out, or a chart over a number would also plot that field against
            // itself.
            if (isNumber(field.type) && field.name != spec.x)
                spec.y.push_back(field.name);
        }
        // Only the automatic choice is cut to one series; several named ones reach the pie check
        // below and fail there.
        if (spec.kind == ChartKind::Pie && spec.y.size() > 1)
            spec.y.resize(1);
        if (spec.y.empty()) {
            error = "the answer has no number field to chart";
            return false;
        }
    } else {
        for (auto& name : spec.y) {
            const FieldDef* y = fieldNamed(fields, name);
            if (!y) {
                error = "the answer has no field " + name;
                return false;
            }
            if (!isNumber(y->type)) {
                error = y->name + " is no number field: a chart's series are numbers";
                return false;
            }
            name = y->name;
        }
    }
    if (spec.kind == ChartKind::Pie && spec.y.size() != 1) {
        error = "a pie chart shows one series";
        return false;
    }
    return true;
}

// The spec is taken by value, so the names filled in here don't reach the caller's. When the spec
// can't be resolved, `data` stays untouched.
bool chartData(data::TCursor& cursor, ChartSpec spec, ChartData& data, std::string& error)
{
    const auto& fields = cursor.schema().fields;
    if (!resolveChart(fields, spec, error))
        return false;
    const std::size_t x = indexOf(fields, spec.x);
    std::vector<std::size_t> ys;
    for (const auto& name : spec.y)
        ys.push_back(indexOf(fields, name));

    data = {};
    data.kind = spec.kind;
    data.xTitle = spec.x;
    data.yTitle = spec.y.size() == 1 ? spec.y.front() : std::string("Values");
    for (const auto& name : spec.y)
        data.series.push_back({name, {}});
    // These kinds place their points by value, so a date or number field gives them a scale. Bars
    // and pies treat even a number as a category name.
    const bool points = spec.kind == ChartKind::Line || spec.kind == ChartKind::Area
        || spec.kind == ChartKind::Scatter;
    if (points && isDate(fields[x].type))
        data.axis = ChartData::Axis::Time;
    else if (points && isNumber(fields[x].type))
        data.axis = ChartData::Axis::Number;

    // Finds a category's place by name; data.categories itself keeps the order in which the rows
    // bring them.
    std::map<std::string, std::size_t> categoryIndex;
    const bool read = forEachRow(cursor, [&](const std::vector<data::Value>& row) {
        const data::Value& key = row[x];
        std::size_t at = 0;
        if (data.axis == ChartData::Axis::Category) {
            const std::string name = key.isBlank() ? std::string("(blank)") : key.display();
            const auto [entry, added] = categoryIndex.emplace(name, data.categories.size());
            if (added) {
                // The map took the list's size before this line as the new category's index, so
                // the name must be appended exactly once. The zeros keep every series as long as
                // the list.
                data.categories.push_back(name);
                for (auto& series : data.series)
                    series.values.push_back(0);
            }
            at = entry->second;
        } else {
            // A row without a usable x has no place on the scale and is passed over; returning
            // true goes on to the next row.
            if (key.isBlank())
                return true;
            const auto value = data.axis == ChartData::Axis::Time ? timeOf(key.text())
                                                                  : std::optional(key.number());
            if (!value)
                return true;
            // Every row becomes a point of its own here; orderPoints later merges those with the
            // same x.
            at = data.xs.size();
            data.xs.push_back(*value);
            for (auto& series : data.series)
                series.values.push_back(0);
        }
        // Rows of one category add up and blanks add nothing: 2, blank and 3 give 5.
        for (std::size_t s = 0; s < ys.size(); ++s) {
            if (!row[ys[s]].isBlank())
                data.series[s].values[at] += row[ys[s]].number();
        }
        return true;
    });
    // The callback returns true on every path, so a false result comes from the reading itself;
    // `data` may then hold part of the rows.
    if (!read) {
        error = cursor.status().message();
        return false;
    }
    // Done after the last row, since the totals and the order depend on all of them. A scatter
    // chart keeps points of equal x apart.
    if (data.axis == ChartData::Axis::Category)
        boundCategories(data);
    else
        orderPoints(data, spec.kind != ChartKind::Scatter);
    return true;
}

} // namespace host::report
