// Which field pairs can join two tables: both names the query text can carry, and values
// of one kind, so that a row of one table can match a row of the other.
#pragma once

#include "host/data/session.h"

#include <string>

namespace links {

/// Why the field `field1` of `table1` can't be joined to the field `field2` of `table2`,
/// naming both fields and their types ("Unable to join Title of ALBUM.DB (A160) to
/// AlbumId of TRACK.DB (I): ..."); empty when they can, or when a table or field can't be
/// read (which recording the pair says by itself).
std::string joinFieldsFault(host::data::Session& session, const std::string& table1,
    const std::string& field1, const std::string& table2, const std::string& field2);

} // namespace links
