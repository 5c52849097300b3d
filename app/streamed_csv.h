// A CSV answer of velta qbe written to a file from its rows as they go into the answer
// table (where they pass through this process), else from the table once it is whole. The
// file is written whole: a run that fails or is stopped leaves no file, and the old one as
// it was. Standard output is not written this way, so that it never holds part of an answer.
#pragma once

#include "host/data/file/output_file.h"
#include "host/report/csv.h"

#include <fstream>
#include <memory>
#include <string>

namespace app {

class StreamedCsv {
public:
    /// Where the rows go: the file `output`; null, the reason in `error`, when it can't be
    /// begun.
    static std::unique_ptr<StreamedCsv> open(const std::string& output, std::string& error);

    host::report::CsvRows& rows() { return m_rows; }
    /// Why the rows could not be written, in the words of a failed write: empty when they
    /// could.
    std::string failure() const;
    /// Writes the whole answer from `cursor` when its rows were not passed here, and puts
    /// the file under its name; false with `error`.
    bool finish(host::data::TCursor& cursor, std::string& error);

private:
    StreamedCsv(host::data::files::OutputFile file, std::string shown);

    host::data::files::OutputFile m_file;
    std::string m_shown;
    std::ofstream m_stream;
    host::report::CsvRows m_rows;
};

} // namespace app
