// SQL for the conditions of a cell: each condition by its field's type, bound
// parameters for every value typed, equality alternatives as one IN list, and the count
// of terms that keeps a statement within what an engine compiles in good time.
#pragma once

#include "host/data/sql/dialect.h"
#include "host/data/sql/sql_text.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"
#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::qbe {

/// Most terms (conditions, their alternatives and the joins) one statement gets.
inline constexpr std::size_t MaxTerms = 20000;

/// The parameters of one statement, and the engine it is written for; a value met in
/// several alternatives of the query (the same condition or constant, by its address) is
/// one value. The text numbers its parameters where they stand when it is rendered.
class Parameters {
public:
    Parameters(std::vector<data::Value>& values, const data::sql::Dialect& dialect)
        : m_values(values)
        , m_dialect(dialect)
    {
    }

    /// The parameter for the value of `key`.
    data::sql::Text add(const void* key, data::Value value);
    const data::sql::Dialect& dialect() const { return m_dialect; }
    /// Our SQL function `name` as the engine calls it; nullopt, with `error` (NotHere)
    /// set, when it has none: the statement must run elsewhere.
    std::optional<std::string> function(std::string_view name, QueryError& error) const;

private:
    std::vector<data::Value>& m_values;
    const data::sql::Dialect& m_dialect;
    std::map<const void*, std::size_t> m_byKey;
};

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
    data::sql::Text column; // the SQL expression of the field (or of a calculated value)
    const data::FieldDef* field = nullptr; // its type
    /// The SQL expression an example element stands for (name in upper case).
    std::function<data::sql::Text(const std::string&)> element;
};

/// Appends one term per condition of `cell` (its alternatives joined by OR). With
/// `localOnly`, conditions that use an example element are left out. False, with
/// `error` set, when a condition does not fit the field.
bool cellTerms(const Cell& cell, const FieldContext& context, Parameters& parameters,
    TermBudget& budget, std::vector<data::sql::Text>& terms, QueryError& error,
    bool localOnly = false);

/// Joins terms with AND or OR in flat runs, so that long lists stay shallow both in
/// parentheses and in an engine's expression tree; no term gives truth for AND and falsehood
/// for OR.
data::sql::Text joinTerms(const std::vector<data::sql::Text>& terms, std::string_view op,
    const data::sql::Dialect& dialect);

} // namespace host::qbe
