// The SQL of an answer's own table that the ways of writing it share.
#pragma once

#include "host/data/query_storage.h"

#include <string>

namespace host::data {

/// " ORDER BY ..." of the answer's order (empty for none); Invalid for a column it lacks.
StatusOr<std::string> answerOrderBy(const AnswerWriter::Answer& answer);
/// "INSERT INTO main.data(fields)" of the answer's fields, to be followed by its rows.
std::string answerInsert(const AnswerWriter::Answer& answer);

} // namespace host::data
