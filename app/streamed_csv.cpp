// The CSV answer written as the rows go into the answer table.
#include "app/streamed_csv.h"

#include "app/standard_output.h"

#include <iostream>

namespace app {

std::unique_ptr<StreamedCsv> StreamedCsv::open(const std::string& output, std::string& error)
{
    if (output.empty())
        return std::unique_ptr<StreamedCsv>(new StreamedCsv(std::nullopt, "standard output"));
    auto file = host::data::files::OutputFile::begin(output);
    if (!file.ok()) {
        error = file.status().message();
        return nullptr;
    }
    return std::unique_ptr<StreamedCsv>(new StreamedCsv(std::move(*file), output));
}

StreamedCsv::StreamedCsv(std::optional<host::data::files::OutputFile> file, std::string shown)
    : m_file(std::move(file))
    , m_shown(std::move(shown))
    , m_rows(m_file ? static_cast<std::ostream&>(m_stream) : std::cout)
{
    if (m_file)
        m_stream.open(m_file->path(), std::ios::binary | std::ios::trunc);
}

std::string StreamedCsv::failure() const
{
    if (!m_rows.failed())
        return {};
    return m_file ? m_shown + " can't be written"
                  : "cannot write the answer to " + m_shown + ": " + m_rows.failure();
}

bool StreamedCsv::finish(host::data::TCursor& cursor, std::string& error)
{
    std::ostream& out = m_file ? static_cast<std::ostream&>(m_stream) : std::cout;
    if (!m_rows.started() && !host::report::writeCsv(cursor, out) && out) {
        error = (m_file ? "a row can't be read: " : "cannot write the answer: ")
            + cursor.status().message();
        return false;
    }
    if (!m_file) {
        std::string reason;
        if (m_rows.finish() && flushStandardOutput(reason))
            return true;
        error = "cannot write the answer to " + m_shown + ": "
            + (reason.empty() ? m_rows.failure() : reason);
        return false;
    }
    const bool written = m_rows.finish();
    m_stream.close();
    if (!written || !m_stream) {
        error = m_shown + " can't be written";
        return false;
    }
    const host::data::Status committed = m_file->commit();
    error = committed.message();
    return committed.ok();
}

} // namespace app
