// Case folding and sound codes for matching text without case: ASCII, Latin-1,
// Latin Extended-A, basic Greek and Cyrillic letters fold to lower case; other
// characters stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace host::qbe {

/// The text with every letter of the ranges above in lower case. Only letters outside
/// ASCII change to letters outside ASCII, so a pattern of ASCII characters matches a
/// folded text exactly where an ASCII-only case-blind match would.
std::string foldCase(std::string_view text);

/// The American Soundex code of the text ("R163" for "Robert"), accents on Latin letters
/// taken off first ("Gonçalves" sounds as "Goncalves"); empty when it has no letter.
std::string soundex(std::string_view text);

/// soundex() as a PostgreSQL function velta_soundex(text), built from the same letter
/// tables, so that a server gives every text the code soundex() gives it (null where
/// soundex() gives none): its CREATE OR REPLACE FUNCTION statement.
std::string soundexServerFunction();

} // namespace host::qbe
