// Column widths between what each column needs at least (its values that may not be
// cut, its header's widest word, a few characters of text) and what it would take on one
// line; the page turned, and pages across, only when the least does not fit. Number
// columns get the decimals their values need before they are measured.
#include "host/report/column_layout.h"

#include "host/base/text.h"
#include "host/report/text_wrap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace host::report {

namespace {

using data::FieldType;

/// Text columns keep room for this many characters before they wrap further.
constexpr int NarrowestText = 12;
/// Only this much of a long text is measured: more never fits on one line.
constexpr std::size_t MeasuredCodePoints = 400;
/// What a short row holds past its end.
const std::string NoValue;

struct Want {
    int least = 0; // narrower, and a value would be cut or a header word broken
    int whole = 0; // every value and the header on one line
};

/// The widest text the field's type can show, for types whose texts have one shape.
int widestOfType(FieldType type, const TextMeasure& measure)
{
    switch (type) {
    case FieldType::Date:
        return measure.width("0000-00-00", false);
    case FieldType::Time:
        return measure.width("00:00:00", false);
    case FieldType::Timestamp:
        return measure.width("0000-00-00 00:00:00", false);
    case FieldType::Logical:
        return std::max(measure.width("True", false), measure.width("False", false));
    default:
        return 0;
    }
}

int widestWord(std::string_view text, const TextMeasure& measure, bool bold)
{
    int widest = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        widest = std::max(widest, measure.width(text.substr(start, end - start), bold));
        start = end + 1;
    }
    return widest;
}

/// Number types whose values may have decimals.
bool hasDecimals(FieldType type)
{
    return type == FieldType::Number || type == FieldType::Money;
}

/// Money shows cents however round its values are.
constexpr int MoneyDecimals = 2;

/// The decimals column `index` shows: the most its sampled values need, within
/// MaxDecimals.
int decimalsOfColumn(
    std::size_t index, const std::vector<std::vector<std::string>>& sample, FieldType type)
{
    int decimals = type == FieldType::Money ? MoneyDecimals : 0;
    for (const auto& row : sample) {
        if (index < row.size())
            decimals = std::max(decimals, std::min(MaxDecimals, decimalsOf(row[index])));
    }
    return decimals;
}

Want wantOf(const data::FieldDef& field, std::size_t index,
    const std::vector<std::vector<std::string>>& sample, int decimals, const TextMeasure& measure)
{
    const CellKind kind = cellKind(field.type);
    Want want;
    int values = widestOfType(field.type, measure);
    for (const auto& row : sample) {
        const std::string& value = index < row.size() ? row[index] : NoValue;
        int width = 0;
        if (decimals > 0)
            width = measure.width(withDecimals(value, decimals), false);
        else if (value.size() <= MeasuredCodePoints)
            width = measure.width(value, false);
        else
            width = measure.width(utf8Prefix(value, MeasuredCodePoints), false);
        values = std::max(values, width);
    }
    const int header = measure.width(field.name, true);
    const int headerWord = widestWord(field.name, measure, true);
    want.whole = std::max(header, values) + 2 * CellPadding;
    const int narrowText = measure.width(std::string(NarrowestText, 'n'), false);
    want.least
        = std::max(headerWord, kind == CellKind::Text ? std::min(values, narrowText) : values)
        + 2 * CellPadding;
    return want;
}

int leastOf(const std::vector<std::size_t>& fields, const std::vector<Want>& wants)
{
    int sum = 0;
    for (std::size_t field : fields)
        sum += wants[field].least;
    return sum;
}

int wholeOf(const std::vector<std::size_t>& fields, const std::vector<Want>& wants)
{
    int sum = 0;
    for (std::size_t field : fields)
        sum += wants[field].whole;
    return sum;
}

/// Widths for `fields` within `body`: every column its whole width when they all fit,
/// else each clamp(level, least, whole) with the highest level that fits. When even the
/// least is too wide (one column wider than the page), all shrink alike.
ColumnBand fill(std::vector<std::size_t> fields, const std::vector<Want>& wants, int body)
{
    ColumnBand band;
    band.fields = std::move(fields);
    const auto widthsAt = [&](int level) {
        std::vector<int> widths;
        for (std::size_t field : band.fields)
            widths.push_back(std::clamp(level, wants[field].least, wants[field].whole));
        return widths;
    };
    const auto sum = [](const std::vector<int>& widths) {
        return std::accumulate(widths.begin(), widths.end(), 0);
    };
    if (wholeOf(band.fields, wants) <= body) {
        for (std::size_t field : band.fields)
            band.widths.push_back(wants[field].whole);
        return band;
    }
    const int least = leastOf(band.fields, wants);
    if (least > body) {
        for (std::size_t field : band.fields)
            band.widths.push_back(std::max(
                1, static_cast<int>(static_cast<int64_t>(wants[field].least) * body / least)));
        return band;
    }
    int fits = 0;
    int tooWide = 0;
    for (std::size_t field : band.fields)
        tooWide = std::max(tooWide, wants[field].whole + 1);
    while (tooWide - fits > 1) {
        const int middle = fits + (tooWide - fits) / 2;
        if (sum(widthsAt(middle)) <= body)
            fits = middle;
        else
            tooWide = middle;
    }
    band.widths = widthsAt(fits);
    return band;
}

