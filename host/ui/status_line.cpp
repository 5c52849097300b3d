// Who wrote the status line last, and when the host takes a text off it.
#include "host/ui/status_line.h"

#include "host/ui/driver.h"

namespace host::ui {

// Two texts are kept: the one written last and the one now shown, which note() replaces alone. A
// write between entering() and entered() makes its text that control's hint, and left() clears
// only a hint owned by the control being left.
void StatusLine::write(std::string_view text)
{
    m_written = std::string(text);
    m_shown = m_written;
    m_hintOf = m_entering;
    m_driver.statusChanged(m_written);
}

void StatusLine::note(std::string_view text)
{
    m_shown = std::string(text);
    m_hintOf = nullptr;
    m_driver.statusNoted(m_shown);
}

void StatusLine::entering(const Control& control)
{
    if (m_pointerOn != &control)
        left();
    m_pointerOn = &control;
    m_entering = &control;
}

void StatusLine::left()
{
    // This comparison needs m_pointerOn, so it is reset only afterwards.
    if (m_hintOf && m_hintOf == m_pointerOn)
        clear();
    m_pointerOn = nullptr;
}

void StatusLine::workStarts()
{
    if (!m_hintOf || m_hintOf != m_pointerOn)
        clear();
}

void StatusLine::clear()
{
    m_hintOf = nullptr;
    if (!m_shown.empty())
        note({});
}

} // namespace host::ui
