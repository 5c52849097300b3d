// Names and texts quoted for SQL text.
#include "host/data/sql/sql.h"

namespace host::data::sql {

// Wraps a name or text in its quote character and doubles each one inside: a"b becomes "a""b", and
// empty input gives just the two quotes.
std::string quoteIdentifier(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string quoteString(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

} // namespace host::data::sql
