// The names of the status codes, and a status's message with its context and holder.
#include "host/data/sql/status.h"

#include <cerrno>
#include <cstring>

namespace host::data {

// Turns status codes and system errors into words. systemError() makes a status from an errno
// value, within() puts context before its message as it is passed on, and text() or explained()
// gives the final wording, with the holder where one is known. Statuses are not changed in place:
// within() returns a copy.
std::string_view codeName(StatusCode code)
{
    switch (code) {
    case StatusCode::Ok:
        return "ok";
    case StatusCode::Busy:
        return "busy";
    case StatusCode::Locked:
        return "locked";
    case StatusCode::KeyViolation:
        return "key violation";
    case StatusCode::Gone:
        return "gone";
    case StatusCode::Cancelled:
        return "cancelled";
    case StatusCode::Permission:
        return "permission";
    case StatusCode::Unreachable:
        return "unreachable";
    case StatusCode::Full:
        return "full";
    case StatusCode::Io:
        return "I/O";
    case StatusCode::Invalid:
        return "invalid";
    case StatusCode::NotHere:
        return "not here";
    case StatusCode::Failed:
        return "failed";
    }
    // No default above, so a compiler can warn of a code left out; a value that matches no case
    // reads as a failure.
    return "failed";
}

Status systemError(int error, std::string_view what)
{
    // Stays Io for an errno the switch doesn't list.
    StatusCode code = StatusCode::Io;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        code = StatusCode::Full;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        code = StatusCode::Permission;
        break;
    case ENOENT:
    case ENOTDIR:
        code = StatusCode::Gone;
        break;
    case EEXIST:
        code = StatusCode::KeyViolation;
        break;
    default:
        break;
    }
    return Status(code, std::string(what) + ": " + std::strerror(error));
}

Status Status::within(std::string_view what) const
{
    // An ok status passes through untouched, so a result can be wrapped without testing it first.
    if (ok() || what.empty())
        return *this;
    // "open" around "disk full" gives "open: disk full"; with no message it gives "open", without
    // a trailing colon.
    Status status(m_code, std::string(what) + (m_message.empty() ? "" : ": " + m_message));
    // The constructor call above passes only code and message, so without this the wrapped status
    // would lose its holder.
    status.m_holder = m_holder;
    return status;
}

std::string Status::text() const
{
    if (m_holder.empty())
        return m_message;
    return m_message + " (held by " + m_holder + ")";
}

std::string Status::explained() const
{
    const std::string held = m_holder.empty() ? std::string() : " (" + m_holder + ")";
    switch (m_code) {
    case StatusCode::Busy:
        return "Another user is writing to the table" + held + "; try again in a moment ("
            + m_message + ").";
    case StatusCode::Locked:
        return "Another user is editing the record" + held + ".";
    case StatusCode::Unreachable:
        return "The working database's server can't be reached: " + m_message + ".";
    case StatusCode::Full:
        return "No room: " + m_message + ".";
    case StatusCode::Permission:
        return "Not allowed: " + m_message + ".";
    case StatusCode::Io:
        return "The table could not be read or written: " + m_message + ".";
    case StatusCode::Cancelled:
        return "Cancelled.";
    // Codes without a sentence of their own, Ok included, show their plain message and holder.
    default:
        return text();
    }
}

bool Status::needsExplaining() const
{
    // These are the codes explained() has a sentence for, except Cancelled, which counts as
    // needing none; a code added there may belong here too.
    switch (m_code) {
    case StatusCode::Busy:
    case StatusCode::Locked:
    case StatusCode::Unreachable:
    case StatusCode::Full:
    case StatusCode::Permission:
    case StatusCode::Io:
        return true;
    default:
        return false;
    }
}

} // namespace host::data
