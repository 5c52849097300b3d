// The main form's table setup: the working tables created when missing, and the
// emptying of the included-fields table.
#pragma once

namespace host::ui {
class Form;
}

namespace query {

/// Creates whichever of the catalogue, included-fields, links and joins tables is
/// missing (telling so on the status line) and empties the included-fields table.
void setUpWorkingTables(host::ui::Form& form);

/// Deletes every included field; a failure is shown in a stop box.
void EmptySourceTable(host::ui::Form& form);

} // namespace query
