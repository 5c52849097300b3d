// Where suggested values go in a filter being typed: the last alternative, after the
// last comma or "or", when it is a plain value begun; and how a value taken from the
// list is written there so that the engine reads it as that value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace query {

/// The filter split where a suggested value would go.
struct SuggestionPlace {
    std::string head; // kept as typed, up to and with the last separator
    std::string prefix; // the value begun after it
};

/// Nullopt when the filter does not end in a plain value begun: nothing typed yet, or an
/// operator, keyword, quote, example element or wildcard.
std::optional<SuggestionPlace> suggestionPlace(std::string_view filter);

/// The filter with `value` in place of the value begun, quoted where the engine would
/// read the value otherwise (a comma, a keyword, a leading operator, wildcards, blanks
/// at either end).
std::string withSuggestion(const SuggestionPlace& place, std::string_view value);

} // namespace query
