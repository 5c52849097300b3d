// A CSV answer of velta qbe written from its rows as they go into the answer table (where
// they pass through this process), else from the table once it is whole, to standard
// output or to a file written whole (a run that fails or is stopped leaves no file, and
// the old one as it was).
#pragma once

#include "host/data/file/output_file.h"
#include "host/report/csv.h"

#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace app {

class StreamedCsv {
public:
    /// Where the rows go: standard output when `output` is empty, else the file `output`;
    /// null, the reason in `error`, when that file can't be begun.
    static std::unique_ptr<StreamedCsv> open(const std::string& output, std::string& error);

    host::report::CsvRows& rows() { return m_rows; }
    /// Why the rows could not be written, in the words of a failed write: empty when they
    /// could.
    std::string failure() const;
    /// Writes what is held yet, or the whole answer from `cursor` when its rows were not
    /// passed here, and, for a file, puts it under its name; false with `error`.
    bool finish(host::data::TCursor& cursor, std::string& error);

private:
    StreamedCsv(std::optional<host::data::files::OutputFile> file, std::string shown);

    std::optional<host::data::files::OutputFile> m_file; // none: standard output
    std::string m_shown;
    std::ofstream m_stream;
    host::report::CsvRows m_rows;
};

} // namespace app
