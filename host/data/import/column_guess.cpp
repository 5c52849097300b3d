// Inferring a column's type from its values.
#include "host/data/import/column_guess.h"

#include "host/base/text.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace host::data {

namespace {

// Narrows a column's type down one value at a time. A column starts with all candidate bits set, a
// value only ever clears bits, and type() takes the first bit left in its order of preference, or
// text when none is left. Widths, counts and the first odd values are collected alongside, so that
// a text column gets its size and a note on what spoiled it. Dates carry a second set of bits, one
// per date order, narrowed the same way. keeps() checks later values against a type already
// decided and returns false once one disagrees.
constexpr size_t MaxAlphaWidth = 255;

unsigned orderBit(DateOrder order)
{
    return 1U << static_cast<unsigned>(order);
}

/// The decimal point that `point` is not.
char otherPoint(char point)
{
    return point == ',' ? '.' : ',';
}

// Gives the lowest order in the set. An empty set would give the bit width of `unsigned`, which is
// no order, so callers test for zero or rely on a Date or Timestamp candidate, which is cleared
// along with its last order.
DateOrder orderOf(unsigned bits)
{
    return static_cast<DateOrder>(std::countr_zero(bits));
}

// Without a given order just these two are tried, so two bits left in m_orders mean that the
// values have not settled which comes first, month or day.
unsigned consideredOrders(const ImportReading& reading)
{
    if (reading.dateOrder)
        return orderBit(*reading.dateOrder);
    return orderBit(DateOrder::MonthDayYear) | orderBit(DateOrder::DayMonthYear);
}

} // namespace

ColumnGuess::ColumnGuess(const ImportReading& reading, bool hintBlanks)
    : m_reading(&reading)
    , m_orders(consideredOrders(reading))
    , m_dateOrders(m_orders)
    , m_hintBlanks(hintBlanks)
{
}

void ColumnGuess::seeWidth(std::string_view text, bool ascii)
{
    // The width counts characters, not bytes: in UTF-8 "é" takes two bytes but adds one.
    const size_t width = ascii ? text.size() : utf8Length(text);
    if (width > m_width)
        m_width = width;
}

void ColumnGuess::see(std::string_view text, bool ascii)
{
    if (text.empty())
        return;
    if (m_reading->isNull(text, false)) {
        if (m_marker.empty())
            m_marker = std::string(text);
        if (!m_reading->markersGiven)
            seeWidth(text, ascii); // a text column keeps it
        return;
    }
    m_any = true;
    seeWidth(text, ascii);
    const bool number = isPlainNumber(text, m_reading->decimalPoint);
    if (number) {
        ++m_numbers;
    } else {
        if (m_others++ == 0)
            m_firstOther = std::string(text);
        if (isPlainNumber(text, otherPoint(m_reading->decimalPoint)) && m_otherPoint++ == 0)
            m_firstOtherPoint = std::string(text);
    }
    // The counts above have to go on for a text column too, since textNote() weighs them; only the
    // type tests are over.
    if (m_candidates == 0)
        return;
    // Integer and Number fall separately: with a decimal point, 12.5 clears Integer and leaves
    // Number, so a column of 3 and 12.5 becomes Number.
    if ((m_candidates & Integer) && !readWholeNumber(text).has_value())
        m_candidates &= ~Integer;
    if (!number)
        m_candidates &= ~Number;
    if (m_candidates & (Date | Timestamp))
        seeDate(text);
    std::string iso;
    if ((m_candidates & Time) && readTime(text, iso) != DateParse::Ok)
        m_candidates &= ~Time;
    if ((m_candidates & Logical) && !readLogical(text))
        m_candidates &= ~Logical;
}

// Reads the text under each considered order and keeps the orders that also worked for the values
// before it. With none given, 13/04/2024 reads day first alone and leaves one bit; 03/04/2024
// reads under both, as different days, and leaves both.
void ColumnGuess::seeDate(std::string_view text)
{
    unsigned timestamps = 0, dates = 0;
    std::string first, iso;
    bool differ = false;
    const unsigned considered = consideredOrders(*m_reading);
    for (unsigned bits = considered; bits != 0; bits &= bits - 1) {
        const DateOrder order = orderOf(bits);
        bool dateOnly = false;
        if (readTimestamp(text, iso, dateOnly, m_reading->values(order)) != DateParse::Ok)
            continue;
        timestamps |= orderBit(order);
        // The ISO text is a ten-character date followed by the time, so a timestamp at midnight
        // still counts as a date.
        if (dateOnly || iso.compare(10, 9, " 00:00:00") == 0)
            dates |= orderBit(order);
        if (first.empty())
            first = iso;
        differ = differ || iso != first;
    }
    // The order matters once one order refuses a text that another reads, or the two read it
    // differently. A text that reads alike under each leaves the flag as it was.
    if (timestamps != 0 && (timestamps != considered || differ))
        m_orderMatters = true;
    m_orders &= timestamps;
    m_dateOrders &= dates;
    if (m_orders == 0)
        m_candidates &= ~(Date | Timestamp);
    if (m_dateOrders == 0)
        m_candidates &= ~Date;
}

