#include "working_tables.h"

#include "host/data/table.h"
#include "host/data/tcursor.h"
#include "host/ui/form.h"
#include "query/names.h"

#include <string>
#include <utility>
#include <vector>

namespace query {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

/// Creates the table when the path names none. The form goes on either way: a table
/// that could not be made shows its failure where it is first used.
void createWhenMissing(host::ui::Form& form, std::string_view path, std::string_view announcement,
    const Fields& fields, const std::vector<std::string>& key = {})
{
    host::data::Table table(form.session());
    const bool attached = table.attach(path);
    if (attached && table.isTable())
        return;
    form.message(std::string(announcement) + std::string(path) + " table.");
    if (attached)
        (void)table.create(fields, key);
}

} // namespace

void setUpWorkingTables(host::ui::Form& form)
{
    createWhenMissing(form, VeltaTablesName,
        "Creating an empty Velta table:", {{"TblName", "A12"}, {"TblDesc", "A20"}});
    createWhenMissing(form, IncludedSourceTable, "Creating an empty Velta Source table:",
        {{"TblName", "A12"}, {"FldName", "A40"}, {"FldFilter", "A40"}});
    EmptySourceTable(form);
    createWhenMissing(form, LinksTableName, "Creating an empty Velta Link Table:",
        {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}}, {"TblName1", "TblName2"});
    createWhenMissing(form, JoinsTableName, "Creating an empty Velta Joins Table:",
        {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}}, {"Seq", "FldLink1", "FldLink2"});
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
