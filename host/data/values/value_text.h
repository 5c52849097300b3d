// Values as people write them, read into the forms the table engine stores: numbers,
// dates (yyyy-mm-dd), times (hh:mm:ss), timestamps and logicals. The query language
// reads conditions with the default reading; an import reads its files with a wider one.
#pragma once

#include "host/data/values/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::data {

enum class DateParse { Ok, NotADate, NoSuchDate };

/// The order of a date written in numbers alone with the year not first ("3/4/2021").
enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct ValueReading {
    DateOrder dateOrder = DateOrder::MonthDayYear;
    /// Beyond yyyy-mm-dd and m/d/yyyy (m/d/yy): dates with the month in words ("Jan 5
    /// 2021", "January 5, 2021", "5 Jan 2021", "5-Jan-2021"), with dots, day first
    /// ("5.1.2021"), or with slashes and a four-digit year first ("2021/1/5"); the
    /// numbers-only forms in `dateOrder`; and a 'T' between a timestamp's date and time.
    bool writtenForms = false;
    char decimalPoint = '.';
};

/// An integer or a decimal number ("12", "-1.5", ".5", "1e3"), with `decimalPoint`
/// between the whole part and the fraction; nullopt for anything else.
std::optional<Value> readNumber(std::string_view text, char decimalPoint = '.');
/// A date as yyyy-mm-dd. Two-digit years mean 1950 to 2049.
DateParse readDate(std::string_view text, std::string& iso, const ValueReading& reading = {});
/// A time hh:mm or hh:mm:ss (24 hours) as hh:mm:ss.
DateParse readTime(std::string_view text, std::string& iso);
/// A timestamp "DATE TIME" as "yyyy-mm-dd hh:mm:ss", or a date alone (`dateOnly` set).
DateParse readTimestamp(
    std::string_view text, std::string& iso, bool& dateOnly, const ValueReading& reading = {});
/// True/False, Yes/No, without case.
std::optional<bool> readLogical(std::string_view text);

} // namespace host::data
