// Turns a Qt key event into the key press the runtime takes: the virtual-key code of
// the key, the modifiers held and the character it types.
#pragma once

#include "host/ui/keys.h"

#include <optional>

class QKeyEvent;

namespace host::qt {

/// Nullopt for keys the runtime has no use for (a modifier pressed alone).
std::optional<host::ui::KeyPress> translateKey(const QKeyEvent& event);

} // namespace host::qt
