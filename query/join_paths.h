// Join paths found for the user: when the included tables are linked to each other only
// through other catalogued tables, the shortest paths of links between them (the first
// in catalogue order where two are as short), which the composition then joins through,
// the bridging tables' join fields unchecked. Only a text that the engine refuses as two
// unrelated questions is composed again; every other text stays as it was composed.
#pragma once

#include "host/data/session.h"
#include "query/query_composer.h"

#include <string>
#include <vector>

namespace query {

/// What the join paths did to one composition.
struct JoinPaths {
    /// The catalogued tables added to join the included ones, in the order they join.
    std::vector<std::string> bridges;
    /// One line for each path taken: "ARTIST.DB joined to TRACK.DB through ALBUM.DB".
    std::vector<std::string> notes;
    /// Where no path joins the tables: "No path of links joins GENRES.DB to TRACKS.DB,
    /// ALBUMS.DB." (the tables linked to the first one, then those no path reaches), and
    /// where two tables of the two sides have a field that joins like a key, the link that
    /// would join them: "...: ALBUM.DB would join them, with a link of ALBUM.DB and
    /// TRACK.DB on AlbumId (Define Multi-Tables Links, or velta link ...)."
    std::string refusal;
};

/// The catalogued tables to add to `tables` (the included ones, in their order) so that
/// every one is joined to the first, given the pairs `entries` already join. Reads the
/// catalogue, links and joins of the working set; a table that can't be read there adds
/// no path.
JoinPaths findJoinPaths(host::data::Session& session, const std::vector<std::string>& tables,
    const std::vector<LinkEntry>& entries);

/// Composes as `composer.compose(hooks)` does; when the engine refuses that text as two
/// unrelated questions and paths of links join its tables, composes it again with the
/// tables that bridge them (its boxes were shown the first time). `paths` says what was
/// done. False as compose() is false.
bool composeJoined(QueryComposer& composer, const ComposerHooks& hooks,
    host::data::Session& session, JoinPaths& paths);

} // namespace query
