// The links rebuild: brings the links table into line with the catalogue, keeping the
// rows (and so the Seq and the joins) of pairs that remain.
#pragma once

#include "catalogue/edit_outcome.h"
#include "host/data/session.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace catalogue {

/// Where the rebuild shows its progress: the status line, on a form.
using StatusLine = std::function<void(std::string_view)>;

/// Deletes every links row that names a table the catalogue does not hold, then adds a
/// row for every pair of catalogued names a < b that has none, numbered in catalogue
/// order of a, then of b. One transaction: it takes the links table's lock before it
/// reads the catalogue, and a failure or a crash leaves the links as they were. A
/// catalogue that cannot be read leaves them as they are too ("Links Not Rebuilt").
/// `changed`, when given, gets the number of rows deleted and added.
Outcome rebuildLinks(
    host::data::Session& session, const StatusLine& status, int64_t* changed = nullptr);

} // namespace catalogue
