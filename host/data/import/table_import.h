// Makes a table from a CSV or JSON file. A CSV file has a header line of field names,
// then one record per line; a JSON file is an array of objects or one object a line
// (JSON Lines), whose keys are the field names. Each field's type comes from the header
// ("Name:TYPE", with "*" after the type for a key field: "Seq:I*"), from the options, or
// from the values: I when every value is a whole number, N a number, D a date, @ a
// timestamp, T a time, L true/false or yes/no, else A as wide as the longest value (M
// beyond 255 characters). The types are inferred from the first records; the rest are
// streamed into the table, and the file is read again only when a later value breaks
// the type inferred.
#pragma once

#include "host/data/session.h"
#include "host/data/values/field.h"
#include "host/data/values/value_text.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::data {

struct ImportOptions {
    char delimiter = 0; // 0: a comma, semicolon, tab or '|', found from the first records
    std::string encoding; // utf-8, latin1, cp1252, utf-16; empty: UTF-8 or a byte order mark's
    /// Texts that are blank in every field. None given: NA, N/A and NULL (without case)
    /// are blank in a field that is not text, and text in a text field.
    std::vector<std::string> nullMarkers;
    /// How dates in numbers alone read; none: found from the values (when a column
    /// reads as both m/d/yyyy and d/m/yyyy, it stays text).
    std::optional<DateOrder> dateOrder;
    char decimalPoint = '.';
    /// Types for fields by name ("Id", "I*"), as a header cell "Id:I*" gives them.
    std::vector<std::pair<std::string, std::string>> types;
    bool replace = false; // replace a table of the same name
    bool dryRun = false; // read the file and tell the types; write nothing
};

/// A field of a table made, and what its values showed ("NA as blank", "m/d or d/m").
struct ImportedField {
    FieldDef def;
    std::string note;
};

struct ImportedTable {
    TableSchema schema;
    std::vector<ImportedField> fields; // in field order
    int64_t rows = 0;
    std::filesystem::path file; // the table file written (empty after a dry run)
    char delimiter = 0; // of a CSV file
    bool readAgain = false; // a later value broke an inferred type
};

enum class ImportFormat { Csv, Json, Sqlite };
/// What `file` holds, by its first bytes (an SQLite header, a JSON '[' or '{') and
/// its extension (.json, .jsonl, .ndjson); "-" is standard input, read as CSV or JSON.
ImportFormat importFormatOf(const std::filesystem::path& file);

/// One CSV or JSON file made into one table: open() reads its field names, run() the rest.
class FileImport {
public:
    FileImport(Session& session, ImportOptions options);
    ~FileImport();
    FileImport(const FileImport&) = delete;
    FileImport& operator=(const FileImport&) = delete;

    /// Opens `file` ("-": standard input) and reads its field names. False on failure,
    /// with an error naming the file, line and column; a field name that the query
    /// forms can't carry (see queryFieldNameFault) is such a failure.
    [[nodiscard]] bool open(const std::filesystem::path& file, std::string& error);
    /// The fields' names in file order.
    std::vector<std::string> fieldNames() const;
    /// Makes the table at `tablePath` (only reads the file in a dry run). False on
    /// failure, with an error naming the file, line and column; no table is left
    /// behind then.
    [[nodiscard]] bool run(std::string_view tablePath, ImportedTable& result, std::string& error);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// Opens and runs a FileImport of `file` with `options`.
bool importFile(Session& session, const std::filesystem::path& file, std::string_view tablePath,
    const ImportOptions& options, ImportedTable& result, std::string& error);
/// The same for a CSV file with the default options, replacing a table there when `replace`.
bool importCsv(Session& session, const std::filesystem::path& csvFile, std::string_view tablePath,
    bool replace, ImportedTable& result, std::string& error);

/// The field that a header cell declares ("Seq:+"), and whether it is a key field; the
/// type is empty when the cell names no type.
struct CsvHeaderCell {
    std::string name;
    std::optional<FieldDef> field;
    bool key = false;
};
CsvHeaderCell parseCsvHeaderCell(std::string_view cell);
/// The field that `--type NAME=SPEC` gives; nullopt, with the reason, when SPEC is no type.
std::optional<CsvHeaderCell> givenType(
    std::string_view name, std::string_view spec, std::string& error);

} // namespace host::data
