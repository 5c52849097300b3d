// Included rows read, appended and checked against the catalogue and the tables.
#include "query/included_rows.h"

#include "host/base/field_names.h"
#include "host/base/text.h"
#include "host/data/query_storage.h"
#include "query/working_table_schemas.h"

#include <map>

namespace query {

using host::data::TCursor;

namespace {

constexpr std::size_t MaxFilterLength = 40;

} // namespace

std::optional<std::vector<SelectionRow>> readIncludedRows(host::data::Session& session)
{
    TCursor cursor(session);
    if (!cursor.open(tables::IncludedFields.path))
        return std::nullopt;
    std::vector<SelectionRow> rows;
    if (cursor.nRecords() == 0 || !cursor.home())
        return rows;
    do {
        rows.push_back(SelectionRow {cursor.value(tables::TblName).display(),
            cursor.value(tables::FldName).display(), cursor.value(tables::FldFilter).display()});
    } while (cursor.nextRecord());
    return rows;
}

bool appendIncludedRow(
    TCursor& cursor, const std::string& table, const std::string& field, const std::string& filter)
{
    const bool placed = cursor.nRecords() == 0 ? cursor.insertRecord()
                                               : cursor.end() && cursor.insertAfterRecord();
    return placed && cursor.setValue(tables::TblName, table)
        && cursor.setValue(tables::FldName, field)
        && (filter.empty() || cursor.setValue(tables::FldFilter, filter)) && cursor.postRecord();
}

std::vector<SelectionRow> availableRows(host::data::Session& session,
    const std::vector<SelectionRow>& rows, std::vector<std::string>& leftOut)
{
    TCursor catalogue(session);
    const bool catalogueOpen = catalogue.open(tables::Catalogue.path);
    std::map<std::string, std::optional<host::data::TableSchema>> schemas;
    std::vector<SelectionRow> kept;
    for (const SelectionRow& row : rows) {
        auto [found, added] = schemas.try_emplace(row.table);
        if (added && catalogueOpen && catalogue.locate(tables::TblName, row.table)) {
            if (auto resolved = session.resolve(":WORK:" + row.table);
                resolved && resolved->exists) {
                if (auto schema = host::data::readTableSchema(session, resolved->table());
                    schema.ok())
                    found->second = std::move(*schema);
            }
        }
        const auto& schema = found->second;
        if (schema && schema->indexOf(row.field) && host::queryFieldNameFault(row.field).empty()
            && host::utf8Length(row.filter) <= MaxFilterLength)
            kept.push_back(row);
        else
            leftOut.push_back(row.table + ":" + row.field);
    }
    return kept;
}

} // namespace query
