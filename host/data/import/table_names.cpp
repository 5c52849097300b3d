// Making table names the catalogue holds.
#include "host/data/import/table_names.h"

#include "host/base/text.h"

namespace host::data {

namespace {

constexpr std::size_t MaxStem = 8;

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isTaken(const std::string& name, const std::vector<std::string>& taken)
{
    for (const auto& other : taken) {
        if (equalsIgnoreCase(name, other))
            return true;
    }
    return false;
}

} // namespace

std::string tableNameFor(std::string_view name, const std::vector<std::string>& taken)
{
    std::string stem;
    for (char c : name) {
        if (isNameCharacter(c))
            stem += c;
        else if (!stem.empty() && stem.back() != '_')
            stem += '_';
    }
    stem = toUpper(stem.substr(0, MaxStem));
    while (!stem.empty() && stem.back() == '_')
        stem.pop_back();
    if (stem.empty())
        stem = "TABLE";
    std::string out = stem + ".DB";
    for (int number = 2; isTaken(out, taken); ++number) {
        const std::string suffix = std::to_string(number);
        out = stem.substr(0, MaxStem - suffix.size()) + suffix + ".DB";
    }
    return out;
}

} // namespace host::data
