// Values as the server's text protocol carries them: bound parameters, result columns read
// back by their type, and fields of COPY's text format.
#pragma once

#include "host/data/values/value.h"

#include <optional>
#include <string>

typedef struct pg_result PGresult;

namespace host::data::server {

/// A value as PostgreSQL's text input reads it; nullopt for NULL.
std::optional<std::string> textOf(const Value& value);
/// The value of a result's cell, by the column's type.
Value valueOf(const PGresult* result, int row, int column);
/// Appends a value as a field of COPY's text format: backslash escapes, \N for NULL.
void appendCopyField(std::string& line, const Value& value);

} // namespace host::data::server
