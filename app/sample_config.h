// Writes the system's configuration for a working directory: the catalogue, a links
// row for every pair of catalogued tables, and the join rows of each pair.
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

/// Creates VLTTBLS.DB, VLTLINKS.DB and VLTJOINS.DB in :WORK: (none may exist yet): the
/// catalogue in the given order, its links rebuilt as the catalogue form rebuilds them,
/// and each join recorded for its pair as the link form records it.
bool writeSampleConfiguration(host::data::Session& session,
    const std::vector<CatalogueEntry>& catalogue, const std::vector<JoinEntry>& joins,
    std::string& error);

} // namespace app
