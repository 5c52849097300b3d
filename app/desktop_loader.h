// The desktop library (everything Qt) loaded on first need: the desktop itself, and the
// reports and charts the command line draws without a display.
#pragma once

#include "host/qt/desktop_module.h"

#include <string>

namespace app {

/// True when Qt can show windows here: an X11 or Wayland display, or a platform chosen
/// through QT_QPA_PLATFORM (offscreen among them).
bool hasDisplay();

/// The desktop library, loaded once; null, with the reason in `error`, when it is not
/// built or can't be loaded.
const host::qt::DesktopModule* desktopModule(std::string& error);

} // namespace app
