// Walking a table's rows through a cursor, and reading a field as the user reads it: what
// the query composition and the join paths share.
#pragma once

#include "host/data/cursor/tcursor.h"

#include <string>
#include <string_view>

namespace query {

inline std::string textOf(host::data::TCursor& cursor, std::string_view field)
{
    return cursor.value(field).display();
}

/// Runs `visit` on every row from the first to the last.
template <class Visit> void forEachRow(host::data::TCursor& cursor, Visit visit)
{
    if (cursor.nRecords() == 0 || !cursor.home())
        return;
    do
        visit();
    while (cursor.nextRecord());
}

} // namespace query
