// The configuration writer behind `velta sample`, through tables and cursors as the
// forms themselves use them.
#include "sample_config.h"

#include "host/data/table.h"
#include "host/data/tcursor.h"
#include "query/table_pair.h"
#include "query/working_table_schemas.h"

namespace app {

using host::data::TCursor;
using host::data::Value;
namespace tables = query::tables;

namespace {

bool createTable(
    host::data::Session& session, const query::WorkingTable& schema, std::string& error)
{
    host::data::Table table(session);
    if (table.attach(schema.path) && table.create(schema.creationFields(), schema.keyFields()))
        return true;
    error = "can't create " + std::string(schema.path) + ": " + table.lastError();
    return false;
}

bool fail(const TCursor& cursor, std::string_view what, std::string& error)
{
    error = std::string(what) + ": " + cursor.lastError();
    return false;
}

} // namespace

bool writeSampleConfiguration(host::data::Session& session,
    const std::vector<CatalogueEntry>& catalogue, const std::vector<JoinEntry>& joins,
    std::string& error)
{
    const std::string_view catalogueTable = tables::Catalogue.path, links = tables::Links.path,
                           joinsTable = tables::Joins.path;
    if (!createTable(session, tables::Catalogue, error)
        || !createTable(session, tables::Links, error)
        || !createTable(session, tables::Joins, error))
        return false;

    TCursor cursor(session);
    if (!cursor.open(catalogueTable) || !cursor.edit())
        return fail(cursor, catalogueTable, error);
    for (const auto& entry : catalogue) {
        if (!cursor.end() || !cursor.insertAfterRecord()
            || !cursor.setValue(tables::TblName, Value(entry.table))
            || !cursor.setValue(tables::TblDesc, Value(entry.description)) || !cursor.postRecord())
            return fail(cursor, catalogueTable, error);
    }
    if (!cursor.endEdit() || !cursor.close())
        return fail(cursor, catalogueTable, error);

    if (!cursor.open(links) || !cursor.edit())
        return fail(cursor, links, error);
    for (const auto& x : catalogue) {
        for (const auto& y : catalogue) {
            if (!query::sortsBefore(x.table, y.table)
                || cursor.qLocate({Value(x.table), Value(y.table)}))
                continue;
            if (!cursor.insertRecord() || !cursor.setValue(tables::TblName1, Value(x.table))
                || !cursor.setValue(tables::TblName2, Value(y.table)) || !cursor.postRecord())
                return fail(cursor, links, error);
        }
    }
    if (!cursor.endEdit())
        return fail(cursor, links, error);

    TCursor joinRows(session);
    if (!joinRows.open(joinsTable) || !joinRows.edit())
        return fail(joinRows, joinsTable, error);
    for (const auto& join : joins) {
        const bool inOrder = query::sortsBefore(join.table, join.otherTable);
        const std::string& first = inOrder ? join.table : join.otherTable;
        const std::string& second = inOrder ? join.otherTable : join.table;
        if (!cursor.qLocate({Value(first), Value(second)})) {
            error = "no links row for " + first + "+" + second;
            return false;
        }
        const Value seq = cursor.value(tables::Seq);
        if (!joinRows.insertRecord() || !joinRows.setValue(tables::Seq, seq)
            || !joinRows.setValue(tables::FldLink1, Value(inOrder ? join.field : join.otherField))
            || !joinRows.setValue(tables::FldLink2, Value(inOrder ? join.otherField : join.field))
            || !joinRows.postRecord())
            return fail(joinRows, joinsTable, error);
    }
    if (!joinRows.endEdit())
        return fail(joinRows, joinsTable, error);
    return true;
}

} // namespace app
