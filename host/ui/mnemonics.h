// Where the host shows the letter of an Alt accelerator. A control named "AQ_..." answers
// Alt+Q (the system's naming rule); the user sees the Q underlined in the control's own
// text (a button's caption, a field's caption, a frame column's header), or else in the
// label that stands beside the control.
#pragma once

#include "host/ui/control.h"

#include <cstddef>
#include <map>
#include <string_view>

namespace host::ui {

/// The letter Alt presses for `control` ('Q' for "AQ_QueryButton"); 0 for other names.
char altLetter(const Control& control);

/// The code point (from 0) of `letter` in `text` that shows it: the first one in upper
/// case, else the first in either case; npos when the text lacks it.
std::size_t mnemonicIndex(std::string_view text, char letter);

/// The text an object shows where a mnemonic can stand: a button's or a label's text,
/// a field's caption, a frame column's header.
const std::string& shownText(const Control& object);

/// Every object of `form` whose shown text underlines an accelerator's letter, with the
/// code point to underline.
std::map<const Control*, std::size_t> underlinedLetters(const Form& form);

} // namespace host::ui
