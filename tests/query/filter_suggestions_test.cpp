// Where a suggested value goes in the filter being typed, and how it is written there so
// that the engine reads it as that value.
#include "query/filter_suggestions.h"

#include <gtest/gtest.h>

namespace {

using query::suggestionPlace;
using query::withSuggestion;

TEST(FilterSuggestions, TheLastValueBegunTakesTheSuggestion)
{
    struct Case {
        const char* filter;
        // The part of the filter that the suggestion replaces, not the whole filter: for "Jazz or
        // Ro" it is "Ro".
        const char* prefix; // nullptr: no suggestion
        const char* value;
        const char* taken;
    } cases[] = {
        {"Ro", "Ro", "Rock", "Rock"},
        {"Jazz or Ro", "Ro", "Rock And Roll", "Jazz or Rock And Roll"},
        {"Jazz, Ro", "Ro", "Rock", "Jazz, Rock"},
        {"Oregon", "Oregon", "Oregon Coast", "Oregon Coast"},
        {"Ste", "Ste", "Steven Tyler, Joe Perry", "\"Steven Tyler, Joe Perry\""},
        {"o", "o", "or", "\"or\""},
        {"Ro", "Ro", "Rock or Roll", "\"Rock or Roll\""},
        {"AC", "AC", "AC/DC \"Live\"", "\"AC/DC \\\"Live\\\"\""},
        {"", nullptr, nullptr, nullptr},
        {"Jazz or ", nullptr, nullptr, nullptr},
        {">5", nullptr, nullptr, nullptr},
        {"not Ro", nullptr, nullptr, nullptr},
        {"Ro..", nullptr, nullptr, nullptr},
        {"\"Ro", nullptr, nullptr, nullptr},
        {"_a", nullptr, nullptr, nullptr},
        {"calc", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto place = suggestionPlace(c.filter);
        // Cases without a prefix must stop here, because they have no place to dereference and no
        // value to pass on.
        if (!c.prefix) {
            EXPECT_FALSE(place) << c.filter;
            continue;
        }
        // Ends the test on a missing place, since the next lines dereference it.
        ASSERT_TRUE(place) << c.filter;
        EXPECT_EQ(place->prefix, c.prefix) << c.filter;
        // What stands before the prefix is kept. A value holding a comma, the word "or" or quotes
        // is put in quotes, with inner quotes escaped by a backslash; "Rock And Roll" needs none.
        EXPECT_EQ(withSuggestion(*place, c.value), c.taken) << c.filter;
    }
}

} // namespace
