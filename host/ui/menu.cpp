// Pop-up menus and the menu bar a form shows.
#include "host/ui/menu.h"

#include "host/base/text.h"
#include "host/ui/runtime.h"

namespace host::ui {

// Collects menu items and labelled pop-ups in the order they are added, hands the finished bar to
// the runtime and finds a label's mnemonic letter.
void PopUpMenu::addText(std::string label, int state, int id)
{
    m_items.push_back(MenuItem {std::move(label), state, id, false});
}

void PopUpMenu::addSeparator()
{
    m_items.push_back(MenuItem {{}, MenuEnabled, 0, true});
}

void Menu::addPopUp(std::string label, PopUpMenu popUp)
{
    m_popUps.emplace_back(std::move(label), std::move(popUp));
}

void Menu::show(Runtime& runtime) const
{
    runtime.showMenuBar(*this);
}

std::string mnemonic(const std::string& label)
{
    // Comparing i + 1 keeps an empty label from wrapping round and leaves a trailing "&"
    // unmatched.
    for (std::size_t i = 0; i + 1 < label.size(); ++i) {
        if (label[i] == '&' && label[i + 1] != '&')
            return toUpper(label.substr(i + 1, 1));
    }
    return {};
}

} // namespace host::ui
