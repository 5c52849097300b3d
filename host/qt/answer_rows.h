// The rows of an answer table as a report shows them: read through one cursor, a page
// at a time, with a small cache, so a window opens at once on any number of rows.
#pragma once

#include "host/data/field.h"
#include "host/data/tcursor.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace host::qt {

class AnswerRows {
public:
    using Row = std::vector<std::string>;

    explicit AnswerRows(host::data::Session& session);
    /// Opens the table; false when it cannot be read.
    bool open(const std::string& tablePath);
    bool isOpen() const { return m_cursor.isOpen(); }
    const std::string& tablePath() const { return m_path; }

    const std::vector<host::data::FieldDef>& fields() const { return m_fields; }
    std::vector<std::string> header() const;
    int64_t rowCount() const { return m_rows; }
    /// Row n (1-based) as the user reads it; empty past the end.
    const Row& row(int64_t n);
    /// Calls `visit(row)` for every row in table order; stops when it returns false.
    /// Returns false when the walk was stopped or the table could not be read.
    template <class Visit> bool forEach(Visit&& visit);

private:
    static constexpr int64_t BlockRows = 128;
    static constexpr std::size_t CachedBlocks = 16;
    Row readCurrent();
    const std::vector<Row>& block(int64_t index);

    host::data::TCursor m_cursor;
    std::string m_path;
    std::vector<host::data::FieldDef> m_fields;
    int64_t m_rows = 0;
    std::list<std::pair<int64_t, std::vector<Row>>> m_cache; // most recent first
    Row m_empty;
};

template <class Visit> bool AnswerRows::forEach(Visit&& visit)
{
    if (!m_cursor.isOpen() || (m_rows > 0 && !m_cursor.home()))
        return false;
    for (int64_t n = 1; n <= m_rows; ++n) {
        if (!visit(readCurrent()))
            return false;
        if (n < m_rows && !m_cursor.nextRecord())
            return false;
    }
    return true;
}

} // namespace host::qt
