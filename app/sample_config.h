// Writes the system's configuration for a working directory: the catalogue, a links
// row for every pair of catalogued tables, and the join rows of each pair. `velta
// sample` writes a new one; `velta import --catalogue` adds the tables it made.
#pragma once

#include "host/data/session.h"

#include <string>
#include <vector>

namespace app {

struct CatalogueEntry {
    std::string table; // file name with extension, at most 12 characters
    std::string description; // at most 20 characters
};

/// A join between two tables, as a field of one that refers to a field of the other.
struct JoinEntry {
    std::string table, field;
    std::string otherTable, otherField;
};

/// What writeConfiguration did.
struct ConfigurationChanges {
    int catalogued = 0; // tables added to the catalogue
    int pairs = 0; // links rows added
    int joins = 0; // join rows added
    std::vector<std::string> skipped; // joins left out, and why
};

/// Makes VLTTBLS.DB, VLTLINKS.DB and VLTJOINS.DB in :WORK: where they are missing and
/// adds to them: the tables not catalogued yet, at the end of the catalogue in the
/// given order; a links row for each pair of catalogued tables that has none, the name
/// that sorts first (byte by byte) as TblName1, added in the order the links rebuild
/// adds them; and the join field pairs of each join, oriented so that FldLink1 is the
/// field of TblName1's table, for a pair that has none yet.
bool writeConfiguration(host::data::Session& session, const std::vector<CatalogueEntry>& catalogue,
    const std::vector<JoinEntry>& joins, ConfigurationChanges& changes, std::string& error);

} // namespace app
