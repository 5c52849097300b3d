// Reading numbers, dates, times, timestamps and logicals as people write them.
#include "host/data/values/value_text.h"

#include "host/base/text.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host::data {

namespace {

// Reads numbers, dates, times, timestamps and logicals from text and gives back a Value, a bool or
// normalized ISO text. readDate chooses a form by the separator that cuts the text into three
// parts and leaves the calendar check to checkedDate; readTimestamp cuts the text in two and hands
// the halves to readDate and readTime. NotADate means a text of the wrong shape, NoSuchDate a
// well-formed one naming an impossible date or time. The ISO output is written only when the
// result is Ok.
bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Gives 0 without any sign of failure when nothing can be read, so callers first check that the
// part is all digits and at most four long, which also rules out overflow.
int toInt(std::string_view digits)
{
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

// The parts are views into text, which must outlive them. Empty parts are kept: "5//2021" gives
// three parts, and an empty text gives one empty part.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character so that the final part is pushed too; the
        // size test must come first because there is no character to compare at that step.
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

/// 1 to 12 for an English month name or its first three letters, without case.
int monthNamed(std::string_view word)
{
    static constexpr std::array<std::string_view, 12> names = {"january", "february", "march",
        "april", "may", "june", "july", "august", "september", "october", "november", "december"};
    if (word.size() < 3)
        return 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only the full name or exactly three letters match: "Sep" and "September" give 9, "Sept"
        // gives 0.
        if (equalsIgnoreCase(word, names[i]) || equalsIgnoreCase(word, names[i].substr(0, 3)))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

bool isDay(std::string_view part)
{
    return allDigits(part) && part.size() <= 2;
}

bool isYear(std::string_view part)
{
    return allDigits(part) && part.size() == 4;
}

/// Day, month and year of a numbers-only date "a/b/c" in `order`; false when its parts
/// are not the digits that order takes.
bool numericDate(
    const std::vector<std::string_view>& parts, DateOrder order, int& year, int& month, int& day)
{
    const bool yearFirst = order == DateOrder::YearMonthDay;
    const std::string_view yearPart = yearFirst ? parts[0] : parts[2];
    // The order decides which part is the month: "3/4/2021" is 3 April for DayMonthYear and 4
    // March for MonthDayYear.
    const std::string_view monthPart = order == DateOrder::DayMonthYear ? parts[1]
        : yearFirst                                                     ? parts[1]
                                                                        : parts[0];
    const std::string_view dayPart = order == DateOrder::DayMonthYear ? parts[0]
        : yearFirst                                                   ? parts[2]
                                                                      : parts[1];
    if (!isDay(monthPart) || !isDay(dayPart) || !allDigits(yearPart)
        || (yearPart.size() != 2 && yearPart.size() != 4))
        return false;
    month = toInt(monthPart);
    day = toInt(dayPart);
    year = toInt(yearPart);
    // Two-digit years turn at 50: "49" becomes 2049 and "50" becomes 1950.
    if (yearPart.size() == 2)
        year += year < 50 ? 2000 : 1900;
    return true;
}

/// "Jan 5 2021", "January 5, 2021", "5 Jan 2021".
bool wordDate(std::string_view text, int& year, int& month, int& day)
{
    auto words = split(text, ' ');
    // Two blanks in a row add an empty part, so such a text is refused.
    if (words.size() != 3)
        return false;
    if (!words[1].empty() && words[1].back() == ',')
        words[1].remove_suffix(1);
    if (!isYear(words[2]))
        return false;
    year = toInt(words[2]);
    // The month is assigned inside the condition; when no name matches it is 0 and the month-first
    // order is tried next.
    if (isDay(words[0]) && (month = monthNamed(words[1])) != 0) {
        day = toInt(words[0]);
        return true;
    }
    if (isDay(words[1]) && (month = monthNamed(words[0])) != 0) {
        day = toInt(words[1]);
        return true;
    }
    return false;
}

DateParse checkedDate(int year, int month, int day, std::string& iso)
{
    // The month range must be tested before daysInMonth, which indexes its table without a check.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return DateParse::NoSuchDate;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    iso = buffer;
    return DateParse::Ok;
}

} // namespace

std::optional<Value> readNumber(std::string_view text, char decimalPoint)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool decimal = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
        ++digits;
    }
    std::size_t point = std::string_view::npos;
    if (i < text.size() && text[i] == decimalPoint) {
        decimal = true;
        point = i++;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
    // "-" do not.
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        decimal = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!allDigits(text.substr(i)))
            return std::nullopt;
        i = text.size();
    }
    if (i != text.size())
        return std::nullopt;
    if (text[0] == '+')
        text.remove_prefix(1);
    // from_chars reads '.' and no '+': other texts are read from a copy.
    std::string copy;
    if (point != std::string_view::npos && decimalPoint != '.') {
        copy = std::string(text);
        // The point is searched for again because its index was taken before a leading plus was
        // dropped. copy is declared outside this block since text goes on viewing it below.
        copy[copy.find(decimalPoint)] = '.';
        text = copy;
    }
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // A text without point or exponent gives an Integer if it fits int64_t. "99999999999999999999"
    // does not fit, so it falls through and is read as a double; "1e3" goes straight there and
    // gives a Number.
    if (!decimal) {
        int64_t value = 0;
        auto [stop, ec] = std::from_chars(begin, end, value);
        if (ec == std::errc() && stop == end)
            return Value(value);
    }
    double value = 0;
    auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range) // overflow to infinity, underflow to 0
        value = std::strtod(std::string(text).c_str(), nullptr);
    else if (ec != std::errc() || stop != end)
        return std::nullopt;
    return Value(value);
}

