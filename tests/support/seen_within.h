// Waiting for what another user's commit brings: the server passes a commit on to the
// other connections as it ends, so a check made just after may not see it yet.
#pragma once

#include <unistd.h>

namespace testing_support {

/// True once `seen` holds, trying for at most a second.
template <typename Check> bool seenWithin(Check seen)
{
    for (int i = 0; i < 100; ++i) {
        if (seen())
            return true;
        usleep(10000);
    }
    return false;
}

} // namespace testing_support
