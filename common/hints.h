// The hints of the forms' buttons: the line the status line shows when the mouse enters
// a button, which the host also gives to screen readers as the button's description.
#pragma once

#include "host/ui/form.h"

#include <string_view>

namespace common {

/// Gives `control` of `form` its hint: written to the status line when the mouse enters
/// it, and kept as the control's hint.
void giveHint(host::ui::Form& form, host::ui::Control& control, std::string_view hint);

} // namespace common
