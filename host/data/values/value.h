// One field value as the host passes it around: blank, text, a whole number, a
// decimal number, a logical or bytes. The field's type decides how a value is
// stored; dates, times and timestamps travel as ISO text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host::data {

class Value {
public:
    enum class Kind { Blank, Text, Integer, Number, Logical, Bytes };

    Value() = default;
    Value(std::string text); // NOLINT(google-explicit-constructor): values read like literals
    Value(std::string_view text);
    Value(const char* text);
    Value(int number);
    Value(int64_t number);
    Value(double number);
    static Value logical(bool value);
    static Value bytes(std::string data);

    Kind kind() const { return m_kind; }
    /// Blank is no value at all; an empty text is blank too.
    bool isBlank() const;
    /// The text of a Text or Bytes value; empty for the other kinds.
    const std::string& text() const { return m_text; }
    int64_t integer() const;
    double number() const;
    bool logical() const;

    /// The value as the user reads it: text as stored, numbers in decimal without
    /// trailing zeros, logicals True/False, blank as "".
    std::string display() const;

    /// Exact equality: same kind class (numbers compare by value) and same content;
    /// text compares byte for byte, so case matters.
    friend bool operator==(const Value& a, const Value& b);

private:
    Kind m_kind = Kind::Blank;
    std::string m_text;
    int64_t m_integer = 0;
    double m_number = 0;
};

} // namespace host::data
