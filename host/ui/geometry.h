// Places in twips (1/1440 inch; 15 twips make a pixel at 96 dpi) and colours.
#pragma once

#include <cstdint>
#include <string>

namespace host::ui {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Color {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Color&, const Color&) = default;
    /// "White", "Gray", ... for the named colours, else "#rrggbb".
    std::string name() const;
};

inline constexpr Color White {255, 255, 255};
inline constexpr Color Gray {192, 192, 192};
inline constexpr Color DarkGray {128, 128, 128};
inline constexpr Color Black {0, 0, 0};
inline constexpr Color Red {255, 0, 0};
inline constexpr Color Yellow {255, 255, 0};
inline constexpr Color Blue {0, 0, 255};

} // namespace host::ui
