// Where a working database on a PostgreSQL server is: a connection URI, a libpq
// keyword/value string or service, and the schema that holds its tables.
#pragma once

#include "host/data/sql/status.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::data {

struct ServerLocation {
    std::string conninfo; // for libpq, without our own "schema" parameter
    std::string schema = "velta";
    std::string label; // as the user gave it, its secrets masked (maskedLocation): to show
    /// The schema is made when missing (velta sample, import, setup); else a missing one
    /// is refused, so that a mistyped name is never made.
    bool makesSchema = true;
};

/// Reads "postgresql://user@host/db?schema=name&..." (also "postgres://"; the host may be
/// a socket directory, as libpq allows) or a keyword/value string, "host=/run/pg
/// port=5433 dbname=office [schema=name]" or "service=NAME [schema=name]". Nullopt with an
/// empty `error` when `text` names no server (a directory, then); nullopt with the
/// reason when it does but can't be read.
std::optional<ServerLocation> parseServerLocation(std::string_view text, std::string& error);
/// A location as it may be shown or logged: the password of a URI's user information and
/// the values of `password` and `sslpassword` (URI parameters or keywords) as "***"
/// ("postgresql://me:***@host/db").
std::string maskedLocation(std::string_view text);
/// Connects to the server and makes the schema's tables of tables when they are missing
/// (and the schema, where the location makes it).
Status reachServer(const ServerLocation& location);

} // namespace host::data
