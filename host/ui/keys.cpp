// Virtual-key codes, their names and the key presses scripts write.
#include "host/ui/keys.h"

#include "host/base/text.h"

#include <array>
#include <vector>

namespace host::ui {

namespace {

struct NamedKey {
    std::string_view scriptName;
    std::string_view vkName;
    int code;
};

// A key that is neither here nor computed comes out as "VK_" and its number, which parseKey() does
// not read back.
constexpr std::array namedKeys {
    NamedKey {"Backspace", "VK_BACK", vk::Back},
    NamedKey {"Tab", "VK_TAB", vk::Tab},
    NamedKey {"Enter", "VK_RETURN", vk::Return},
    NamedKey {"Escape", "VK_ESCAPE", vk::Escape},
    NamedKey {"Space", "VK_SPACE", vk::Space},
    NamedKey {"PgUp", "VK_PRIOR", vk::Prior},
    NamedKey {"PgDn", "VK_NEXT", vk::Next},
    NamedKey {"End", "VK_END", vk::End},
    NamedKey {"Home", "VK_HOME", vk::Home},
    NamedKey {"Left", "VK_LEFT", vk::Left},
    NamedKey {"Up", "VK_UP", vk::Up},
    NamedKey {"Right", "VK_RIGHT", vk::Right},
    NamedKey {"Down", "VK_DOWN", vk::Down},
    NamedKey {"Ins", "VK_INSERT", vk::Insert},
    NamedKey {"Del", "VK_DELETE", vk::Delete},
};

// Letter codes are upper case, whatever the case of the typed character; 'a' (97) is not a letter
// here.
bool isLetter(int code)
{
    return code >= 'A' && code <= 'Z';
}
bool isDigit(int code)
{
    return code >= '0' && code <= '9';
}

} // namespace

std::string KeyPress::vChar() const
{
    if (isLetter(code) || isDigit(code))
        return std::string(1, static_cast<char>(code));
    // Relies on consecutive codes for F1 to F12: vk::F1 + 4 gives "VK_F5".
    if (code >= vk::F1 && code <= vk::F12)
        return "VK_F" + std::to_string(code - vk::F1 + 1);
    for (const auto& key : namedKeys) {
        if (key.code == code)
            return std::string(key.vkName);
    }
    return "VK_" + std::to_string(code);
}

std::string KeyPress::describe() const
{
    // Modifiers come out in a fixed order, so a key parsed from "Alt+Ctrl+A" is described as
    // "Ctrl+Alt+A".
    std::string text;
    if (control)
        text += "Ctrl+";
    if (alt)
        text += "Alt+";
    if (shift)
        text += "Shift+";
    if (isLetter(code) || isDigit(code))
        return text + static_cast<char>(code);
    if (code >= vk::F1 && code <= vk::F12)
        return text + "F" + std::to_string(code - vk::F1 + 1);
    for (const auto& key : namedKeys) {
        if (key.code == code)
            return text + std::string(key.scriptName);
    }
    return text + "VK_" + std::to_string(code);
}

std::optional<KeyPress> parseKey(std::string_view text)
{
    KeyPress key;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        // A trailing "+" is the plus key itself ("Shift++" is not needed by any form).
        std::size_t plus = text.find('+', start);
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    // Every part but the last must be a modifier, in any order; an unknown one refuses the whole
    // text.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (equalsIgnoreCase(parts[i], "Alt"))
            key.alt = true;
        else if (equalsIgnoreCase(parts[i], "Ctrl") || equalsIgnoreCase(parts[i], "Control"))
            key.control = true;
        else if (equalsIgnoreCase(parts[i], "Shift"))
            key.shift = true;
        else
            return std::nullopt;
    }
    std::string_view name = parts.back();
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name[0]);
        if (c >= 'a' && c <= 'z') {
            key.code = c - 'a' + 'A';
        } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            key.code = c;
        } else {
            return std::nullopt;
        }
        // With Alt or Ctrl the key carries no character. Otherwise "a" gives code 'A' and
        // character "a"; "Shift+a" and "A" both give character "A", though "A" leaves key.shift
        // unset.
        if (!key.alt && !key.control) {
            bool upper = (c >= 'A' && c <= 'Z') || key.shift;
            char typed = static_cast<char>(key.code);
            if (key.code >= 'A' && key.code <= 'Z' && !upper)
                typed = static_cast<char>(key.code - 'A' + 'a');
            key.character = std::string(1, typed);
        }
        return key;
    }
    // At most two characters follow the F, so n stays below 100. "F12" gives vk::F1 + 11; "F0" and
    // "F13" are refused.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 12)
            return std::nullopt;
        key.code = vk::F1 + n - 1;
        return key;
    }
    for (const auto& named : namedKeys) {
        if (equalsIgnoreCase(named.scriptName, name)) {
            key.code = named.code;
            // Space is the one named key that gets a character.
            if (named.code == vk::Space && !key.alt && !key.control)
                key.character = " ";
            return key;
        }
    }
    // The alias is replaced and the text parsed again with its modifiers: "Alt+Return" (10
    // characters, less 6) keeps "Alt+" and becomes "Alt+Enter".
    if (equalsIgnoreCase(name, "Return"))
        return parseKey(std::string(text.substr(0, text.size() - name.size())) + "Enter");
    if (equalsIgnoreCase(name, "Esc"))
        return parseKey(std::string(text.substr(0, text.size() - name.size())) + "Escape");
    return std::nullopt;
}

} // namespace host::ui
