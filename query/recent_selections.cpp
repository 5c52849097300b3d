// The list of recent selection files is a JSON document in :PRIV::
//   {"format": "velta-recent-selections", "version": 1, "files": ["/home/ann/a.vsel", ...]}
#include "query/recent_selections.h"

#include "query/selection_file.h"
#include "query/settings_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace query {

namespace {

using nlohmann::json;

// Only written by add(); stored() goes by the "files" array alone.
constexpr std::string_view RecentFormat = "velta-recent-selections";

} // namespace

std::filesystem::path lastSelectionFile(const host::data::Aliases& aliases)
{
    return aliases.priv / "LAST.vsel";
}

std::filesystem::path selectionPath(const host::data::Aliases& aliases, const std::string& typed)
{
    // An absolute path keeps its folder, and an extension already typed stays: "sales" becomes
    // sales.vsel in :WORK:, while "sales.txt" keeps its name.
    std::filesystem::path file(typed);
    if (file.is_relative())
        file = aliases.work / file;
    if (!file.has_extension())
        file += SelectionExtension;
    return file;
}

std::string shownPath(const host::data::Aliases& aliases, const std::filesystem::path& file)
{
    // Works on the path text alone, without resolving symbolic links. With :WORK: at /data/work,
    // /data/work/q/a.vsel gives q/a.vsel, but /data/b.vsel gives ../b.vsel and so is shown in
    // full.
    const std::filesystem::path relative
        = file.lexically_normal().lexically_relative(aliases.work.lexically_normal());
    if (!relative.empty() && *relative.begin() != "..")
        return relative.string();
    return file.lexically_normal().string();
}

RecentSelections::RecentSelections(const host::data::Aliases& aliases)
    : m_list(aliases.priv / "RECENT.json")
{
}

std::vector<std::filesystem::path> RecentSelections::stored() const
{
    std::ifstream in(m_list, std::ios::binary);
    // With exceptions off, a missing, empty or malformed list parses to a discarded value, which
    // is no object, so the result is an empty list.
    const json document
        = json::parse(std::string((std::istreambuf_iterator<char>(in)), {}), nullptr, false);
    std::vector<std::filesystem::path> files;
    if (!document.is_object() || !document.contains("files") || !document["files"].is_array())
        return files;
    for (const json& entry : document["files"]) {
        // Entries that aren't strings are skipped without counting toward the limit.
        if (entry.is_string() && files.size() < MaxRecentSelections)
            files.emplace_back(entry.get<std::string>());
    }
    return files;
}

std::vector<std::filesystem::path> RecentSelections::files() const
{
    std::vector<std::filesystem::path> files = stored();
    std::erase_if(files, [](const std::filesystem::path& file) {
        std::error_code ec;
        // The error_code overload doesn't throw; a file whose status can't be read is left out.
        return !std::filesystem::is_regular_file(file, ec);
    });
    return files;
}

bool RecentSelections::add(const std::filesystem::path& file, std::string& error) const
{
    // Starts from stored(), not files(), so entries whose files are absent just now keep their
    // place.
    std::vector<std::filesystem::path> files = stored();
    // Erasing first keeps a file added again from appearing twice; a ninth distinct file pushes
    // out the last.
    std::erase(files, file);
    files.insert(files.begin(), file);
    if (files.size() > MaxRecentSelections)
        files.resize(MaxRecentSelections);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& entry : files)
        list.push_back(entry.string());
    const nlohmann::ordered_json document
        = {{"format", RecentFormat}, {"version", 1}, {"files", list}};
    // The replace handler substitutes bytes that aren't valid UTF-8, where dump() would otherwise
    // throw.
    return replaceFile(m_list,
        document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n", 0644,
        error);
}

} // namespace query
