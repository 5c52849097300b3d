// The host's default handling of keys and of record and edit actions: what runs when
// no handler kept the event from its default.
#pragma once

#include "host/ui/event.h"
#include "host/ui/keys.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace host::ui {

class Control;
class Field;
class Form;

/// Does what the key does on the form when its handlers leave it to the host; `target`
/// is the object the key is aimed at.
void runDefaultKey(Form& form, Control& target, const KeyPress& key);
/// Does what the action does on `target` when its handlers leave it to the host; false
/// when the table refused it (a post: its box has said why).
bool runDefaultAction(Form& form, Control& target, ActionId id);
/// The status line when typing or pasting stops at a field's width.
std::string fieldFullMessage(std::size_t width);

/// Types `text` (its first line) over the field's selection at its caret, as a paste
/// does: as much as the field's width holds, the status line saying when it is full.
void pasteText(const Form& form, Field& field, std::string_view text);

} // namespace host::ui
