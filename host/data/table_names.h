// Table names made from the names of files and of the tables of other databases: names
// that the catalogue holds and the query text carries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// The longest table name, with its extension, that the catalogue holds.
inline constexpr std::size_t MaxCatalogueNameLength = 12;

/// A table name made from `name` (a file name without its extension, or a table's
/// name): upper case, letters, digits and '_' (each run of other characters one '_'),
/// at most 8 of them, and ".DB" ("flights-airport" becomes "FLIGHTS.DB"). A name that
/// repeats one of `taken` (without regard to case) gets a number ("FLIGHTS2.DB").
std::string tableNameFor(std::string_view name, const std::vector<std::string>& taken = {});

/// Why the catalogue can't hold a table of this name (it is longer than 12
/// characters), or empty when it can.
std::string catalogueNameFault(std::string_view name);

} // namespace host::data
