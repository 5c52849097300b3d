// Field types as table creation takes them ("A12", "N", "+", ...) and the field
// definitions of a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

enum class FieldType {
    Alpha, // A n: text of at most n characters (1..255)
    Number, // N: decimal number
    Money, // $: decimal number shown as money
    Short, // S: 16-bit integer
    Long, // I: 32-bit integer
    AutoIncrement, // +: long integer set on insert, never given out twice in a table's life
    Date, // D: yyyy-mm-dd
    Time, // T: hh:mm:ss
    Timestamp, // @: yyyy-mm-dd hh:mm:ss
    Logical, // L: True/False
    Memo, // M: text of any length
    FormattedMemo, // F: styled text of any length
    Binary, // B: bytes
};

struct FieldDef {
    std::string name;
    FieldType type = FieldType::Alpha;
    int width = 0; // characters, for Alpha only

    /// Parses a type as table creation takes it ("A12", "a12", "N", "+", "@").
    static std::optional<FieldDef> make(std::string name, std::string_view typeSpec);
    /// The type as table creation takes it: "A12", "N", "+".
    std::string typeSpec() const;

    friend bool operator==(const FieldDef&, const FieldDef&) = default;
};

/// The most fields a table has: SQLite holds 2000 columns, one of which keeps the order.
/// An import refuses a file with more as soon as it counts them.
inline constexpr std::size_t MaxTableFields = 1999;

/// Fields of one table in field order, and the names of its key fields (empty: no key).
struct TableSchema {
    std::vector<FieldDef> fields;
    std::vector<std::string> key;

    /// Index of the field named `name` (exact first, then without regard to case).
    std::optional<std::size_t> indexOf(std::string_view name) const;
};

} // namespace host::data
