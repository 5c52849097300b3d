// Values typed in conditions, read as the field's type takes them: numbers, dates
// (m/d/yyyy, m/d/yy, yyyy-mm-dd), times, timestamps and logicals.
#pragma once

#include "host/data/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::qbe {

/// An integer or a decimal number ("12", "-1.5", ".5", "1e3"); nullopt for anything else.
std::optional<data::Value> parseNumber(std::string_view text);

enum class DateParse { Ok, NotADate, NoSuchDate };

/// A date as yyyy-mm-dd. Two-digit years mean 1950 to 2049.
DateParse parseDate(std::string_view text, std::string& iso);
/// A time hh:mm or hh:mm:ss (24 hours) as hh:mm:ss.
DateParse parseTime(std::string_view text, std::string& iso);
/// A timestamp "DATE TIME" as "yyyy-mm-dd hh:mm:ss", or a date alone (`dateOnly` set).
DateParse parseTimestamp(std::string_view text, std::string& iso, bool& dateOnly);
/// True/False, Yes/No, without case.
std::optional<bool> parseLogical(std::string_view text);

/// Today's local date plus `days`, as yyyy-mm-dd.
std::string todayIso(int days);

} // namespace host::qbe
