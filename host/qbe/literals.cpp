// Today's date as conditions use it; the other values are read by host/data/value_text.
#include "host/qbe/literals.h"

#include <cstdio>
#include <ctime>

namespace host::qbe {

namespace {

// Works out the local date a number of days from today. todayIso turns the calendar date into a
// day count, adds the offset and turns the sum back, so month ends and leap years need no handling
// of their own.
std::string isoDate(int year, int month, int day)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

// Days since 1970-01-01 and back (the proleptic Gregorian calendar).
long daysFromCivil(int year, int month, int day)
{
    // January and February count as months 10 and 11 of the year before, which puts a leap day at
    // the end of its year. So 1970-01-01 becomes year 1969, day 306, and the result is 0.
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
    // Month parts 10 and 11 are January and February, which belong to the next calendar year.
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

} // namespace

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
