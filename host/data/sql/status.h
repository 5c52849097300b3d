// The outcome of an operation of the table engine: success, or a failure with a code that
// says what kind of failure it was and a message that says what happened. The code is what
// callers branch on (which box to show, whether to wait and try again, whether another
// storage may run the work); the message is for people.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host::data {

enum class StatusCode {
    Ok,
    Busy, // another connection held the table past the bounded wait
    Locked, // another user is editing the record
    KeyViolation, // the key is there already
    Gone, // the row, table or file is no longer there
    Cancelled, // the user asked the work to stop
    Permission, // the user may not read or write it
    Unreachable, // the server can't be reached, or went away
    Full, // the disk, or a server's limit, is full
    Io, // reading or writing the storage failed
    Invalid, // a value, name or file the operation refuses
    NotHere, // this storage can't run it as asked; another may
    Failed, // anything else
};

/// The code's name for messages and tests ("busy", "key violation").
std::string_view codeName(StatusCode code);

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(StatusCode code, std::string message)
        : m_code(code)
        , m_message(std::move(message))
    {
    }

    bool ok() const { return m_code == StatusCode::Ok; }
    StatusCode code() const { return m_code; }
    bool is(StatusCode code) const { return m_code == code; }
    const std::string& message() const { return m_message; }
    /// Who holds what the operation waited for, and since when, where the storage says so
    /// ("alice (velta) since 10:42:07"); empty when unknown.
    const std::string& holder() const { return m_holder; }
    Status& setHolder(std::string holder)
    {
        m_holder = std::move(holder);
        return *this;
    }
    /// The same failure with what was being done in front: "read order: disk I/O error".
    Status within(std::string_view what) const;
    /// The message, with the holder when one is known.
    std::string text() const;
    /// What happened in a sentence for the user, by the kind of failure: a lock another
    /// user holds, a server that can't be reached, a full disk or server, a right the user
    /// lacks, a read or write that failed.
    std::string explained() const;
    /// True for the failures that a box of the system does not explain by itself: those
    /// of the storage or of other users rather than of what the user asked.
    bool needsExplaining() const;

    bool operator==(const Status&) const = default;

private:
    StatusCode m_code = StatusCode::Ok;
    std::string m_message;
    std::string m_holder;
};

inline Status okStatus()
{
    return {};
}

/// The failure of a system call that set `error` (an errno value) while it worked on
/// `what`: "WHAT: No space left on device", coded by its kind (a full disk, a right the
/// user lacks, a file that is not there).
Status systemError(int error, std::string_view what);

/// A value, or the failure that kept it from being made.
template <typename T> class [[nodiscard]] StatusOr {
public:
    StatusOr(T value)
        : m_value(std::move(value))
    {
    }
    StatusOr(Status status)
        : m_status(std::move(status))
    {
        if (m_status.ok())
            m_status = Status(StatusCode::Failed, "no value");
    }

    bool ok() const { return m_value.has_value(); }
    const Status& status() const { return m_status; }
    T& value() & { return *m_value; }
    const T& value() const& { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    T& operator*() & { return *m_value; }
    const T& operator*() const& { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

private:
    std::optional<T> m_value;
    Status m_status;
};

} // namespace host::data
