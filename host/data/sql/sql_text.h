// SQL text being written, with its parameters kept apart from it until the whole text is
// done: then it is put in one dialect's terms, each parameter numbered where it stands, so
// that no written text is taken apart again to renumber or reword it.
#pragma once

#include "host/data/values/value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace host::data::sql {

class Dialect;

class Text {
public:
    Text() = default;
    Text(std::string literal);
    Text(std::string_view literal)
        : Text(std::string(literal))
    {
    }
    Text(const char* literal)
        : Text(std::string(literal))
    {
    }
    /// The parameter that binds value `value` (an index into the values given to
    /// render()); with `inList`, one of an IN list.
    static Text parameter(std::size_t value, bool inList = false);
    /// The same text with its parameters as those of an IN list.
    Text inList() const;

    Text& operator+=(const Text& more);
    friend Text operator+(Text a, const Text& b)
    {
        a += b;
        return a;
    }
    bool empty() const { return m_pieces.empty(); }
    /// The text of one without parameters, whose placeholders, if any, are written in it.
    std::string plain() const;

    bool operator==(const Text&) const = default;
    bool operator<(const Text& other) const;

    /// The text in `dialect`'s terms; `bound` gets the values its parameters bind, in the
    /// order they stand (a value that stands twice, twice).
    std::string render(
        const Dialect& dialect, const std::vector<Value>& values, std::vector<Value>& bound) const;

private:
    struct Piece {
        std::string text;
        std::size_t value = NoValue; // a parameter's value, or NoValue for text
        bool inList = false;
        bool operator==(const Piece&) const = default;
        auto tie() const { return std::tie(value, inList, text); }
    };
    static constexpr std::size_t NoValue = static_cast<std::size_t>(-1);
    std::vector<Piece> m_pieces;
};

} // namespace host::data::sql
