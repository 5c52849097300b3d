// The names of the status codes, and a status's message with its context and holder.
#include "host/data/sql/status.h"

namespace host::data {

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
    return "failed";
}

Status Status::within(std::string_view what) const
{
    if (ok() || what.empty())
        return *this;
    Status status(m_code, std::string(what) + (m_message.empty() ? "" : ": " + m_message));
    status.m_holder = m_holder;
    return status;
}

std::string Status::text() const
{
    if (m_holder.empty())
        return m_message;
    return m_message + " (held by " + m_holder + ")";
}

} // namespace host::data
