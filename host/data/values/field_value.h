// How a value is checked and stored for a field of a given type, how stored values
// read back, and the order SQLite sorts stored values in.
#pragma once

#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <optional>
#include <string_view>

namespace host::data {

/// The value as `field` stores it (text for A, M, D, T, @; integers for S, I, +, L; a
/// double for N, $; bytes for B), or nullopt when it does not fit the type. Blank stays
/// blank. An A text longer than the field's width is kept here: the post refuses it.
std::optional<Value> toStored(const FieldDef& field, const Value& value);
/// A stored value as the field reads it (logicals back to Logical, numbers as Number).
Value fromStored(const FieldDef& field, Value stored);
/// False when a text is longer than an A field's width, in characters.
bool fitsWidth(const FieldDef& field, const Value& stored);

/// SQLite's order of stored values: blank, then numbers by value, then text byte by
/// byte, then bytes. Negative, zero or positive.
int compareStored(const Value& a, const Value& b);

/// "yyyy-mm-dd" naming a real date.
bool isIsoDate(std::string_view text);
/// "hh:mm:ss" on a 24-hour clock.
bool isIsoTime(std::string_view text);
/// "yyyy-mm-dd hh:mm:ss".
bool isIsoTimestamp(std::string_view text);

/// Whole-text parses: nullopt unless the whole text is the number.
std::optional<int64_t> parseInteger(std::string_view text);
std::optional<double> parseNumber(std::string_view text);

} // namespace host::data
