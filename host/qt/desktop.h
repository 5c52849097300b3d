// Starts the desktop: the application, the Qt driver and the runtime; then opens the
// main form, waits on it and closes it, or plays a script of user actions instead.
#pragma once

#include <cstdint>
#include <string>

namespace host::data {
class Session;
}

namespace host::qt {

struct DesktopOptions {
    std::string script; // a script to play instead of the user's input ("-": stdin)
    int delayMs = 300; // between the script's commands
    /// When set (the system clock in nanoseconds when main began), the desktop prints the
    /// moments its start-up phases end and quits once the main form is drawn.
    int64_t startupTimesFrom = 0;
};

/// Runs the desktop until the main form's wait ends; returns the exit status.
int runDesktop(host::data::Session& session, const DesktopOptions& options);

} // namespace host::qt
