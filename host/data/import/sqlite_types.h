// The type of a column of another program's SQLite database, from its declared type and
// its values (SQLite keeps whole numbers, decimals, texts and bytes apart in any column),
// and one type for the fields that a foreign key joins.
#pragma once

#include "host/data/import/column_guess.h"
#include "host/data/import/sqlite_source.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// What the values of one column are.
class ValueScan {
public:
    explicit ValueScan(const ImportReading& reading);

    void see(const Value& value);
    /// Takes `count` whole numbers from `low` to `high` (a rowid key's, read from its ends).
    void seeWholeNumbers(int64_t low, int64_t high, int64_t count);
    /// The type of `column`, and why a column of numbers is text; `option` names the field
    /// as --type names it.
    ColumnType type(const SourceColumn& column, std::string_view option) const;
    /// False while no value (other than blanks and null markers) has been seen.
    bool anyValue() const { return m_integers + m_reals + m_texts + m_blobs > 0; }
    /// True when only text fits the values: no later value can change the type.
    bool onlyText() const { return m_texts > 0 && m_text.onlyText(); }
    /// True when its texts read as dates under two orders and none was given.
    bool ambiguousDates() const { return m_text.ambiguousDates(); }
    /// Takes a text of a column that the values before it typed as `planned`, a date, time
    /// or timestamp: false when it gives the column another type (see ColumnGuess::keeps).
    bool keeps(const ColumnType& planned, const std::string& text);
    /// The widest value seen, in characters as text.
    size_t width() const { return m_width; }

private:
    ColumnGuess m_text; // over the text values
    const ImportReading* m_reading;
    int64_t m_integers = 0, m_reals = 0, m_texts = 0, m_blobs = 0, m_markers = 0;
    int64_t m_low = INT64_MAX, m_high = INT64_MIN;
    size_t m_width = 0;
};

/// A field that a foreign key joins, with the type its own values give it and whether
/// the user gave it (then it stays).
struct JoinedField {
    std::string table, field; // of the database
    FieldDef type;
    size_t width = 0; // of its widest value as text
    bool given = false;
};

/// One type for fields that foreign keys join to each other: the type they share; the
/// widest when all are text or all are numbers (N, or I when every one is I); else text
/// as wide as their widest value. A given type is held to: the others take the common
/// type of all of them.
FieldDef commonType(const std::vector<JoinedField>& fields);

} // namespace host::data
