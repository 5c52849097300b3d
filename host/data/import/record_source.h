// The records of a file being imported, as text fields: a CSV file's lines or a JSON
// file's objects. A source tells where each record came from, for messages, and can
// go back to its first record.
#pragma once

#include "host/data/import/import_values.h"
#include "host/data/import/table_import.h"
#include "host/data/import/text_input.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

class RecordSource {
public:
    virtual ~RecordSource() = default;

    /// The fields the file names, with the types its header gives.
    virtual const std::vector<CsvHeaderCell>& header() const = 0;
    enum class Result { Record, End, Error };
    /// The next record, one field per header field, valid until the next call. On
    /// Error, error() says why and where.
    virtual Result next(std::vector<std::string_view>& fields) = 0;
    /// True when the record last read is ASCII text only.
    virtual bool recordIsAscii() const = 0;
    /// Back to the first record; false (see error()) when that fails.
    virtual bool rewind() = 0;
    /// Where field `index` (0-based) of the record last read is ("Orders.csv:3: column 2
    /// (Name): "); -1 for the record as a whole, -2 for the file's header.
    virtual std::string where(int index) const = 0;
    virtual const std::string& error() const = 0;
    /// The delimiter of a CSV file, else 0.
    virtual char delimiter() const { return 0; }
    /// The first null marker that the source gave as a blank in field `index`, though
    /// it would be text in a text field, or empty: an unquoted NA of a file that quotes
    /// its texts.
    virtual std::string markerBlanked(size_t /*index*/) const { return {}; }
};

/// Reads the header line of the CSV text of `file`, open in `input`. Null on failure,
/// with the reason. A file whose header cells are all in double quotes quotes its texts,
/// as R's write.csv writes them: there a null marker of `reading` that is not quoted is
/// a blank in every field (a quoted one is what it is in any file).
std::unique_ptr<RecordSource> openCsvSource(const std::filesystem::path& file,
    std::unique_ptr<TextInput> input, char delimiter, const ImportReading& reading,
    std::string& error);
/// Reads the JSON text of `file`, open in `input`, whole. Null on failure, with the reason.
std::unique_ptr<RecordSource> openJsonSource(
    const std::filesystem::path& file, std::unique_ptr<TextInput> input, std::string& error);

} // namespace host::data
