// Values typed in conditions, read as the field's type takes them: numbers, dates
// (m/d/yyyy, m/d/yy, yyyy-mm-dd), times, timestamps and logicals. The reading itself is
// the table engine's (host/data/value_text.h), which imports share.
#pragma once

#include "host/data/values/value.h"
#include "host/data/values/value_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::qbe {

using data::DateParse;

/// An integer or a decimal number ("12", "-1.5", ".5", "1e3"); nullopt for anything else.
inline std::optional<data::Value> parseNumber(std::string_view text)
{
    return data::readNumber(text);
}
/// A date as yyyy-mm-dd. Two-digit years mean 1950 to 2049.
inline DateParse parseDate(std::string_view text, std::string& iso)
{
    return data::readDate(text, iso);
}
/// A time hh:mm or hh:mm:ss (24 hours) as hh:mm:ss.
inline DateParse parseTime(std::string_view text, std::string& iso)
{
    return data::readTime(text, iso);
}
/// A timestamp "DATE TIME" as "yyyy-mm-dd hh:mm:ss", or a date alone (`dateOnly` set).
inline DateParse parseTimestamp(std::string_view text, std::string& iso, bool& dateOnly)
{
    return data::readTimestamp(text, iso, dateOnly);
}
/// True/False, Yes/No, without case.
inline std::optional<bool> parseLogical(std::string_view text)
{
    return data::readLogical(text);
}

/// Today's local date plus `days`, as yyyy-mm-dd.
std::string todayIso(int days);

} // namespace host::qbe
