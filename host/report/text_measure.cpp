// The fixed-width measure.
#include "host/report/text_measure.h"

#include "host/base/text.h"

namespace host::report {

// Counts code points, not bytes, so a two-byte "é" takes one character's width.
int FixedWidthMeasure::width(std::string_view text, bool bold) const
{
    return static_cast<int>(utf8Length(text)) * (bold ? m_bold : m_regular);
}

} // namespace host::report
