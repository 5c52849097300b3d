// Flushing standard output and saying why it failed.
#include "app/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace app {

bool flushStandardOutput(std::string& reason)
{
    if (std::cout) {
        errno = 0;
        if (std::cout.flush())
            return true;
    }
    reason = errno != 0 ? std::strerror(errno) : "a write failed";
    return false;
}

} // namespace app
