// Virtual-key codes as the desktop reports them (VK_RETURN, VK_F1, ...), their names
// ("S", "VK_F1") and the key presses scripts write ("Alt+S", "Shift+F1", "Enter").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::ui {

namespace vk {
inline constexpr int Back = 0x08;
inline constexpr int Tab = 0x09;
inline constexpr int Return = 0x0D;
inline constexpr int Escape = 0x1B;
inline constexpr int Space = 0x20;
inline constexpr int Prior = 0x21; // Page Up
inline constexpr int Next = 0x22; // Page Down
inline constexpr int End = 0x23;
inline constexpr int Home = 0x24;
inline constexpr int Left = 0x25;
inline constexpr int Up = 0x26;
inline constexpr int Right = 0x27;
inline constexpr int Down = 0x28;
inline constexpr int Insert = 0x2D;
inline constexpr int Delete = 0x2E;
inline constexpr int F1 = 0x70; // F1..F12 follow in order
inline constexpr int F2 = 0x71;
inline constexpr int F3 = 0x72;
inline constexpr int F4 = 0x73;
inline constexpr int F5 = 0x74;
inline constexpr int F6 = 0x75;
inline constexpr int F7 = 0x76;
inline constexpr int F8 = 0x77;
inline constexpr int F9 = 0x78;
inline constexpr int F10 = 0x79;
inline constexpr int F11 = 0x7A;
inline constexpr int F12 = 0x7B;
} // namespace vk

/// One key press: the virtual-key code, the modifiers held, and the character the key
/// types (empty for keys that type none).
struct KeyPress {
    int code = 0;
    bool alt = false;
    bool control = false;
    bool shift = false;
    std::string character;

    /// The key's virtual-key name: the upper-case letter or digit for those keys,
    /// "VK_F1", "VK_RETURN", ... for the others.
    std::string vChar() const;
    /// "Alt+S", "Shift+F1", "Enter": the form scripts write.
    std::string describe() const;
};

/// Parses a script key ("Alt+S", "Enter", "Escape", "Shift+F1", "Ctrl+Ins", "F2", "Tab",
/// "Down", "Ins", "Del", "A", "a"); nullopt when it names no key.
std::optional<KeyPress> parseKey(std::string_view text);

} // namespace host::ui
