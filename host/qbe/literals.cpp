// Reading numbers, dates, times, timestamps and logicals as conditions write them.
#include "literals.h"

#include "host/base/text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace host::qbe {

namespace {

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

int toInt(std::string_view digits)
{
    int value = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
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

std::string isoDate(int year, int month, int day)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

// Days since 1970-01-01 and back (the proleptic Gregorian calendar).
long daysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(long days, int& year, int& month, int& day)
{
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    const long yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long monthPart = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthPart + 2) / 5 + 1);
    month = static_cast<int>(monthPart < 10 ? monthPart + 3 : monthPart - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

} // namespace

std::optional<data::Value> parseNumber(std::string_view text)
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
    if (i < text.size() && text[i] == '.') {
        decimal = true;
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++digits;
        }
    }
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
    const std::string number(text[0] == '+' ? text.substr(1) : text);
    if (!decimal) {
        int64_t value = 0;
        auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (ec == std::errc() && end == number.data() + number.size())
            return data::Value(value);
    }
    const double value = std::strtod(number.c_str(), nullptr);
    return data::Value(value);
}

DateParse parseDate(std::string_view text, std::string& iso)
{
    int year = 0, month = 0, day = 0;
    if (auto parts = split(text, '-'); parts.size() == 3) {
        if (!allDigits(parts[0]) || !allDigits(parts[1]) || !allDigits(parts[2])
            || parts[0].size() != 4 || parts[1].size() > 2 || parts[2].size() > 2)
            return DateParse::NotADate;
        year = toInt(parts[0]);
        month = toInt(parts[1]);
        day = toInt(parts[2]);
    } else if (auto slashed = split(text, '/'); slashed.size() == 3) {
        if (!allDigits(slashed[0]) || !allDigits(slashed[1]) || !allDigits(slashed[2])
            || slashed[0].size() > 2 || slashed[1].size() > 2
            || (slashed[2].size() != 2 && slashed[2].size() != 4))
            return DateParse::NotADate;
        month = toInt(slashed[0]);
        day = toInt(slashed[1]);
        year = toInt(slashed[2]);
        if (slashed[2].size() == 2)
            year += year < 50 ? 2000 : 1900;
    } else {
        return DateParse::NotADate;
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return DateParse::NoSuchDate;
    iso = isoDate(year, month, day);
    return DateParse::Ok;
}

DateParse parseTime(std::string_view text, std::string& iso)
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
    const int seconds = parts.size() == 3 ? toInt(parts[2]) : 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return DateParse::NoSuchDate;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, seconds);
    iso = buffer;
    return DateParse::Ok;
}

DateParse parseTimestamp(std::string_view text, std::string& iso, bool& dateOnly)
{
    const std::size_t space = text.find(' ');
    std::string date;
    const DateParse datePart = parseDate(text.substr(0, space), date);
    if (datePart != DateParse::Ok)
        return datePart;
    dateOnly = space == std::string_view::npos;
    if (dateOnly) {
        iso = date;
        return DateParse::Ok;
    }
    std::string_view rest = text.substr(space);
    while (!rest.empty() && rest.front() == ' ')
        rest.remove_prefix(1);
    std::string time;
    const DateParse timePart = parseTime(rest, time);
    if (timePart != DateParse::Ok)
        return timePart;
    iso = date + " " + time;
    return DateParse::Ok;
}

std::optional<bool> parseLogical(std::string_view text)
{
    if (equalsIgnoreCase(text, "true") || equalsIgnoreCase(text, "yes"))
        return true;
    if (equalsIgnoreCase(text, "false") || equalsIgnoreCase(text, "no"))
        return false;
    return std::nullopt;
}

std::string todayIso(int days)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    int year = 0, month = 0, day = 0;
    civilFromDays(daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + days, year,
        month, day);
    return isoDate(year, month, day);
}

} // namespace host::qbe
