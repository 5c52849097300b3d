// SQL text with its parameters apart, put together in one dialect's terms.
#include "host/data/sql/sql_text.h"

#include "host/data/sql/dialect.h"

#include <algorithm>
#include <tuple>

namespace host::data::sql {

// Holds SQL as a list of pieces, each either literal text or a parameter that names a value by its
// index. Joining texts only appends pieces; parameter numbers are given out in render(), by
// position, so texts can be combined in any order.
Text::Text(std::string literal)
{
    // An empty literal adds no piece, so it compares equal to a default Text.
    if (!literal.empty())
        m_pieces.push_back(Piece {std::move(literal)});
}

Text Text::parameter(std::size_t value, bool inList)
{
    Text text;
    text.m_pieces.push_back(Piece {{}, value, inList});
    return text;
}

Text Text::inList() const
{
    Text listed = *this;
    for (Piece& piece : listed.m_pieces)
        piece.inList = piece.value != NoValue;
    return listed;
}

Text& Text::operator+=(const Text& more)

{
    for (const Piece& piece : more.m_pieces) {
        // Adjacent texts are one piece, so that equal SQL compares equal.
        if (piece.value == NoValue && !m_pieces.empty() && m_pieces.back().value == NoValue)
            m_pieces.back().text += piece.text;
        else
            m_pieces.push_back(piece);
    }
    return *this;
}

std::string Text::plain() const
{
    std::string out;
    for (const Piece& piece : m_pieces)
        out += piece.text;
    return out;
}

bool Text::operator<(const Text& other) const

{
    // NoValue is the largest index, so where two texts first differ in kind, the parameter sorts
    // before the literal.
    return std::lexicographical_compare(m_pieces.begin(), m_pieces.end(), other.m_pieces.begin(),
        other.m_pieces.end(), [](const Piece& a, const Piece& b) { return a.tie() < b.tie(); });
}

std::string Text::render(
    const Dialect& dialect, const std::vector<Value>& values, std::vector<Value>& bound) const
{
    std::string out;
    bound.clear();
    for (const Piece& piece : m_pieces) {
        if (piece.value == NoValue) {
            out += piece.text;
            continue;
        }
        // Pieces naming values 2 and 0 become parameters 1 and 2, bound in that order. An index
        // past the end binds a default Value.
        bound.push_back(piece.value < values.size() ? values[piece.value] : Value());
        const int number = static_cast<int>(bound.size());
        out += piece.inList ? dialect.listParameter(number) : dialect.parameter(number);
    }
    return out;
}

} // namespace host::data::sql
