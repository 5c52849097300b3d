// What the values of a column say about its type: each value rules out the types it
// does not fit, and the first type in the order I, N, D, @, T, L that every value fits
// is the column's; else it is text as wide as its longest value.
#pragma once

#include "host/data/import/import_values.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host::data {

struct ColumnType {
    FieldDef field;
    DateOrder dateOrder = DateOrder::MonthDayYear; // of its dates written in numbers alone
    std::string note; // what the summary tells about the column, or empty
};

class ColumnGuess {
public:
    explicit ColumnGuess(const ImportReading& reading);

    /// Takes one value; `ascii` when the text is ASCII alone (its width is its size).
    void see(std::string_view text, bool ascii);
    /// Takes the width of a value only (of a column whose type is known).
    void seeWidth(std::string_view text, bool ascii);
    /// The type of the column named `name`, from the values seen.
    ColumnType type(const std::string& name) const;
    /// False while no value (other than blanks and null markers) has been seen.
    bool anyValue() const { return m_any; }
    /// True when only text fits the values: no later value can change the type.
    bool onlyText() const { return m_candidates == 0; }
    /// True when the values read as dates under two orders and none was given.
    bool ambiguousDates() const;
    /// Takes a value of a column that the values before it typed as `planned`: false
    /// when this value gives the column another type (the guess is then no longer kept
    /// up to date: the caller reads the column again from its start).
    bool keeps(const ColumnType& planned, std::string_view text, bool ascii);

private:
    enum Candidate : unsigned {
        Integer = 1,
        Number = 2,
        Date = 4,
        Timestamp = 8,
        Time = 16,
        Logical = 32,
    };
    void seeDate(std::string_view text);

    const ImportReading* m_reading;
    unsigned m_candidates = Integer | Number | Date | Timestamp | Time | Logical;
    unsigned m_orders; // the date orders under which every date and timestamp reads
    unsigned m_dateOrders; // those under which every date reads (timestamps at midnight)
    bool m_orderMatters = false;
    bool m_any = false;
    std::string m_marker; // the first null marker seen in the column
    size_t m_width = 0;
};

} // namespace host::data
