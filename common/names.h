// The names the common routines rely on in other modules: the help table and viewer,
// the viewer's field the help routine puts on the row found, and the general entry.
#pragma once

#include <string_view>

namespace common {

/// The help table and the help viewer form share this name.
inline constexpr std::string_view HelpTable = ":VELTA:VELTAHLP";
/// The viewer's field that the help routine resyncs to the row it found.
inline constexpr std::string_view HelpViewerKeyField = "FmName";
/// The control name of a form's general help entry (its Help button's, upper-cased).
inline constexpr std::string_view GeneralEntry = "HELPBUTTON";
/// The status line of a field list whose table another process holds locked, before and
/// after the table's name.
inline constexpr std::string_view NoFieldsToList = "No fields to list: ";
inline constexpr std::string_view LockedByAnotherUser
    = " is locked by another user; try again later.";

} // namespace common
