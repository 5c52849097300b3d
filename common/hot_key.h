// Keyboard accelerators taken from control names: a control named "AQ_..." answers
// Alt+Q, "CX_..." Ctrl+X, "VE_..." Enter and "VX_..." Escape. Nothing is registered:
// the names are read afresh for every key that may be an accelerator.
#pragma once

#include "host/ui/event.h"

#include <functional>

namespace host::ui {
class Form;
}

namespace common {

/// Pushes (a button) or focuses (anything else) the first object of the focused
/// object's page whose name spells the key. True when it acted.
bool hotKeyL(host::ui::Form& form, host::ui::KeyEvent& event);

/// The form-level key handler every form carries: in the prefilter stage the
/// accelerators (suppressing the key's default when one acted), in the form's own stage
/// `ownStage` when given.
void installFormKeyHandler(
    host::ui::Form& form, std::function<void(host::ui::KeyEvent&)> ownStage = {});

} // namespace common
