// Table names made from the names of files and of the tables of other databases: names
// that the catalogue holds and the query text carries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// A table name made from `name` (a file name without its extension, or a table's
/// name): upper case, letters, digits and '_' (each run of other characters one '_'),
/// at most 8 of them, and ".DB" ("flights-airport" becomes "FLIGHTS.DB"). A name that
/// repeats one of `taken` (without regard to case) gets a number ("FLIGHTS2.DB").
std::string tableNameFor(std::string_view name, const std::vector<std::string>& taken = {});

} // namespace host::data
