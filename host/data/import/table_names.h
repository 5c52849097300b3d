// Table names made from the names of files and of the tables of other databases: names
// that the catalogue holds and the query text carries.
#pragma once

#include <string>
#include <vector>

namespace host::data {

/// A file or a database table that a table is made from.
struct SourceName {
    std::string name; // a file's name without its extension, or the table's name
    std::string qualifier; // tells sources of one name apart: the database's file name
};

/// A table name for each of `sources`, in order: the source's name in upper case, letters,
/// digits and '_' (each run of other characters one '_'), at most 8 of them, and ".DB"
/// ("flights-airport" becomes "FLIGHTS.DB"). Where the 8 characters of several sources
/// are alike (without regard to case), those whose names were cut end in two characters
/// that a hash of their whole name gives ("geodetic_crs" is "GEODETYJ.DB" beside
/// "geodetic_datum"), more where two still meet; a name no longer than 8 keeps its own.
/// A source's table name depends only on the sources named alike, so that a table of a
/// database keeps its name whichever other tables are imported with it when `sources`
/// holds all the database's tables.
std::vector<std::string> tableNamesFor(const std::vector<SourceName>& sources);

} // namespace host::data
