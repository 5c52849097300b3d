// What a refusal of a composed query text means in the user's own words: the tables and
// fields of the included rows and of the links, not a line and column of a text the user
// never wrote (velta compose shows the text to whoever wants it).
#pragma once

#include "host/data/session.h"
#include "host/qbe/qbe_error.h"

#include <string>
#include <string_view>

namespace query {

/// The QBE engine's refusal of `text`, a text the Query button composed, naming the table
/// and field of the block it is in ("TRACK.DB Name: Missing right quote. ..."). An example
/// element that stands for values of two kinds is a link between fields of two kinds:
/// "ELLIPSOI.DB code (A9) is joined to GEODETIC.DB ellipsoid_code (I): link fields of one
/// kind, or re-import with --type". A reason that names its field already, or that has no
/// place in the text, is given as it is.
std::string composedError(
    host::data::Session& session, std::string_view text, const host::qbe::QueryError& error);

} // namespace query
