// What the values of a column say about its type: each value rules out the types it
// does not fit, and the first type in the order I, N, D, @, T, L that every value fits
// is the column's; else it is text as wide as its longest value, and a column of
// numbers but for a few values says which and why.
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
    /// `hintBlanks`: a note on a text that is no number among numbers tells of --null.
    explicit ColumnGuess(const ImportReading& reading, bool hintBlanks = true);

    /// Takes one value; `ascii` when the text is ASCII alone (its width is its size).
    void see(std::string_view text, bool ascii);
    /// Takes the width of a value only (of a column whose type is known).
    void seeWidth(std::string_view text, bool ascii);
    /// The type of the column named `name`, from the values seen. A column of numbers
    /// kept as text for a few values says why in its note, naming the field `option` in
    /// the --type it suggests (`name` when empty).
    ColumnType type(const std::string& name, std::string_view option = {}) const;
    /// Why the values seen make text of a column whose values are numbers but for a few
    /// (`numbers` more of them were seen elsewhere), and what reads them otherwise; empty
    /// when most are no numbers.
    std::string textNote(std::string_view option, int64_t numbers = 0) const;
    /// False while no value (other than blanks and null markers) has been seen.
    bool anyValue() const { return m_any; }
    /// True when only text fits the values: no later value can change the type.
    bool onlyText() const { return m_candidates == 0; }
    /// The first null marker seen, or empty.
    const std::string& marker() const { return m_marker; }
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
    bool m_hintBlanks;
    std::string m_marker; // the first null marker seen in the column
    size_t m_width = 0;
    // Values that are numbers, and those that are not: the first of them, how many of
    // them are numbers with the other decimal point, and the first of those.
    int64_t m_numbers = 0, m_others = 0, m_otherPoint = 0;
    std::string m_firstOther, m_firstOtherPoint;
};

} // namespace host::data
