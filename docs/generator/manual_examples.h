// The examples of a page that the docs test runs, and how their shown output is
// compared with what the program printed.
//
// A code block's kind says what it is:
//   console   commands after "$ ", each followed by what it prints (standard output and
//             standard error together); a command goes on over lines that end with "\"
//             and over its here-document (<<'END' ... END)
//   qbe       a query text, run with `velta qbe -`; the next code block is its output
//   script    a headless script, run with `velta --headless --script -`; the next code
//             block is its transcript
//   output    what the block before it prints
//   KIND FILE (any kind followed by a file name) a file that the examples after it use,
//             written where FILE says, relative to the directory the examples run in
//   sh, text  shown and not run: what cannot run on the sample without a display or a
//             server (building, installing, the desktop) and formats that are no file
// In a shown output a line "..." stands for any number of lines.
#pragma once

#include "docs/generator/manual_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace manual {

struct Example {
    enum class Kind { Command, Query, Script, File };
    Kind kind = Kind::Command;
    int line = 0; // where it starts in its source, from 1
    std::string input; // the command's lines, the query text, the script or the file's text
    std::string file; // File: where it is written
    std::string expected; // the output shown, one line a line
};

/// The page's examples in their order; each fault goes to `errors` as "SOURCE:LINE: what".
bool collectExamples(const Page& page, std::string_view sourceName, std::vector<Example>& examples,
    std::vector<std::string>& errors);

/// True when `actual` reads as `expected`, line for line: a carriage return at a line's
/// end and blanks after its text count for nothing, and an expected line "..." matches
/// any run of lines, none included.
bool outputMatches(std::string_view expected, std::string_view actual);

} // namespace manual
