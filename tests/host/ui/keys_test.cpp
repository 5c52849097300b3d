// Script key names, virtual-key codes and names.
#include "host/ui/keys.h"

#include <gtest/gtest.h>

using host::ui::parseKey;
namespace vk = host::ui::vk;

TEST(Keys, ParseScriptKeys)
{
    // The vChar field is the key's name, and character is the text it types: empty for named keys
    // and, in these rows, whenever Alt or Ctrl is held. "a" and "A" share the code 'A' and neither
    // reports Shift, so just the character tells them apart. F4 is written as vk::F1 + 3 because
    // the function key codes are consecutive.
    struct Case {
        const char* text;
        int code;
        bool alt, control, shift;
        const char* vChar;
        const char* character;
    } cases[] = {
        {"Alt+S", 'S', true, false, false, "S", ""},
        {"Enter", vk::Return, false, false, false, "VK_RETURN", ""},
        {"Escape", vk::Escape, false, false, false, "VK_ESCAPE", ""},
        {"Shift+F1", vk::F1, false, false, true, "VK_F1", ""},
        {"Ctrl+Ins", vk::Insert, false, true, false, "VK_INSERT", ""},
        {"Alt+F4", vk::F1 + 3, true, false, false, "VK_F4", ""},
        {"F2", vk::F1 + 1, false, false, false, "VK_F2", ""},
        {"Tab", vk::Tab, false, false, false, "VK_TAB", ""},
        {"Down", vk::Down, false, false, false, "VK_DOWN", ""},
        {"Del", vk::Delete, false, false, false, "VK_DELETE", ""},
        {"a", 'A', false, false, false, "A", "a"},
        {"A", 'A', false, false, false, "A", "A"},
        {"Ctrl+Alt+s", 'S', true, true, false, "S", ""},
        {"7", '7', false, false, false, "7", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto key = parseKey(c.text);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->code, c.code);
        EXPECT_EQ(key->alt, c.alt);
        EXPECT_EQ(key->control, c.control);
        EXPECT_EQ(key->shift, c.shift);
        EXPECT_EQ(key->vChar(), c.vChar);
        EXPECT_EQ(key->character, c.character);
    }
    // In turn: no text, an unknown modifier, a function key number that is not accepted, a
    // modifier without a key, an unknown key after a good modifier, and a character that names no
    // key.
    for (const char* bad : {"", "Hyper+S", "F13", "Alt+", "Ctrl+Nothing", "$"})
        EXPECT_FALSE(parseKey(bad)) << bad;
}
