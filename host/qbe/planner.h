// Turns an analysed query into one SQL statement with bound parameters: the images
// joined on their example elements, the conditions of every alternative, distinct
// sorted answer rows.
#pragma once

#include "host/data/query_storage.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/qbe/images.h"
#include "host/qbe/qbe_error.h"

#include <string>
#include <vector>

namespace host::qbe {

struct Plan {
    data::TableSchema answer;
    /// SELECT of the answer rows (distinct ones as groups of all the columns), without order.
    std::string select;
    std::vector<std::string> columns; // the SELECT's columns, in the answer's field order
    std::vector<data::AnswerWriter::SortColumn> order; // of the answer rows
    std::vector<data::Value> parameters; // ?1, ?2, ... of the SELECT
};

/// Plans the query over `tables`: the SQL name of each image's rows (as
/// data::AnswerWriter::attach gives it). With `foundRowCounter`, the SELECT calls that SQL
/// function once for each row it keeps (data::AnswerWriter::foundRowCounter).
/// False with `error` set when a condition does not fit its field.
bool planQuery(const Analysis& analysis, const std::vector<std::string>& tables, Plan& plan,
    QueryError& error, std::string_view foundRowCounter = {});

/// A SELECT of two counts over the rows the query's joins and conditions keep, before any
/// group: all of them, and the distinct rows of `image` among them (how often the joins
/// repeat that image's rows). Its parameters bound in text order.
bool planJoinedRows(const Analysis& analysis, const std::vector<std::string>& tables,
    std::size_t image, std::string& select, std::vector<data::Value>& parameters,
    QueryError& error);

/// What to copy of an image's table into a temporary one when the query has more tables
/// than SQLite attaches: the fields it uses, and the rows that can meet its conditions.
struct StagePlan {
    std::string select;
    std::vector<data::Value> parameters;
    std::vector<std::string> fields; // names of the fields copied
    std::vector<std::string> linkedFields; // the ones an example element stands in
};

bool planStage(const Analysis& analysis, std::size_t image, const std::string& source,
    StagePlan& plan, QueryError& error);

} // namespace host::qbe
