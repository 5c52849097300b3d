// The links rebuild: brings the links table into line with the catalogue as the table
// list shows it, keeping the rows (and so the Seq and the joins) of pairs that remain.
#pragma once

namespace host::ui {
class Form;
class List;
} // namespace host::ui

namespace catalogue {

/// Deletes every links row that names a table not in `tableList`, then adds a row for
/// every pair of listed names a < b that has none. Steps the list's selection through
/// its items, leaving it on the last. Reports a links table that cannot be opened.
void BuildVeltaLinksTable(host::ui::Form& form, host::ui::List& tableList);

} // namespace catalogue
