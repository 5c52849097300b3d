// Menus: pop-up menus of items with states and identifiers, and the menu bar a form
// shows in place of the host's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host::ui {

class Runtime;

inline constexpr int MenuEnabled = 0;
inline constexpr int MenuGrayed = 1;
inline constexpr int MenuDisabled = 2;
/// The base of the identifiers of the system's own menu items.
inline constexpr int UserMenu = 1000;

struct MenuItem {
    std::string label; // "&" marks the mnemonic, "\t" starts the key hint
    int state = MenuEnabled;
    int id = 0;
    bool separator = false;
    bool isEnabled() const { return !separator && (state & (MenuGrayed | MenuDisabled)) == 0; }
};

class PopUpMenu {
public:
    void addText(std::string label, int state, int id);
    void addSeparator();
    const std::vector<MenuItem>& items() const { return m_items; }

private:
    std::vector<MenuItem> m_items;
};

class Menu {
public:
    void addPopUp(std::string label, PopUpMenu popUp);
    /// Shows this bar in place of whatever bar was shown.
    void show(Runtime& runtime) const;
    const std::vector<std::pair<std::string, PopUpMenu>>& popUps() const { return m_popUps; }

private:
    std::vector<std::pair<std::string, PopUpMenu>> m_popUps;
};

/// A menu of the application window's own, which it shows after the bar while the form
/// that set it is active: its label, its items made afresh whenever it is shown or
/// searched, and what choosing one of them does.
struct WindowMenu {
    std::string label;
    std::function<PopUpMenu()> items;
    std::function<void(int id)> choose;
};

/// The mnemonic of a label ("F" for "&File"), upper case; empty when it has none.
std::string mnemonic(const std::string& label);

} // namespace host::ui
