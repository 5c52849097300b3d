// Making table names the catalogue holds: stems cut to 8 characters, told apart by a
// suffix from a hash of the whole name.
#include "host/data/import/table_names.h"

#include "host/base/text.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>

namespace host::data {

namespace {

constexpr std::size_t MaxStem = 8;
constexpr std::size_t MaxSuffix = MaxStem - 1;

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/// The name in upper case, letters, digits and '_', without '_' at its end.
std::string sanitized(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (isNameCharacter(c))
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "TABLE" : toUpper(out);
}

/// `digits` characters of 0-9 and A-Z from the FNV-1a hash of `text`.
std::string hashSuffix(std::string_view text, std::size_t digits)
{
    uint64_t hash = 14695981039346656037ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    std::string out;
    for (std::size_t i = 0; i < digits; ++i) {
        out += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[hash % 36];
        hash /= 36;
    }
    return out;
}

struct Entry {
    std::string stem; // the sanitized name, cut to 8
    bool whole = false; // the sanitized name was not cut
    std::string key; // what the suffix is a hash of
    std::size_t suffix = 0; // its length; 0 for none
    std::string name;
};

} // namespace

std::vector<std::string> tableNamesFor(const std::vector<SourceName>& sources)
{
    std::vector<Entry> entries;
    std::map<std::string, std::vector<std::size_t>> byStem;
    for (const auto& source : sources) {
        const std::string full = sanitized(source.name);
        Entry entry;
        entry.stem = full.substr(0, MaxStem);
        while (entry.stem.size() > 1 && entry.stem.back() == '_')
            entry.stem.pop_back();
        entry.whole = full.size() <= MaxStem;
        entry.key = source.name;
        byStem[entry.stem].push_back(entries.size());
        entries.push_back(std::move(entry));
    }
    // Sources whose stems are alike: the one whose name is its stem keeps it, the others
    // take a suffix, of their qualified name where two names are the same.
    for (const auto& [stem, members] : byStem) {
        if (members.size() < 2)
            continue;
        std::size_t wholes = 0;
        for (std::size_t i : members)
            wholes += entries[i].whole ? 1U : 0U;
        for (std::size_t i : members) {
            if (entries[i].whole && wholes == 1)
                continue;
            entries[i].suffix = 2;
            for (std::size_t other : members) {
                if (other != i && sources[other].name == sources[i].name)
                    entries[i].key = sources[i].qualifier + "/" + sources[i].name;
            }
        }
    }
    // Names that still meet take longer suffixes, all of them at once.
    for (bool clash = true; clash;) {
        std::map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            auto& entry = entries[i];
            entry.name = entry.stem;
            if (entry.suffix > 0)
                entry.name = entry.stem.substr(0, MaxStem - entry.suffix)
                    + hashSuffix(entry.key, entry.suffix);
            byName[entry.name].push_back(i);
        }
        clash = false;
        for (const auto& [name, members] : byName) {
            if (members.size() < 2)
                continue;
            // A name of its own is kept against one with a suffix.
            bool suffixed = false;
            for (std::size_t i : members)
                suffixed = suffixed || entries[i].suffix > 0;
            for (std::size_t i : members) {
                if ((entries[i].suffix > 0 || !suffixed) && entries[i].suffix < MaxSuffix) {
                    entries[i].suffix = std::max<std::size_t>(entries[i].suffix + 1, 2);
                    clash = true;
                }
            }
        }
    }
    std::vector<std::string> names;
    std::map<std::string, int> seen;
    for (const auto& entry : entries) {
        // Only the same source given twice gets this far alike: numbered in order.
        const int repeat = seen[entry.name]++;
        names.push_back(repeat == 0
                ? entry.name + ".DB"
                : entry.name.substr(0, MaxStem - 1) + std::to_string(repeat + 1) + ".DB");
    }
    return names;
}

} // namespace host::data
