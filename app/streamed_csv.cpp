// The CSV answer file written as the rows go into the answer table.
#include "app/streamed_csv.h"

namespace app {

// Rows reach the output through one stream, either passed in as they are made or copied from the
// cursor in `finish`, which commits the file only after every write has succeeded.
std::unique_ptr<StreamedCsv> StreamedCsv::open(const std::string& output, std::string& error)
{
    auto file = host::data::files::OutputFile::begin(output);
    if (!file.ok()) {
        error = file.status().message();
        return nullptr;
    }
    return std::unique_ptr<StreamedCsv>(new StreamedCsv(std::move(*file), output));
}

// The stream opens the path `m_file` gives and the row writer uses that stream, so the members
// must stay declared in this order.
StreamedCsv::StreamedCsv(host::data::files::OutputFile file, std::string shown)
    : m_file(std::move(file))
    , m_shown(std::move(shown))
    , m_stream(m_file.path(), std::ios::binary | std::ios::trunc)
    , m_rows(m_stream)
{
}

std::string StreamedCsv::failure() const
{
    return m_rows.failed() ? m_shown + " can't be written" : std::string();
}

bool StreamedCsv::finish(host::data::TCursor& cursor, std::string& error)
{
    // When the copy fails but the stream is still good, the cursor is at fault; a bad stream falls
    // through to the write error below.
    if (!m_rows.started() && !host::report::writeCsv(cursor, m_stream) && m_stream) {
        error = "a row can't be read: " + cursor.status().message();
        return false;
    }
    const bool written = m_rows.finish();
    // Closing flushes what is still buffered, so a full disk may show only here, before the
    // commit.
    m_stream.close();
    if (!written || !m_stream) {
        error = m_shown + " can't be written";
        return false;
    }
    const host::data::Status committed = m_file.commit();
    error = committed.message();
    return committed.ok();
}

} // namespace app
