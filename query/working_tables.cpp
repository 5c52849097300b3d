// The working tables when the main form opens: those missing are created, and the
// included fields are emptied.
#include "query/working_tables.h"

#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/ui/form.h"
#include "query/names.h"
#include "query/working_table_schemas.h"

#include <string>

namespace query {

namespace {

/// Creates the table when its path names none. The form goes on either way: a table
/// that could not be made shows its failure where it is first used.
void createWhenMissing(
    host::ui::Form& form, const WorkingTable& schema, std::string_view announcement)
{
    host::data::Table table(form.session());
    const bool attached = table.attach(schema.path);
    if (attached && table.isTable())
        return;
    form.message(std::string(announcement) + std::string(schema.path) + " table.");
    if (attached)
        (void)table.create(schema.creationFields(), schema.keyFields());
}

} // namespace

void setUpWorkingTables(host::ui::Form& form)
{
    createWhenMissing(form, tables::Catalogue, "Creating an empty Velta table:");
    createWhenMissing(form, tables::IncludedFields, "Creating an empty Velta Source table:");
    EmptySourceTable(form);
    createWhenMissing(form, tables::Links, "Creating an empty Velta Link Table:");
    createWhenMissing(form, tables::Joins, "Creating an empty Velta Joins Table:");
}

void EmptySourceTable(host::ui::Form& form)
{
    const std::string path(IncludedSourceTable);
    host::data::Table table(form.session());
    if (!table.attach(path) || !table.isTable()) {
        form.msgStop("Table Error", path + ":is not a valid DATABASE table.");
        return;
    }
    host::data::TCursor cursor(form.session());
    if (!cursor.open(path)) {
        form.msgStop("File Error", "Unable to open: " + path);
        return;
    }
    if (!cursor.empty())
        form.msgStop("Table Empty Error", "Unable to empty: " + path);
}

} // namespace query
