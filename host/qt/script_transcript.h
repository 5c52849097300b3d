// The answers a scripted session prints for `show`, `state` and `menubar`, in the
// headless driver's transcript format, so a script played on the desktop prints the
// same lines.
#pragma once

#include <iosfwd>
#include <string>

namespace host::ui {
class Control;
class Runtime;
} // namespace host::ui

namespace host::qt {

/// `table "PATH"`, then `header ...` and one `row ...` per row in table order.
void printTable(std::ostream& out, host::ui::Runtime& runtime, const std::string& path);
/// The `header ...` and `row ...` lines alone (after `report "PATH"`).
void printTableRows(std::ostream& out, host::ui::Runtime& runtime, const std::string& path);
/// A field's value, a list's items and selection, a frame's rows and current row, or an
/// object's colour.
void printState(std::ostream& out, host::ui::Control& object);
/// The menu bar: `bar ...`, then its items and separators.
void printMenuBar(std::ostream& out, const host::ui::Runtime& runtime);

} // namespace host::qt
