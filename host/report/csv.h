// Comma-separated values as RFC 4180 writes them: a field with a comma, a double
// quote or a line break is quoted, its quotes doubled; lines end with CR LF. And the
// tab-separated lines that the report window copies to the clipboard.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/query_storage.h"
#include "host/report/table_export.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

/// The field as it stands in a CSV line.
std::string csvField(std::string_view value);
/// Appends the field as it stands in a CSV line.
void appendCsvField(std::string& out, std::string_view value);
/// Appends one line of fields, with its CR LF.
void appendCsvLine(std::string& out, const std::vector<std::string>& fields);
/// Appends one line of fields separated by tabs, with its LF; tabs and line breaks inside
/// a field become blanks, as the lines have no quoting.
void appendTabLine(std::string& out, const std::vector<std::string>& fields);

/// Writes a header line of field names, then every row of the cursor's table in table
/// order, values as the user reads them. False when a row can't be read, the stream
/// fails, or `progress` stops it.
bool writeCsv(data::TCursor& cursor, std::ostream& out, const ExportProgress& progress = {});

/// The same file written from the rows of an answer as they go into its table (see
/// AnswerWriter::passRowsTo): the header line when the answer starts, then each row.
/// A stream that fails stops the answer.
class CsvRows : public data::AnswerRows {
public:
    explicit CsvRows(std::ostream& out)
        : m_out(out)
    {
    }
    data::Status start(const data::TableSchema& schema) override;
    data::Status row(const std::vector<data::Value>& values) override;
    /// Writes what is held yet; false when the stream failed.
    bool finish();
    /// True once the answer's rows started coming here.
    bool started() const { return m_started; }
    /// True once the stream failed; the reason, as the system told it, in failure().
    bool failed() const { return !m_failure.empty(); }
    const std::string& failure() const { return m_failure; }

private:
    data::Status flushed(std::size_t above);

    std::ostream& m_out;
    std::string m_text;
    std::string m_failure;
    bool m_started = false;
};

} // namespace host::report
