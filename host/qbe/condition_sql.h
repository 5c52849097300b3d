// SQL for the conditions of a cell: each condition by its field's type, bound
// parameters for every value typed, equality alternatives as one IN list, and the count
// of terms that keeps a statement within what SQLite compiles in good time.
#pragma once

#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host::qbe {

/// Most terms (conditions, their alternatives and the joins) one statement gets.
inline constexpr std::size_t MaxTerms = 20000;

/// The parameters of one statement; a value met in several alternatives of the query
/// (the same condition or constant, by its address) binds once.
class Parameters {
public:
    explicit Parameters(std::vector<data::Value>& values)
        : m_values(values)
    {
    }

    /// "?n" for the value of `key`.
    std::string add(const void* key, data::Value value);

private:
    std::vector<data::Value>& m_values;
    std::map<const void*, std::size_t> m_byKey;
};

/// Numbers the parameters of a planned statement in the order they stand, `parameters`
/// to match (a value used twice is bound twice), and writes those of IN lists as plain
/// "?". SQLite looks every numbered parameter up in a list as it compiles it, which makes
/// a list of thousands of values compile in quadratic time; plain ones it counts. (Plain
/// ones elsewhere would cost more: SQLite compares each with the others.)
void bindInTextOrder(std::string& sql, std::vector<data::Value>& parameters);

/// Counts the terms of one statement.
class TermBudget {
public:
    /// Takes one term; false, with `error` at `pos`, past MaxTerms.
    bool take(Pos pos, QueryError& error);

private:
    std::size_t m_used = 0;
};

/// What the conditions of a cell compare.
struct FieldContext {
    std::string column; // the SQL expression of the field (or of a calculated value)
    const data::FieldDef* field = nullptr; // its type
    /// The SQL expression an example element stands for (name in upper case).
    std::function<std::string(const std::string&)> element;
};

/// Appends one term per condition of `cell` (its alternatives joined by OR). With
/// `localOnly`, conditions that use an example element are left out. False, with
/// `error` set, when a condition does not fit the field.
bool cellTerms(const Cell& cell, const FieldContext& context, Parameters& parameters,
    TermBudget& budget, std::vector<std::string>& terms, QueryError& error, bool localOnly = false);

/// Joins terms with AND or OR in flat runs, so that long lists stay shallow both in
/// parentheses and in SQLite's expression tree; no term gives "1" for AND and "0" for OR.
std::string joinTerms(const std::vector<std::string>& terms, std::string_view op);

} // namespace host::qbe
