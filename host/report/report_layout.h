// The report layout file: a versioned text of our own that names the report's
// objects (labels, table frames and their header bands) with their properties.
//
//   velta-report 1
//   report
//       title "Velta Query"
//       pageWidth 11906          twips; pageHeight, margin likewise
//   object GTF tableframe
//       TableName ":PRIV:__VELTA.DB"
//       color #FFFFFF
//       rowHeight 300
//   object GTFHeader band
//       of GTF
//       color #C0C0C0
//
// Lines starting with # are comments; property lines are indented.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

/// The file extension of report layouts (":VELTA:VELTARP" is VELTARP.VRL).
inline constexpr std::string_view LayoutExtension = ".VRL";
inline constexpr int LayoutVersion = 1;

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

namespace colors {
inline constexpr Rgb White {255, 255, 255};
// The host's named colours, as the form runtime has them.
inline constexpr Rgb Gray {192, 192, 192};
inline constexpr Rgb DarkGray {128, 128, 128};
inline constexpr Rgb Black {0, 0, 0};
} // namespace colors

enum class ObjectKind {
    Label, // a line of text on every page: title, footer
    TableFrame, // rows of a table, every field a column
    Band, // the header band of a table frame
};

struct ObjectLayout {
    std::string name;
    ObjectKind kind = ObjectKind::Label;
    Rgb color = colors::White;
    std::string text; // Label; "{page}" and "{pages}" stand for the page numbers
    std::string tableName; // TableFrame
    std::string frame; // Band: the frame it heads
    int height = 0; // twips: a label's or band's height, a frame's row height
};

struct PageSetup {
    std::string title = "Report";
    int width = 11906; // A4 portrait, in twips
    int height = 16838;
    int margin = 720;
};

struct Layout {
    PageSetup page;
    std::vector<ObjectLayout> objects;
};

/// Reads a layout; nullopt with the line and reason in `error` when it is malformed.
std::optional<Layout> parseLayout(std::string_view text, std::string& error);

} // namespace host::report
