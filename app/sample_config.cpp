// The configuration writer behind `velta sample`, through tables and cursors as the
// forms themselves use them.
#include "sample_config.h"

#include "host/data/table.h"
#include "host/data/tcursor.h"

namespace app {

using host::data::TCursor;
using host::data::Value;

namespace {

bool createTable(host::data::Session& session, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& fields,
    const std::vector<std::string>& key, std::string& error)
{
    host::data::Table table(session);
    if (table.attach(path) && table.create(fields, key))
        return true;
    error = "can't create " + path + ": " + table.lastError();
    return false;
}

bool fail(const TCursor& cursor, const std::string& what, std::string& error)
{
    error = what + ": " + cursor.lastError();
    return false;
}

} // namespace

bool writeSampleConfiguration(host::data::Session& session,
    const std::vector<CatalogueEntry>& catalogue, const std::vector<JoinEntry>& joins,
    std::string& error)
{
    const std::string tables = ":WORK:VLTTBLS.DB", links = ":WORK:VLTLINKS.DB",
                      joinsTable = ":WORK:VLTJOINS.DB";
    if (!createTable(session, tables, {{"TblName", "A12"}, {"TblDesc", "A20"}}, {}, error)
        || !createTable(session, links, {{"TblName1", "A12"}, {"TblName2", "A12"}, {"Seq", "+"}},
            {"TblName1", "TblName2"}, error)
        || !createTable(session, joinsTable,
            {{"Seq", "I"}, {"FldLink1", "A40"}, {"FldLink2", "A40"}},
            {"Seq", "FldLink1", "FldLink2"}, error))
        return false;

    TCursor cursor(session);
    if (!cursor.open(tables) || !cursor.edit())
        return fail(cursor, tables, error);
    for (const auto& entry : catalogue) {
        if (!cursor.end() || !cursor.insertAfterRecord()
            || !cursor.setValue("TblName", Value(entry.table))
            || !cursor.setValue("TblDesc", Value(entry.description)) || !cursor.postRecord())
            return fail(cursor, tables, error);
    }
    if (!cursor.endEdit() || !cursor.close())
        return fail(cursor, tables, error);

    if (!cursor.open(links) || !cursor.edit())
        return fail(cursor, links, error);
    for (const auto& x : catalogue) {
        for (const auto& y : catalogue) {
            if (!(x.table < y.table) || cursor.qLocate({Value(x.table), Value(y.table)}))
                continue;
            if (!cursor.insertRecord() || !cursor.setValue("TblName1", Value(x.table))
                || !cursor.setValue("TblName2", Value(y.table)) || !cursor.postRecord())
                return fail(cursor, links, error);
        }
    }
    if (!cursor.endEdit())
        return fail(cursor, links, error);

    TCursor joinRows(session);
    if (!joinRows.open(joinsTable) || !joinRows.edit())
        return fail(joinRows, joinsTable, error);
    for (const auto& join : joins) {
        const bool inOrder = join.table < join.otherTable;
        const std::string& first = inOrder ? join.table : join.otherTable;
        const std::string& second = inOrder ? join.otherTable : join.table;
        if (!cursor.qLocate({Value(first), Value(second)})) {
            error = "no links row for " + first + "+" + second;
            return false;
        }
        const Value seq = cursor.value("Seq");
        if (!joinRows.insertRecord() || !joinRows.setValue("Seq", seq)
            || !joinRows.setValue("FldLink1", Value(inOrder ? join.field : join.otherField))
            || !joinRows.setValue("FldLink2", Value(inOrder ? join.otherField : join.field))
            || !joinRows.postRecord())
            return fail(joinRows, joinsTable, error);
    }
    if (!joinRows.endEdit())
        return fail(joinRows, joinsTable, error);
    return true;
}

} // namespace app
