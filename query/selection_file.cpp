// Reading and writing selection files with nlohmann-json.
#include "query/selection_file.h"

#include "query/settings_files.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace query {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

/// The text under `key` of a row; false when it is there but no text.
bool textOf(const json& row, const char* key, std::string& text)
{
    const auto found = row.find(key);
    // A missing key is no error here and leaves `text` as it was. A row without "filter" so keeps
    // its empty filter, while "filter": 5 fails the row. Callers that need a text have to test it
    // for empty themselves.
    if (found == row.end())
        return true;
    if (!found->is_string())
        return false;
    text = found->get<std::string>();
    return true;
}

/// The chart of a document; nullopt when it has none or it does not read.
std::optional<host::report::ChartSpec> chartOf(const json& document)
{
    const auto found = document.find("chart");
    if (found == document.end() || !found->is_object())
        return std::nullopt;
    host::report::ChartSpec chart;
    std::string kind;
    // A chart without "kind" gets this far with an empty `kind`, and chartKindNamed decides on it
    // like on any other name.
    if (!textOf(*found, "kind", kind) || !textOf(*found, "x", chart.x))
        return std::nullopt;
    const auto named = host::report::chartKindNamed(kind);
    if (!named)
        return std::nullopt;
    chart.kind = *named;
    const auto ys = found->find("y");
    if (ys != found->end()) {
        if (!ys->is_array())
            return std::nullopt;
        // One entry that is no text gives up the whole chart, not just that column. A missing "y"
        // is accepted and leaves the list empty.
        for (const json& y : *ys) {
            if (!y.is_string())
                return std::nullopt;
            chart.y.push_back(y.get<std::string>());
        }
    }
    return chart;
}

} // namespace

std::string selectionDocument(
    const std::vector<SelectionRow>& rows, const std::optional<host::report::ChartSpec>& chart)
{
    // ordered_json writes keys in the order they are put in, so "format" and "version" stand at
    // the top of the file; plain json would sort them by name.
    ordered_json list = ordered_json::array();
    for (const SelectionRow& row : rows)
        list.push_back({{"table", row.table}, {"field", row.field}, {"filter", row.filter}});
    ordered_json document
        = {{"format", SelectionFormat}, {"version", SelectionVersion}, {"rows", list}};
    if (chart)
        document["chart"] = {
            {"kind", host::report::chartKindName(chart->kind)}, {"x", chart->x}, {"y", chart->y}};
    // A text that is no valid UTF-8 has its bad bytes replaced rather than failing the file.
    return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

bool writeSelectionFile(const std::filesystem::path& file, const std::vector<SelectionRow>& rows,
    std::string& error, const std::optional<host::report::ChartSpec>& chart)
{
    return replaceFile(file, selectionDocument(rows, chart), 0644, error);
}

std::optional<std::vector<SelectionRow>> readSelectionFile(
    const std::filesystem::path& file, std::string& error)
{
    // Going through readSelection gives the same checks and the same reasons in `error`; the chart
    // is read too and then dropped.
    auto selection = readSelection(file, error);
    if (!selection)
        return std::nullopt;
    return std::move(selection->rows);
}

std::optional<Selection> readSelection(const std::filesystem::path& file, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // The existence test only picks the message. With `ec` it reports a failure as false
        // instead of throwing.
        error = std::filesystem::exists(file, ec) ? "it can't be read" : "there is no such file";
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    return parseSelection(text, error);
}

std::optional<Selection> parseSelection(std::string_view text, std::string& error)
{
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value,
    // which the next test catches.
    const json document = json::parse(text, nullptr, false);
    // The order matters: `document` is const, and looking up a key with [] on a const object is
    // only defined when the key is there, so contains() has to come first.
    if (document.is_discarded() || !document.is_object() || !document.contains("format")
        || document["format"] != SelectionFormat) {
        error = "it is no selection file";
        return std::nullopt;
    }
    const auto version = document.find("version");
    // The type is tested before the value, so "1" and 1.0 are refused like a missing version, and
    // so are 0 and negative numbers.
    if (version == document.end() || !version->is_number_integer() || *version < 1) {
        error = "it is no selection file";
        return std::nullopt;
    }
    // This comes before the rows are looked at, so a version 2 file with another layout is
    // reported as newer and not as having no rows.
    if (*version > SelectionVersion) {
        error = "a newer Velta wrote it";
        return std::nullopt;
    }
    const auto list = document.find("rows");
    if (list == document.end() || !list->is_array()) {
        error = "it has no rows";
        return std::nullopt;
    }
    std::vector<SelectionRow> rows;
    for (const json& entry : *list) {
        SelectionRow row;
        // textOf lets a missing "table" or "field" pass, so the tests for empty catch those. One
        // bad row refuses the whole document, while an empty list of rows is accepted.
        if (!entry.is_object() || !textOf(entry, "table", row.table)
            || !textOf(entry, "field", row.field) || !textOf(entry, "filter", row.filter)
            || row.table.empty() || row.field.empty()) {
            error = "a row of it has no table or field";
            return std::nullopt;
        }
        rows.push_back(std::move(row));
    }
    return Selection {std::move(rows), chartOf(document)};
}

} // namespace query
