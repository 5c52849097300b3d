// SQL for "calc": an expression of example elements and constants, and the aggregate
// of a summary over a group.
#pragma once

#include "host/data/values/field.h"
#include "host/qbe/condition_sql.h"
#include "host/qbe/syntax.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host::qbe {

/// The SQL of `expression`, whose nodes have `types` (expressionTypes): constants bound
/// as parameters, each element as `element` gives its column (name in upper case), a
/// calculated number to 15 significant digits. Nullopt, with `error`, where the engine
/// lacks a function it needs.
std::optional<data::sql::Text> expressionSql(const Expression& expression,
    const std::vector<data::FieldDef>& types,
    const std::function<data::sql::Text(const std::string&)>& element, Parameters& parameters,
    QueryError& error);

/// The aggregate of the summary of `calc` over `values` (of type `type`): count
/// counts each value once unless "all" is given, the other summaries take every value
/// unless "unique" is given; blank values (an empty text too) count for nothing. Sums
/// and averages have 15 significant digits. With `perRow` (the row of the "per" table),
/// each of that table's rows counts once, however often a join repeats it. Nullopt, with
/// `error`, where the engine lacks a function it needs.
std::optional<data::sql::Text> summarySql(const Calc& calc, const data::sql::Text& values,
    const data::FieldDef& type, const Parameters& parameters, QueryError& error,
    const std::optional<data::sql::Text>& perRow = std::nullopt);

} // namespace host::qbe
