// The menu bar the main form and the help viewer show in place of the host's, and the
// handling of its commands (which the catalogue form shares).
#pragma once

#include "host/ui/event.h"

namespace host::ui {
class Form;
class Runtime;
} // namespace host::ui

namespace common {

// Command identifiers, offset from host::ui::UserMenu.
inline constexpr int FileNew = 101;
inline constexpr int FileClose = 102;
inline constexpr int FileExit = 103;
inline constexpr int EditCut = 201;
inline constexpr int EditCopy = 202;
inline constexpr int EditPasteClip = 203;
inline constexpr int FieldView = 204;
inline constexpr int RecordNext = 301;
inline constexpr int RecordPrev = 302;
inline constexpr int RecordEdit = 303;
inline constexpr int RecordIns = 304;
inline constexpr int RecordDel = 305;
inline constexpr int RecordCancel = 306;
inline constexpr int FolderOpen = 401;
inline constexpr int FolderClose = 402;

/// Builds a fresh bar (File, Edit, Record, Folder) and shows it.
void showFormMenuBar(host::ui::Runtime& runtime);

/// Acts on a command of the bar for `form`: C&Lose closes it; Copy, Field View, Next and
/// Prev go to its active object as actions. Other identifiers are left to the host.
void handleFormMenuAction(host::ui::Form& form, host::ui::MenuEvent& event);

} // namespace common