/// Columns in `order` split into pages across, each within `body` at its columns' least,
/// every page after the first beginning with `repeated`.
std::vector<std::vector<std::size_t>> split(const std::vector<std::size_t>& order,
    const std::vector<Want>& wants, int body, std::size_t repeated)
{
    std::vector<std::vector<std::size_t>> bands;
    std::vector<std::size_t> current;
    int used = 0;
    for (std::size_t field : order) {
        // A page across takes at least one column besides the repeated one.
        if (!current.empty() && used + wants[field].least > body) {
            bands.push_back(std::move(current));
            current = {repeated};
            used = wants[repeated].least;
        }
        current.push_back(field);
        used += wants[field].least;
    }
    bands.push_back(std::move(current));
    return bands;
}

} // namespace

CellKind cellKind(data::FieldType type)
{
    switch (type) {
    case FieldType::Number:
    case FieldType::Money:
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoIncrement:
        return CellKind::Number;
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::Logical:
        return CellKind::Fixed;
    case FieldType::Alpha:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
    case FieldType::Binary:
        break;
    }
    return CellKind::Text;
}

int ColumnBand::width() const
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

int decimalsOf(std::string_view display)
{
    const std::size_t point = display.find('.');
    if (point == std::string_view::npos || display.find_first_of("eE") != std::string_view::npos)
        return 0;
    return static_cast<int>(display.size() - point - 1);
}

std::string withDecimals(std::string_view display, int decimals)
{
    if (display.empty() || display.find_first_of("eE") != std::string_view::npos)
        return std::string(display);
    const int own = decimalsOf(display);
    if (own > MaxDecimals) {
        // More digits than a column shows: rounded, as the value reads, to the most it shows.
        char rounded[64];
        std::snprintf(rounded, sizeof rounded, "%.*f", MaxDecimals,
            std::strtod(std::string(display).c_str(), nullptr));
        return rounded;
    }
    std::string text(display);
    if (own >= decimals)
        return text;
    if (own == 0)
        text += '.';
    text.append(static_cast<std::size_t>(decimals - own), '0');
    return text;
}

ColumnLayout layoutColumns(const std::vector<data::FieldDef>& fields,
    const std::vector<std::vector<std::string>>& sample, const TextMeasure& measure,
    BodyWidths body, std::size_t repeated)
{
    ColumnLayout layout;
    if (fields.empty()) {
        layout.bands.emplace_back();
        return layout;
    }
    repeated = std::min(repeated, fields.size() - 1);
    std::vector<Want> wants;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        layout.decimals.push_back(
            hasDecimals(fields[i].type) ? decimalsOfColumn(i, sample, fields[i].type) : 0);
        wants.push_back(wantOf(fields[i], i, sample, layout.decimals.back(), measure));
        all.push_back(i);
    }
    const bool canTurn = body.turned > body.upright;
    const int whole = wholeOf(all, wants);
    layout.landscape = canTurn && whole > body.upright;
    const int width = layout.landscape ? body.turned : body.upright;
    if (leastOf(all, wants) <= width) {
        layout.bands.push_back(fill(all, wants, width));
    } else {
        // The repeated column leads every page across, the first one too.
        std::vector<std::size_t> order {repeated};
        for (std::size_t i : all) {
            if (i != repeated)
                order.push_back(i);
        }
        for (auto& fieldsAcross : split(order, wants, width, repeated))
            layout.bands.push_back(fill(std::move(fieldsAcross), wants, width));
    }

    for (ColumnBand& band : layout.bands) {
        for (std::size_t c = 0; c < band.fields.size(); ++c) {
            const int room = band.widths[c] - 2 * CellPadding;
            band.headerLines = std::max(band.headerLines,
                linesNeeded(fields[band.fields[c]].name, room, measure, true, AllLines));
        }
        layout.headerLines = std::max(layout.headerLines, band.headerLines);
    }
    layout.sampleLines.reserve(sample.size() * layout.bands.size());
    for (const auto& row : sample) {
        for (ColumnBand& band : layout.bands) {
            layout.sampleLines.push_back(linesOfRow(band, fields, row, measure));
            band.rowLines = std::max(band.rowLines, layout.sampleLines.back());
            layout.rowLines = std::max(layout.rowLines, band.rowLines);
        }
    }
    return layout;
}

int linesOfRow(const ColumnBand& band, const std::vector<data::FieldDef>& fields,
    const std::vector<std::string>& row, const TextMeasure& measure)
{
    int lines = 1;
    for (std::size_t c = 0; c < band.fields.size(); ++c) {
        const std::size_t field = band.fields[c];
        if (field >= row.size() || cellKind(fields[field].type) != CellKind::Text)
            continue;
        const std::string& value = row[field];
        const int room = band.widths[c] - 2 * CellPadding;
        if (value.find_first_of("\r\n") == std::string::npos && measure.width(value, false) <= room)
            continue;
        lines = std::max(lines, linesNeeded(value, room, measure, false, AllLines));
    }
    return lines;
}

} // namespace host::report
