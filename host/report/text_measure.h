// How wide a text stands in the report's cell font. The report model lays columns out
// and wraps text with it, in twips; the desktop measures with its real font, the tests
// and the headless side with a fixed width per character.
#pragma once

#include <string_view>

namespace host::report {

/// The size of the font of the cells and the header band, in points.
inline constexpr double CellPoints = 9;

class TextMeasure {
public:
    virtual ~TextMeasure() = default;
    /// The advance of `text` on one line, in twips; `bold` for the header band's font.
    virtual int width(std::string_view text, bool bold) const = 0;
    /// The distance from one line of a cell to the next, in twips.
    virtual int lineHeight() const = 0;
};

/// Every character (code point) as wide as the next: `regular` twips, `bold` in bold.
class FixedWidthMeasure final : public TextMeasure {
public:
    explicit FixedWidthMeasure(int regular = 100, int bold = 110, int lineHeight = 220)
        : m_regular(regular)
        , m_bold(bold)
        , m_lineHeight(lineHeight)
    {
    }
    int width(std::string_view text, bool bold) const override;
    int lineHeight() const override { return m_lineHeight; }

private:
    int m_regular;
    int m_bold;
    int m_lineHeight;
};

} // namespace host::report
