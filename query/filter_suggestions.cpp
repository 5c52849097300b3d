// The place of a suggestion in a filter, and the value written there.
#include "query/filter_suggestions.h"

#include "host/qbe/text_scan.h"

#include <array>

namespace query {

namespace {

// Splits a filter at its last separator and later joins a chosen value to the part before it.
// suggestionPlace returns the head and the value begun, or nothing where no suggestion fits;
// withSuggestion drops the begun value and writes the chosen one after the head, in quotes if
// needsQuotes asks for them. Both directions use this keyword list: a begun keyword gets no
// suggestions, and a value that starts with one is quoted.
constexpr std::array<std::string_view, 9> Keywords
    = {"not", "blank", "like", "today", "or", "calc", "check", "checkplus", "checkdescending"};

bool isBlankChar(char c)
{
    return c == ' ' || c == '\t';
}

using host::qbe::scan::startsWithWord;

bool startsWithKeyword(std::string_view text)
{
    for (auto keyword : Keywords) {
        if (startsWithWord(text, keyword))
            return true;
    }
    return false;
}

/// True for a value the engine reads as something else unless it is quoted.
bool needsQuotes(std::string_view value)
{
    // The empty test must come first, because front() and back() are undefined on an empty view.
    if (value.empty() || isBlankChar(value.front()) || isBlankChar(value.back()))
        return true;
    if (std::string_view("<>=_\"").find(value.front()) != std::string_view::npos)
        return true;
    if (value.find_first_of(",|\"\\@") != std::string_view::npos
        || value.find("..") != std::string_view::npos)
        return true;
    if (startsWithKeyword(value))
        return true;
    // " or " inside would split it into alternatives.
    for (std::size_t at = 0; (at = value.find(' ', at)) != std::string_view::npos; ++at) {
        // For "Salt or Pepper" the blank at 4 is followed by the word "or", so the value is
        // quoted.
        if (startsWithWord(value.substr(at + 1), "or"))
            return true;
    }
    return false;
}

} // namespace

std::optional<SuggestionPlace> suggestionPlace(std::string_view filter)
{
    // The last separator outside quotes: a comma, or "or" as a word between blanks.
    std::size_t valueStart = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < filter.size(); ++i) {
        const char c = filter[i];
        // A backslash takes the next character with it, so an escaped quote does not open or close
        // a quoted part and an escaped comma does not separate.
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        // In "A or B" the blank at 1 starts the separator and valueStart becomes 4, the blank
        // after "or". Without that second blank "or" is not yet a separator.
        if (c == ',')
            valueStart = i + 1;
        else if (isBlankChar(c) && startsWithWord(filter.substr(i + 1), "or")
            && i + 3 < filter.size() && isBlankChar(filter[i + 3]))
            valueStart = i + 3;
    }
    if (quoted)
        return std::nullopt;
    // Blanks after the separator go to the head, so they are kept when the value is replaced: "A
    // or B" gives "A or " and "B".
    std::size_t begin = valueStart;
    while (begin < filter.size() && isBlankChar(filter[begin]))
        ++begin;
    const std::string_view prefix = filter.substr(begin);
    if (prefix.empty()
        || std::string_view("<>=!_\"\\").find(prefix.front()) != std::string_view::npos
        || startsWithKeyword(prefix) || prefix.find("..") != std::string_view::npos
        || prefix.find('@') != std::string_view::npos)
        return std::nullopt;
    SuggestionPlace place;
    place.head = std::string(filter.substr(0, begin));
    place.prefix = std::string(prefix);
    return place;
}

std::string withSuggestion(const SuggestionPlace& place, std::string_view value)
{
    if (!needsQuotes(value))
        return place.head + std::string(value);
    std::string quoted = "\"";
    for (char c : value) {
        // Uses the same backslash escape that suggestionPlace skips over, so a quote inside the
        // value does not end it.
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return place.head + quoted + "\"";
}

} // namespace query
