// The order of the two tables of a pair: the links table stores every pair with the
// name that sorts first in TblName1, and whoever writes or looks up a pair orders it so.
#pragma once

#include <string_view>

namespace query {

/// True when table name `a` sorts before `b`: byte order, so case counts ("B.DB" before
/// "a.db").
inline bool sortsBefore(std::string_view a, std::string_view b)
{
    return a < b;
}

} // namespace query
