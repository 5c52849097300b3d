// Makes a table from a CSV file: a header line of field names, then one record per row.
// Each field's type comes from the header ("Name:TYPE", with "*" after the type for a key
// field: "Seq:I*") or is inferred from the column: I when every value is a whole number,
// else N when every value is a number, else D when every value is a date (a midnight
// timestamp counts), else A as wide as the longest value (M beyond 255 characters).
#pragma once

#include "host/data/field.h"
#include "host/data/session.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host::data {

struct CsvImport {
    TableSchema schema;
    int64_t rows = 0;
    std::filesystem::path file; // the table file written
};

/// Imports `csvFile` into a new table at `tablePath` (replacing a table there when
/// `replace`). False on failure, with an error naming the CSV file, line and column
/// ("Album.csv:12: column 3 (ArtistId): ..."); no table is left behind then. A field
/// name that the query forms can't carry (see queryFieldNameFault) is such a failure.
bool importCsv(Session& session, const std::filesystem::path& csvFile, std::string_view tablePath,
    bool replace, CsvImport& result, std::string& error);

/// The field that a header cell declares ("Seq:+"), and whether it is a key field; the
/// type is empty when the cell names no type.
struct CsvHeaderCell {
    std::string name;
    std::optional<FieldDef> field;
    bool key = false;
};
CsvHeaderCell parseCsvHeaderCell(std::string_view cell);

} // namespace host::data
