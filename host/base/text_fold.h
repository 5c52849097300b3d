// Case folding and sound codes for matching text without case: ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic letters fold to lower case; other
// characters stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace host {

/// The text with every letter of the ranges above in lower case. Only letters outside
/// ASCII change to letters outside ASCII, so a pattern of ASCII characters matches a
/// folded text exactly where an ASCII-only case-blind match would.
std::string foldCase(std::string_view text);

/// The American Soundex code of the text ("R163" for "Robert"), accents on Latin letters
/// taken off first ("Gonçalves" sounds as "Goncalves"); empty when it has no letter.
std::string soundex(std::string_view text);

/// The letter soundex() takes a character for: the unaccented upper-case base of a Latin
/// letter, 0 for any other character.
char soundexBase(char32_t point);
/// The digit soundex() gives an upper-case letter: '1' to '6', '0' for a vowel (which
/// parts two equal digits) and 'h' for H and W (which do not).
char soundexDigit(char letter);

} // namespace host