DateParse readDate(std::string_view text, std::string& iso, const ValueReading& reading)
{
    int year = 0, month = 0, day = 0;
    const bool words = reading.writtenForms;
    if (auto parts = split(text, '-'); parts.size() == 3) {
        // Tried before the numeric form because "5-Jan-2021" also splits into three parts at the
        // hyphens.
        if (words && isDay(parts[0]) && isYear(parts[2]) && (month = monthNamed(parts[1])) != 0) {
            day = toInt(parts[0]);
            year = toInt(parts[2]);
            return checkedDate(year, month, day, iso);
        }
        // The year needs four digits, but month and day may have one: "2021-1-5" comes out as
        // "2021-01-05".
        if (!allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(parts[2])
            || parts[0].size() != 4 || parts[1].size() > 2 || parts[2].size() > 2)
            return DateParse::NotADate;
        year = toInt(parts[0]);
        month = toInt(parts[1]);
        day = toInt(parts[2]);
    } else if (auto slashed = split(text, '/'); slashed.size() == 3) {
        // A four-digit first part settles the order by itself, so "2021/3/4" is 4 March whatever
        // dateOrder says.
        if (words && isYear(slashed[0])) {
            if (!isDay(slashed[1]) || !isDay(slashed[2]))
                return DateParse::NotADate;
            year = toInt(slashed[0]);
            month = toInt(slashed[1]);
            day = toInt(slashed[2]);
        } else if (!numericDate(slashed, words ? reading.dateOrder : DateOrder::MonthDayYear, year,
                       month, day)) {
            return DateParse::NotADate;
        }
    } else if (auto dotted = split(text, '.'); words && dotted.size() == 3) {
        // Dotted dates are read day first without asking dateOrder: "5.1.2021" is 5 January.
        if (!isDay(dotted[0]) || !isDay(dotted[1]) || !isYear(dotted[2]))
            return DateParse::NotADate;
        day = toInt(dotted[0]);
        month = toInt(dotted[1]);
        year = toInt(dotted[2]);
    } else if (!words || !wordDate(text, year, month, day)) {
        return DateParse::NotADate;
    }
    return checkedDate(year, month, day, iso);
}

DateParse readTime(std::string_view text, std::string& iso)
{
    auto parts = split(text, ':');
    if (parts.size() < 2 || parts.size() > 3)
        return DateParse::NotADate;
    for (auto part : parts) {
        if (!allDigits(part) || part.size() > 2)
            return DateParse::NotADate;
    }
    const int hours = toInt(parts[0]);
    const int minutes = toInt(parts[1]);
    // Seconds may be left out: "7:05" becomes "07:05:00".
    const int seconds = parts.size() == 3 ? toInt(parts[2]) : 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return DateParse::NoSuchDate;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, seconds);
    iso = buffer;
    return DateParse::Ok;
}

DateParse readTimestamp(
    std::string_view text, std::string& iso, bool& dateOnly, const ValueReading& reading)
{
    // The query language splits at the first blank; written forms have blanks inside
    // the date, so the time is what follows the last blank or 'T' (when it holds a ':').
    std::size_t split = text.find(' ');
    if (reading.writtenForms) {
        split = text.find_last_of(" T");
        // In "Jan 5 2021" the last blank stands before the year, not before a time. No ':' follows
        // it, so the whole text is taken as a date.
        if (split != std::string_view::npos && text.find(':', split) == std::string_view::npos)
            split = std::string_view::npos;
    }
    std::string_view datePart = text.substr(0, split);
    // Cutting at the last blank leaves earlier ones at the end of the date, where they would add
    // empty parts in wordDate.
    while (!datePart.empty() && datePart.back() == ' ' && reading.writtenForms)
        datePart.remove_suffix(1);
    std::string date;
    const DateParse parsedDate = readDate(datePart, date, reading);
    if (parsedDate != DateParse::Ok)
        return parsedDate;
    // Set only after the date has been read, so a failed date leaves the caller's flag as it was.
    // When it is true, iso holds the date alone, with no midnight added.
    dateOnly = split == std::string_view::npos;
    if (dateOnly) {
        iso = date;
        return DateParse::Ok;
    }
    std::string_view rest = text.substr(split + 1);
    // Cutting at the first blank leaves further ones in front of the time, and readTime accepts
    // digits and colons only.
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    std::string time;
    const DateParse parsedTime = readTime(rest, time);
    if (parsedTime != DateParse::Ok)
        return parsedTime;
    iso = date + " " + time;
    return DateParse::Ok;
}

std::optional<bool> readLogical(std::string_view text)
{
    // The whole text must be one of these words; "1" or "y" gives nullopt, which callers must keep
    // apart from a false answer.
    if (equalsIgnoreCase(text, "true") || equalsIgnoreCase(text, "yes"))
        return true;
    if (equalsIgnoreCase(text, "false") || equalsIgnoreCase(text, "no"))
        return false;
    return std::nullopt;
}

} // namespace host::data
