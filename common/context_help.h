// Context help: looks up the help row of a control (or the form's general entry) in
// the help table and shows it in the help viewer, waiting until the user is done.
#pragma once

#include "host/ui/event.h"

#include <string_view>

namespace host::ui {
class Form;
}

namespace common {

/// The main form and the catalogue form each carry their own copy of the routine; the
/// two differ in their messages.
enum class HelpCopy { MainForm, CatalogueForm };

/// Shift+F1 (Ctrl and Alt are not looked at).
bool isHelpKey(const host::ui::KeyEvent& event);

/// Shows the help row of (formName, objectName), both compared in upper case, falling
/// back to the form's "HELPBUTTON" entry.
void HelpMe(
    host::ui::Form& form, HelpCopy copy, std::string_view formName, std::string_view objectName);

} // namespace common
