// Lines and secrets read from standard input.
#include "app/terminal_input.h"

#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace app {

namespace {

/// Turns the terminal's echo off while it lives.
class EchoOff {
public:
    EchoOff()
    {
        // Fails when standard input is not a terminal, such as a pipe; `m_active` then stays false
        // and the destructor restores nothing.
        if (tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also drops input typed but not yet read, so keys pressed before the prompt
        // don't become part of the secret.
        m_active = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved {};
    bool m_active = false;
};

} // namespace

bool readLine(std::string& line)
{
    if (!std::getline(std::cin, line))
        return false;
    // getline removes only the LF: "abc\r\n" arrives as "abc\r" and leaves as "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool readSecret(const std::string& prompt, std::string& secret)
{
    const EchoOff quiet;
    std::cerr << prompt << std::flush;
    const bool read = readLine(secret);
    // The user's Enter was not echoed, so the line is ended here.
    std::cerr << '\n';
    return read;
}

} // namespace app
