// The configuration writer behind `velta sample` and `velta import --catalogue`, through
// tables and cursors as the forms themselves use them.
#include "sample_config.h"

#include "host/data/table.h"
#include "host/data/tcursor.h"
#include "query/table_pair.h"
#include "query/working_table_schemas.h"

#include <algorithm>
#include <set>

namespace app {

using host::data::TCursor;
using host::data::Value;
namespace tables = query::tables;

namespace {

bool createMissing(
    host::data::Session& session, const query::WorkingTable& schema, std::string& error)
{
    host::data::Table table(session);
    if (table.attach(schema.path) && table.isTable())
        return true;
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

bool writeConfiguration(host::data::Session& session, const std::vector<CatalogueEntry>& catalogue,
    const std::vector<JoinEntry>& joins, ConfigurationChanges& changes, std::string& error)
{
    changes = {};
    const std::string_view catalogueTable = tables::Catalogue.path, links = tables::Links.path,
                           joinsTable = tables::Joins.path;
    if (!createMissing(session, tables::Catalogue, error)
        || !createMissing(session, tables::Links, error)
        || !createMissing(session, tables::Joins, error))
        return false;

    TCursor cursor(session);
    if (!cursor.open(catalogueTable) || !cursor.edit())
        return fail(cursor, catalogueTable, error);
    std::vector<std::string> names;
    if (cursor.nRecords() > 0) {
        do {
            names.push_back(cursor.value(tables::TblName).display());
        } while (cursor.nextRecord());
    }
    for (const auto& entry : catalogue) {
        if (std::find(names.begin(), names.end(), entry.table) != names.end())
            continue;
        if (!cursor.end() || !cursor.insertAfterRecord()
            || !cursor.setValue(tables::TblName, Value(entry.table))
            || !cursor.setValue(tables::TblDesc, Value(entry.description)) || !cursor.postRecord())
            return fail(cursor, catalogueTable, error);
        names.push_back(entry.table);
        ++changes.catalogued;
    }
    if (!cursor.endEdit() || !cursor.close())
        return fail(cursor, catalogueTable, error);

    if (!cursor.open(links) || !cursor.edit())
        return fail(cursor, links, error);
    for (const auto& x : names) {
        for (const auto& y : names) {
            if (!query::sortsBefore(x, y) || cursor.qLocate({Value(x), Value(y)}))
                continue;
            if (!cursor.insertRecord() || !cursor.setValue(tables::TblName1, Value(x))
                || !cursor.setValue(tables::TblName2, Value(y)) || !cursor.postRecord())
                return fail(cursor, links, error);
            ++changes.pairs;
        }
    }
    if (!cursor.endEdit())
        return fail(cursor, links, error);

    TCursor joinRows(session);
    if (!joinRows.open(joinsTable) || !joinRows.edit())
        return fail(joinRows, joinsTable, error);
    // The pairs that had join rows before; a pair joins on one set of field pairs.
    std::set<int64_t> joined;
    if (joinRows.nRecords() > 0) {
        do {
            joined.insert(joinRows.value(tables::Seq).integer());
        } while (joinRows.nextRecord());
    }
    for (const auto& join : joins) {
        const bool inOrder = query::sortsBefore(join.table, join.otherTable);
        const std::string& first = inOrder ? join.table : join.otherTable;
        const std::string& second = inOrder ? join.otherTable : join.table;
        const std::string what
            = join.table + "." + join.field + " = " + join.otherTable + "." + join.otherField;
        if (!cursor.qLocate({Value(first), Value(second)})) {
            changes.skipped.push_back(what + ": the pair is not catalogued");
            continue;
        }
        const int64_t seq = cursor.value(tables::Seq).integer();
        if (joinRows.qLocate({Value(seq), Value(inOrder ? join.field : join.otherField),
                Value(inOrder ? join.otherField : join.field)}))
            continue; // there already
        if (joined.count(seq) != 0) {
            changes.skipped.push_back(what + ": the pair joins on other fields already");
            continue;
        }
        if (!joinRows.insertRecord() || !joinRows.setValue(tables::Seq, Value(seq))
            || !joinRows.setValue(tables::FldLink1, Value(inOrder ? join.field : join.otherField))
            || !joinRows.setValue(tables::FldLink2, Value(inOrder ? join.otherField : join.field))
            || !joinRows.postRecord())
            return fail(joinRows, joinsTable, error);
        ++changes.joins;
    }
    if (!joinRows.endEdit())
        return fail(joinRows, joinsTable, error);
    return true;
}

} // namespace app
