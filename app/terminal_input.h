// Reading what the user types: a line from standard input, and a secret typed on the
// terminal without its echo.
#pragma once

#include <string>

namespace app {

/// Reads one line of standard input, without its line end (LF or CR LF). False at the
/// end of the input.
bool readLine(std::string& line);

/// Writes `prompt` to standard error and reads one line with the terminal's echo off.
bool readSecret(const std::string& prompt, std::string& secret);

} // namespace app
