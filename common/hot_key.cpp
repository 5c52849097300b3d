// The accelerator routine: the key a control's name spells pushes or focuses it.
#include "common/hot_key.h"

#include "host/ui/form.h"

#include <string>
#include <vector>

namespace common {

using host::ui::Control;
using host::ui::KeyEvent;
using host::ui::ObjectClass;
namespace vk = host::ui::vk;

namespace {

void actOn(Control& object)
{
    if (object.className() == "Button")
        object.pushButton();
    else
        object.moveTo();
}

} // namespace

// Climbs from the active object to its page, then tries the names there in enumeration order; the
// first match wins and ends the search.
bool hotKeyL(host::ui::Form& form, KeyEvent& event)
{
    const bool enter = event.vCharCode() == vk::Return;
    const bool escape = event.vCharCode() == vk::Escape;
    // Plain typing leaves here, before the page's names are enumerated. Enter and Escape go on
    // without a modifier.
    if (!event.isControlKeyDown() && !event.isAltKeyDown() && !enter && !escape)
        return false;

    Control* object = form.active();
    while (object && object->objectClass() != ObjectClass::Page)
        object = object->container();
    if (!object)
        return false;
    auto* page = static_cast<host::ui::Page*>(object);

    std::vector<std::string> names;
    page->enumObjectNames(names);
    const std::string key = event.vChar();
    for (const auto& path : names) {
        Control* candidate = form.attach(path);
        if (!candidate)
            continue;
        const std::string& name = candidate->name();
        // The length test protects the three index reads. "AQ_Quit" qualifies, while "Quit" and
        // "A_" are skipped.
        if (name.size() < 3 || name[2] != '_')
            continue;
        const char modifier = name[0];
        const std::string letter(1, name[1]);
        // The letter is compared exactly as spelled, case included. For V names it stands for a
        // key: E for Enter, X for Escape.
        if ((modifier == 'A' && event.isAltKeyDown() && letter == key)
            || (modifier == 'C' && event.isControlKeyDown() && letter == key)
            || (modifier == 'V' && ((letter == "E" && enter) || (letter == "X" && escape)))) {
            actOn(*candidate);
            return true;
        }
    }
    return false;
}

void installFormKeyHandler(host::ui::Form& form, std::function<void(KeyEvent&)> ownStage)
{
    // The form is captured by reference, so the handler must not be called after the form is gone.
    form.onKey([&form, ownStage = std::move(ownStage)](KeyEvent& event) {
        // The prefilter stage ends here whether or not an accelerator acted, so ownStage runs only
        // in the other stage.
        if (event.isPreFilter()) {
            if (hotKeyL(form, event))
                event.disableDefault();
            return;
        }
        // Calling an empty std::function would throw, and the parameter is empty by default.
        if (ownStage)
            ownStage(event);
    });
}

} // namespace common
