// Places in twips and colours.
#include "host/ui/geometry.h"

#include <cstdio>

namespace host::ui {

std::string Color::name() const
{
    if (*this == White)
        return "White";
    if (*this == Gray)
        return "Gray";
    if (*this == DarkGray)
        return "DarkGray";
    if (*this == Black)
        return "Black";
    if (*this == Red)
        return "Red";
    if (*this == Yellow)
        return "Yellow";
    if (*this == Blue)
        return "Blue";
    // Holds '#', six hex digits and the terminating zero: Color {1, 2, 3} gives "#010203".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", red, green, blue);
    return buf;
}

} // namespace host::ui
