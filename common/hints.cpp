// A button's hint: its MouseEnter handler and the hint it keeps.
#include "common/hints.h"

#include <string>

namespace common {

void giveHint(host::ui::Form& form, host::ui::Control& control, std::string_view hint)
{
    control.setHint(std::string(hint));
    control.on(host::ui::EventKind::MouseEnter,
        [&form, text = std::string(hint)](host::ui::Event&) { form.message(text); });
}

} // namespace common
