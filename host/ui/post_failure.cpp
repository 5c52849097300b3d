// The boxes for refused posts, by the table engine's reason, and the posting that shows them.
#include "host/ui/post_failure.h"

#include "host/data/cursor/tcursor.h"
#include "host/ui/binding.h"
#include "host/ui/runtime.h"

namespace host::ui {

namespace {

// Turns the table engine's reason for refusing a change into a box title and text, and posts
// records so that a refusal shows that box. A small table lists the reasons with boxes of their
// own; refused posts and refused field edits are both looked up there. Posting a binding with its
// details stops at the first refusal.
constexpr std::string_view CorrectOrCancel
    = "Correct the record, or press Escape to cancel the change.";

struct KnownFailure {
    std::string_view reason; // as the table engine words it
    std::string_view title;
    std::string_view text;
    bool correctable; // the user's record is at fault: the box says how to go on
};

// Reasons are compared whole and case-sensitively, so an entry must repeat the engine's wording
// exactly; otherwise the general box is shown.
constexpr KnownFailure KnownFailures[] = {
    {"the key already exists", "Key Violation", "Key already exists.", true},
    {host::data::RecordLockedByAnotherUser, "Record Locked",
        "Another user is changing this record. Try again when they have finished.", false},
};

const KnownFailure* knownFailure(std::string_view reason)
{
    for (const auto& known : KnownFailures) {
        if (reason == known.reason)
            return &known;
    }
    return nullptr;
}

PostFailureBox boxOf(const KnownFailure& known)
{
    std::string text(known.text);
    if (known.correctable)
        text += " " + std::string(CorrectOrCancel);
    return {std::string(known.title), text};
}

} // namespace

PostFailureBox postFailureBox(std::string_view reason)
{
    if (const KnownFailure* known = knownFailure(reason))
        return boxOf(*known);
    std::string text(reason);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return {"Record Not Posted", text + ". " + std::string(CorrectOrCancel)};
}

std::optional<PostFailureBox> refusedEditBox(std::string_view reason)
{
    const KnownFailure* known = knownFailure(reason);
    // A key violation is correctable and gives no box here; of the two entries, the lock does.
    if (!known || known->correctable)
        return std::nullopt;
    return boxOf(*known);
}

bool postRecord(Runtime& runtime, Binding& binding)
{
    if (!binding.isPending() || binding.post())
        return true;
    const PostFailureBox box = postFailureBox(binding.cursor().status().message());
    runtime.msgStop(box.title, box.text);
    return false;
}

bool postRecords(Runtime& runtime, Binding& binding)
{
    // The recursion reaches the deepest details first. A refusal leaves `binding` itself unposted,
    // but details posted before it stay posted.
    for (Binding* detail : binding.details()) {
        if (!postRecords(runtime, *detail))
            return false;
    }
    return postRecord(runtime, binding);
}

} // namespace host::ui
