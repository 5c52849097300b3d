/*
 * Serves rows of a table by number, as display texts, from blocks read through one cursor. row()
 * turns a 1-based number into a block and an offset, and block() finds that block in the cache or
 * reads it in. open() must succeed first, as it sets the row count that bounds both.
 */
#include "answer_rows.h"

namespace host::qt {

AnswerRows::AnswerRows(host::data::Session& session)
    : m_cursor(session)
{
}

bool AnswerRows::open(const std::string& tablePath)
{
    m_path = tablePath;
    // Blocks are keyed by index alone, so those of the previous table would pass for the new
    // one's.
    m_cache.clear();
    if (!m_cursor.open(tablePath))
        return false;
    m_fields = m_cursor.schema().fields;
    m_rows = m_cursor.nRecords();
    return true;
}

std::vector<std::string> AnswerRows::header() const
{
    std::vector<std::string> names;
    for (const auto& field : m_fields)
        names.push_back(field.name);
    return names;
}

AnswerRows::Row AnswerRows::readCurrent()
{
    std::vector<host::data::Value> values;
    m_cursor.copyToArray(values);
    Row row;
    row.reserve(values.size());
    for (const auto& value : values)
        row.push_back(value.display());
    return row;
}

const std::vector<AnswerRows::Row>& AnswerRows::block(int64_t index)
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->first == index) {
            // Moves the list node to the front without copying its rows.
            m_cache.splice(m_cache.begin(), m_cache, it);
            return m_cache.front().second;
        }
    }
    std::vector<Row> rows;
    // Records count from 1: block 1 covers records 129 to 256, or fewer at the table's end.
    const int64_t first = index * BlockRows + 1;
    const int64_t last = std::min(m_rows, first + BlockRows - 1);
    if (first <= last && m_cursor.moveToRecord(first)) {
        for (int64_t n = first; n <= last; ++n) {
            rows.push_back(readCurrent());
            if (n < last && !m_cursor.nextRecord())
                break;
        }
    }
    m_cache.emplace_front(index, std::move(rows));
    if (m_cache.size() > CachedBlocks)
        m_cache.pop_back();
    return m_cache.front().second;
}

// The reference lasts until its block drops out of the cache or open() clears it, so copy the row
// to keep it across further calls.
const AnswerRows::Row& AnswerRows::row(int64_t n)
{
    if (n < 1 || n > m_rows)
        return m_empty;
    const auto& rows = block((n - 1) / BlockRows);
    const auto offset = static_cast<std::size_t>((n - 1) % BlockRows);
    return offset < rows.size() ? rows[offset] : m_empty;
}

} // namespace host::qt
