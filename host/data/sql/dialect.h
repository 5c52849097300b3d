// The terms a storage's SQL is written in, where SQL engines differ: how parameters are
// written, null-safe equality, matching without case, truth values, and the functions of
// ours a storage has. Everything that writes SQL for more than one storage writes it
// through one of these, so that no text is rewritten after it is written.
#pragma once

#include "host/data/sql/sql_text.h"

#include <optional>
#include <string>
#include <string_view>

namespace host::data::sql {

class Dialect {
public:
    virtual ~Dialect() = default;

    /// Parameter `n` (1-based) as the text writes it.
    virtual std::string parameter(int n) const = 0;
    /// The same inside an IN list, where the storage reads parameters in text order
    /// faster unnumbered; parameters must then be numbered in text order throughout.
    virtual std::string listParameter(int n) const { return parameter(n); }
    /// True when `a` and `b` are equal or both blank (null).
    virtual Text same(const Text& a, const Text& b) const = 0;
    /// `text` matches the LIKE pattern `pattern` without regard to the case of ASCII
    /// letters; with `escaped`, a backslash escapes the next character of the pattern.
    /// `text` may be of any type: it is compared as its text.
    virtual Text likeWithoutCase(const Text& text, const Text& pattern, bool escaped) const = 0;
    /// True where `condition` is false; a blank (null) condition counts as false.
    virtual Text notTrue(const Text& condition) const = 0;
    /// A condition that always holds, or never.
    virtual std::string truth(bool value) const = 0;
    /// `value`, or `fallback` where it is blank.
    virtual Text ifBlank(const Text& value, const Text& fallback) const = 0;

    /// Our function `name` (velta_soundex, velta_fold, ...) as this storage calls it, or
    /// nullopt when it has no such function: work that needs it must run elsewhere.
    virtual std::optional<std::string> function(std::string_view name) const = 0;
    /// True when GLOB patterns match here.
    virtual bool hasGlob() const = 0;
    /// An ORDER BY term that sorts `column` as SQLite sorts it: blanks first (last when
    /// `descending`), a text (`text`) byte by byte.
    virtual std::string orderTerm(const std::string& column, bool descending, bool text) const
    {
        (void)text;
        return column + (descending ? " DESC" : "");
    }
};

} // namespace host::data::sql
