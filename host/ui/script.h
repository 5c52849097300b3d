// The headless driver's script language: one command a line, '#' starts a comment,
// arguments split on blanks, double quotes around an argument with blanks (with \",
// \\, \t and \n inside). The same escapes quote the strings of the transcript.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::ui {

struct ScriptLine {
    int number = 0;
    std::vector<std::string> words; // the command, then its arguments
};

/// Splits one line into words; nullopt (with `error` set) on an unclosed quote or an
/// unknown escape. A line of only blanks or a comment gives no words.
std::optional<std::vector<std::string>> splitScriptLine(std::string_view line, std::string& error);

/// A string as the transcript writes it: in double quotes, with \" \\ \t \n \r escaped.
std::string quote(std::string_view text);

} // namespace host::ui
