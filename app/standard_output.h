// Whether what the program wrote to standard output got there: a full disk or a closed
// pipe must fail the command, not pass as success with the output lost.
#pragma once

#include <string>

namespace app {

/// Flushes standard output. False when something written to it did not get there;
/// `reason` then says why ("No space left on device"). Call it right after the writes:
/// when one of them failed, errno still holds its reason only until the next failing call.
bool flushStandardOutput(std::string& reason);

} // namespace app
