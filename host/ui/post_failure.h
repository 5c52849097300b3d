// Posting the record being edited in a frame or a single-record form, and the box that
// tells the user why the table engine refused it. The record then stays as edited, so
// the user can correct it, or cancel the change with Escape.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host::ui {

class Binding;
class Runtime;

struct PostFailureBox {
    std::string title;
    std::string text;
};

/// The box for a post that the table engine refused with `reason` (the cursor's
/// lastError()): a key violation and a record locked by another user have their own; any
/// other reason is shown as it is.
PostFailureBox postFailureBox(std::string_view reason);

/// The box for a change of a field that the table engine refused before the record's
/// edit began (another user is changing the record), which leaves the record as it was;
/// nullopt for any other reason.
std::optional<PostFailureBox> refusedEditBox(std::string_view reason);

/// Posts the record being edited in `binding`, if any. When the engine refuses it,
/// shows the box for its reason and keeps the record as edited; false then.
bool postRecord(Runtime& runtime, Binding& binding);
/// The same for the tables that follow `binding` (its details, first) and then for
/// `binding` itself: what must hold before it moves to another row.
bool postRecords(Runtime& runtime, Binding& binding);

} // namespace host::ui
