// How an edit of the catalogue, the links or the joins ended: done, refused, locked out or
// failed, with the boxes the forms show for it. The edits show nothing themselves: a form
// shows the notices as boxes, the command line prints them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace catalogue {

/// A box: a stop box for a failure, an information box for a refused or empty operation.
struct Notice {
    enum class Kind { Stop, Info };
    Kind kind = Kind::Stop;
    std::string title;
    std::string text;

    bool operator==(const Notice&) const = default;
};

enum class Status {
    Done, // written, or nothing needed writing
    Refused, // the rules refuse it (a name not found, too long, already there)
    Locked, // another process held a table past the busy bound; nothing was written
    Failed, // a table could not be opened, read or written; nothing was written
};

struct Outcome {
    Status status = Status::Done;
    /// In the order the forms show them; a done edit may carry some too (a name refused
    /// while the others went in).
    std::vector<Notice> notices;

    bool done() const { return status == Status::Done; }
    /// Adds a notice; a status other than Done replaces the outcome's.
    Outcome& add(Status newStatus, Notice notice)
    {
        if (newStatus != Status::Done)
            status = newStatus;
        notices.push_back(std::move(notice));
        return *this;
    }
    Outcome& stop(Status newStatus, std::string title, std::string text)
    {
        return add(newStatus, {Notice::Kind::Stop, std::move(title), std::move(text)});
    }
    Outcome& info(Status newStatus, std::string title, std::string text)
    {
        return add(newStatus, {Notice::Kind::Info, std::move(title), std::move(text)});
    }
    /// Takes the notices of `other` after its own, and its status when that is not Done.
    Outcome& append(const Outcome& other)
    {
        if (!other.done())
            status = other.status;
        notices.insert(notices.end(), other.notices.begin(), other.notices.end());
        return *this;
    }
};

/// The box for a table that another user holds locked: nothing was changed.
inline Outcome& lockedOut(Outcome& outcome, std::string_view path)
{
    return outcome.stop(Status::Locked, "Table Locked",
        "Unable to change " + std::string(path)
            + ": another user is changing it. Nothing was changed; try again in a moment.");
}

} // namespace catalogue