bool ColumnGuess::ambiguousDates() const
{
    return m_orderMatters && (m_candidates & (Date | Timestamp)) != 0
        && std::popcount(m_orders) > 1;
}

bool ColumnGuess::keeps(const ColumnType& planned, std::string_view text, bool ascii)
{
    if (m_reading->isNull(text, false))
        return true;
    m_any = true;
    // A value that fits the planned type keeps it, since every type before it in the
    // order is ruled out already; only dates can turn ambiguous or change their order.
    std::string iso;
    // seeDate() narrows the orders first, so the tests after it include this value. A column
    // planned day first from 13/04/2024 fails at 03/14/2024, which leaves no order at all.
    auto datesKeep = [&](FieldType type) {
        seeDate(text);
        const unsigned orders = type == FieldType::Date ? m_dateOrders : m_orders;
        return orders != 0 && !ambiguousDates() && orderOf(orders) == planned.dateOrder;
    };
    switch (planned.field.type) {
    case FieldType::Long:
        return readWholeNumber(text).has_value();
    case FieldType::Number:
        return isPlainNumber(text, m_reading->decimalPoint);
    case FieldType::Date:
        // A date in ISO form has a fixed order, so it needs no trial and leaves the order bits
        // alone.
        return isIsoDate(text) || datesKeep(FieldType::Date);
    case FieldType::Timestamp:
        return isIsoTimestamp(text) || isIsoDate(text) || datesKeep(FieldType::Timestamp);
    case FieldType::Time:
        return readTime(text, iso) == DateParse::Ok;
    case FieldType::Logical:
        return readLogical(text).has_value();
    default:
        // Text takes any value, but the width and the counts for the note still have to grow.
        see(text, ascii);
        return true;
    }
}

std::string ColumnGuess::textNote(std::string_view option, int64_t numbers) const
{
    numbers += m_numbers;
    const std::string field(option);
    const char point = otherPoint(m_reading->decimalPoint);
    // Asks whether numbers would prevail with the other decimal point counted in. With 2 numbers
    // and 5 others, 4 of them like 1,5, it compares 2 + 4 with 5 - 4 and suggests --decimal.
    if (m_otherPoint > 0 && numbers + m_otherPoint > m_others - m_otherPoint)
        return "text: \"" + m_firstOtherPoint + "\" has a decimal "
            + (point == ',' ? "comma" : "point") + "; --decimal " + point
            + " reads such values as numbers";
    if (m_others == 0 || numbers <= m_others)
        return {};
    const std::string value = "\"" + m_firstOther + "\"";
    // isPlainNumber() turned this value down, yet it reads as a number, so the way it is written
    // is what made the column text.
    if (readNumber(m_firstOther, m_reading->decimalPoint)) {
        const bool whole = m_firstOther.find_first_not_of("-0123456789") == std::string::npos;
        if (whole && m_firstOther.size() > 15)
            return "text: " + value + " has more digits than a number keeps; --type " + field
                + "=N reads such values rounded";
        return "text: " + value + " is written as a code; --type " + field
            + "=N reads such values as numbers";
    }
    return "text: " + value + " is no number"
        + (m_hintBlanks ? "; --null names the texts that stand for a blank" : "");
}

ColumnType ColumnGuess::type(const std::string& name, std::string_view option) const
{
    ColumnType out;
    out.field.name = name;
    const bool ambiguous = ambiguousDates();
    // Without a value the candidates are all still set and would make the column Long; this test
    // keeps it text.
    if (m_any) {
        if (m_candidates & Integer)
            out.field.type = FieldType::Long;
        else if (m_candidates & Number)
            out.field.type = FieldType::Number;
        else if ((m_candidates & Date) && !ambiguous)
            out.field.type = FieldType::Date;
        else if ((m_candidates & Timestamp) && !ambiguous)
            out.field.type = FieldType::Timestamp;
        else if (m_candidates & Time)
            out.field.type = FieldType::Time;
        else if (m_candidates & Logical)
            out.field.type = FieldType::Logical;
    }
    if (out.field.type == FieldType::Date)
        out.dateOrder = orderOf(m_dateOrders);
    else if (out.field.type == FieldType::Timestamp)
        out.dateOrder = orderOf(m_orders);
    if (out.field.type != FieldType::Alpha) {
        if (!m_marker.empty() && !m_reading->markersGiven)
            out.note = m_marker + " as blank";
        return out;
    }
    // A column of blanks alone has width 0 and is given 1; one character past 255 turns text into
    // a memo.
    if (m_width > MaxAlphaWidth)
        out.field.type = FieldType::Memo;
    else
        out.field.width = static_cast<int>(std::max<size_t>(m_width, 1));
    if (ambiguous && m_any)
        out.note = "dates both as m/d/yyyy and as d/m/yyyy, kept as text: --date-order "
                   "settles it";
    else
        out.note = textNote(option.empty() ? std::string_view(name) : option);
    return out;
}

} // namespace host::data
