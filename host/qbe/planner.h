// Turns an analysed query into one SQL statement with bound parameters, written for the
// engine that is to run it: the images joined on their example elements, the conditions of
// every alternative, distinct sorted answer rows.
#pragma once

#include "host/data/query_storage.h"
#include "host/qbe/images.h"
#include "host/qbe/qbe_error.h"

#include <cstddef>
#include <string>
#include <vector>

namespace host::qbe {

/// Plans the query for `target`. False with `error` set when a condition does not fit its
/// field, or (NotHere) when the target's engine lacks what the statement needs.
bool planQuery(const Analysis& analysis, const data::PlanTarget& target,
    data::AnswerWriter::Answer& plan, QueryError& error);

/// A SELECT of two counts over the rows the query's joins and conditions keep, before any
/// group: all of them, and the distinct rows of `image` among them (how often the joins
/// repeat that image's rows); the images' rows are `tables` in the engine `dialect`
/// writes for.
bool planJoinedRows(const Analysis& analysis, const data::sql::Dialect& dialect,
    const std::vector<std::string>& tables, std::size_t image, std::string& select,
    std::vector<data::Value>& parameters, QueryError& error);

/// What to copy of image `image`'s table, whose rows are `source` in the engine `dialect`
/// writes for, into a temporary table: the fields the query uses, and (with `filtered`)
/// only the rows that can meet its conditions.
bool planStage(const Analysis& analysis, std::size_t image, const data::sql::Dialect& dialect,
    const std::string& source, bool filtered, data::AnswerWriter::Stage& plan, QueryError& error);

} // namespace host::qbe
