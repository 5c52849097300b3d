// Small text helpers shared by the host and the system: case folding for names,
// UTF-8 lengths, decimal formatting as the user reads numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

/// ASCII upper case; other bytes (UTF-8 sequences among them) are kept as they are.
std::string toUpper(std::string_view text);
/// ASCII lower case; other bytes are kept.
std::string toLower(std::string_view text);
/// Equality without regard to ASCII case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
/// Number of UTF-8 code points (a malformed byte counts as one).
std::size_t utf8Length(std::string_view text);
/// Appends the UTF-8 bytes of the code point `point`.
void appendUtf8(std::string& out, char32_t point);
/// The first `count` code points of `text`.
std::string utf8Prefix(std::string_view text, std::size_t count);
/// A number in decimal without trailing zeros ("2", "0.99", "-1.5").
std::string formatNumber(double value);

} // namespace host
