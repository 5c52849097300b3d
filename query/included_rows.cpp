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

// Moves selection rows between the included-fields table and plain vectors, and tests them against
// the catalogue and the table schemas. readIncludedRows opens its own cursor, while
// appendIncludedRow writes through the caller's. availableRows splits a list into kept rows and
// LeftOutRow entries, which leftOutText turns into one line of text. This limit is compared with a
// count of UTF-8 characters, not bytes.
constexpr std::size_t MaxFilterLength = 40;

} // namespace

std::optional<std::vector<SelectionRow>> readIncludedRows(host::data::Session& session)
{
    TCursor cursor(session);
    // Nullopt tells a table that did not open from one without rows, which gives an empty vector.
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
    // An empty table has no last row to insert after, so its first row goes in with insertRecord.
    const bool placed = cursor.nRecords() == 0 ? cursor.insertRecord()
                                               : cursor.end() && cursor.insertAfterRecord();
    // The chain stops at the first failure, so the row is posted only after its values were
    // accepted. An empty filter is not written at all.
    return placed && cursor.setValue(tables::TblName, table)
        && cursor.setValue(tables::FldName, field)
        && (filter.empty() || cursor.setValue(tables::FldFilter, filter)) && cursor.postRecord();
}

std::vector<SelectionRow> availableRows(host::data::Session& session,
    const std::vector<SelectionRow>& rows, std::vector<LeftOutRow>& leftOut)
{
    TCursor catalogue(session);
    // If the catalogue does not open, no schema is read and every row is left out with the first
    // reason below.
    const bool catalogueOpen = catalogue.open(tables::Catalogue.path);
    std::map<std::string, std::optional<host::data::TableSchema>> schemas;
    std::vector<SelectionRow> kept;
    for (const SelectionRow& row : rows) {
        // Each table is looked up once, at its first row. A failed lookup is remembered too, as an
        // entry without a schema.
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
        std::string reason;
        // The first fault found is the one reported, and the schema must be tested before its
        // fields are searched. A filter of 40 characters passes, one of 41 does not.
        if (!schema || !schema->indexOf(row.field))
            reason = "no longer catalogued or no longer in its table";
        else if (std::string fault = host::queryFieldNameFault(row.field); !fault.empty())
            reason = std::move(fault);
        else if (host::utf8Length(row.filter) > MaxFilterLength)
            reason = "a filter can't have more than " + std::to_string(MaxFilterLength)
                + " characters";
        // Both lists keep the order of the input. Entries are added to leftOut, which is not
        // cleared first.
        if (reason.empty())
            kept.push_back(row);
        else
            leftOut.push_back({row.table + ":" + row.field, std::move(reason)});
    }
    return kept;
}

std::string leftOutText(const std::vector<LeftOutRow>& leftOut)
{
    // The map sorts by reason, so this vector keeps the order in which reasons first came.
    // try_emplace reports a new reason through added, which also decides whether a comma goes
    // before the name.
    std::vector<std::string> reasons;
    std::map<std::string, std::string> namesByReason;
    for (const LeftOutRow& row : leftOut) {
        auto [names, added] = namesByReason.try_emplace(row.reason);
        if (added)
            reasons.push_back(row.reason);
        names->second += (added ? "" : ", ") + row.name;
    }
    std::string text;
    for (const std::string& reason : reasons)
        text += (text.empty() ? "" : "; ") + ("left out, " + reason + ": ") + namesByReason[reason];
    return text;
}

} // namespace query
