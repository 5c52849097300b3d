// The application's own icon, drawn from the same vector picture the desktop entry
// installs, for every window Velta shows.
#pragma once

#include <QIcon>

namespace host::qt {

/// The icon at the sizes window frames, task bars and switchers ask for.
QIcon applicationIcon();

} // namespace host::qt
