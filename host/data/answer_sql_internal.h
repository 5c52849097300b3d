// The SQL of an answer's own table that the ways of writing it share.
#pragma once

#include "host/data/query_storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::data {

/// " ORDER BY ..." of the answer's order (empty for none); Invalid for a column it lacks.
StatusOr<std::string> answerOrderBy(const AnswerWriter::Answer& answer);
/// "INSERT INTO main.data(fields)" of the answer's fields, to be followed by its rows.
std::string answerInsert(const AnswerWriter::Answer& answer);

/// A loop of a statement's plan: the table it reads, and whether it reads all its rows.
struct PlanLoop {
    std::size_t table = 0;
    bool whole = false;
};
/// The loops of the plan `connection` makes for `select` over the tables named `aliases`
/// (as the statement names them), outermost first.
StatusOr<std::vector<PlanLoop>> planLoops(sql::SqliteConnection& connection,
    const std::string& select, const std::vector<Value>& parameters,
    const std::vector<std::string>& aliases);
/// The lowest and the highest rowid of the rows of `table`; nullopt when it has none.
StatusOr<std::optional<std::pair<int64_t, int64_t>>> rowidBounds(
    sql::SqliteConnection& connection, const std::string& table);

} // namespace host::data
