// A filter typed under a field, said in words ("Name equals Rock", "Total greater than 5
// and at most 10", "count of Title per Artist"), or the engine's reason for refusing it
// ("a date is needed here: 13/45/2020"), without any table being read.
#pragma once

#include "host/data/values/field.h"
#include "host/qbe/qbe_error.h"
#include "host/qbe/syntax.h"

#include <string>
#include <string_view>
#include <vector>

namespace host::qbe {

/// What a filter means, or why the engine refuses it.
struct FilterMeaning {
    /// "Name equals Rock"; empty for a blank filter and for a refused one.
    std::string words;
    /// Set when the engine would refuse the filter; its column counts in the filter.
    QueryError error;
    /// The refusal as the user reads it in place: "a date is needed here: 13/45/2020",
    /// else the engine's wording and detail. Empty when the filter is accepted.
    std::string errorWords;
    /// True when the filter is a summary or a calculation ("calc ..."): it keeps groups or
    /// adds a column, not rows of the field's table.
    bool isCalc = false;
};

/// The meaning of `filter` as the main form's Query would hand it to the engine under
/// `field`; `groupFields` names the other fields of the answer, which a summary groups by.
FilterMeaning describeFilter(std::string_view filter, const data::FieldDef& field,
    const std::vector<std::string>& groupFields = {});

/// The words of a parsed cell under `field` (its conditions, its calc), without the
/// field's name: "equals Rock", "greater than 5 and at most 10". Empty for a cell that
/// holds no condition and no calc.
std::string cellWords(const Cell& cell, const data::FieldDef& field,
    const std::vector<std::string>& groupFields = {});

/// 1234567 as "1,234,567".
std::string groupedNumber(long long number);

} // namespace host::qbe
