// Reading rows: one row by rowid, rows of the order in blocks of one statement each,
// and the cache of prepared statements.
#include "host/data/file/table_handle.h"
#include "host/data/values/field_value.h"

#include <algorithm>
#include <map>

namespace host::data {

namespace {

constexpr size_t StatementsKept = 128;

} // namespace

TableHandle::Read TableHandle::selectByRowid(sql::Statement& select, int64_t rowid)
{
    select.bind(1, Value(rowid));
    const auto step = select.step();
    if (step == sql::Statement::Step::Error) {
        fail("read row");
        return Read::Failed;
    }
    if (step == sql::Statement::Step::Done) {
        select.reset();
        return Read::Gone;
    }
    return Read::Found;
}

TableHandle::Read TableHandle::readRow(int64_t rowid, std::vector<Value>& values)
{
    if (const Read read = selectByRowid(*m_selectRow, rowid); read != Read::Found)
        return read;
    values.resize(m_schema.fields.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = fromStored(m_schema.fields[i], m_selectRow->column(static_cast<int>(i)));
    m_selectRow->reset();
    return Read::Found;
}

bool TableHandle::readBlock(int64_t start, int64_t end)
{
    // Where table order is rowid order, the rows of the block are the rows of a range
    // of rowids; other blocks are read by their rowids.
    const bool range = format::ordersByRowid(m_layout);
    sql::Statement& select = range ? *m_selectRange : *m_selectBlock;
    if (range) {
        select.bind(1, Value(rowidAt(start)));
        select.bind(2, Value(rowidAt(end - 1)));
    } else {
        for (int64_t i = start; i < end; ++i)
            select.bind(static_cast<int>(i - start + 1), Value(rowidAt(i)));
    }
    // The place of a row read in the block; nullopt for one that is not in it.
    const auto slotOf = [&](int64_t rowid) -> std::optional<size_t> {
        if (m_run)
            return static_cast<size_t>(rowid - rowidAt(start));
        const auto first = m_rowids.begin() + start, last = m_rowids.begin() + end;
        if (range) {
            const auto it = std::lower_bound(first, last, rowid);
            if (it == last || *it != rowid)
                return std::nullopt;
            return static_cast<size_t>(it - first);
        }
        const auto it = std::find(first, last, rowid);
        if (it == last)
            return std::nullopt;
        return static_cast<size_t>(it - first);
    };
    m_blockGeneration = 0;
    m_blockRowids.assign(static_cast<size_t>(end - start), NoRowid);
    m_blockValues.resize(static_cast<size_t>(end - start));
    const size_t fieldCount = m_schema.fields.size();
    while (true) {
        const auto step = select.step();
        if (step == sql::Statement::Step::Error) {
            fail("read row");
            select.reset();
            return false;
        }
        if (step == sql::Statement::Step::Done)
            break;
        const int64_t rowid = select.column(0).integer();
        const auto at = slotOf(rowid);
        if (!at)
            continue; // committed elsewhere since the order was read
        m_blockRowids[*at] = rowid;
        auto& row = m_blockValues[*at];
        row.resize(fieldCount);
        for (size_t i = 0; i < fieldCount; ++i)
            row[i] = fromStored(m_schema.fields[i], select.column(static_cast<int>(i + 1)));
    }
    select.reset();
    m_blockStart = start;
    m_blockGeneration = m_generation;
    return true;
}

TableHandle::Read TableHandle::readRowAt(int64_t index, std::vector<Value>& values, bool take)
{
    if (onServer())
        return readWindowRow(index, values, take);
    const int64_t rowid = rowidAt(index);
    const auto inBlock = [&]() {
        const int64_t offset = index - m_blockStart;
        return m_blockGeneration == m_generation && offset >= 0
            && offset < static_cast<int64_t>(m_blockRowids.size())
            && m_blockRowids[static_cast<size_t>(offset)] == rowid;
    };
    if (!inBlock()) {
        // Walking backwards reads the block that ends here, else the one that starts here.
        const int64_t rows = format::ordersByRowid(m_layout) ? RangeBlockRows : BlockRows;
        int64_t start = index;
        if (m_blockGeneration == m_generation && index + 1 == m_blockStart)
            start = std::max<int64_t>(0, index - rows + 1);
        if (!readBlock(start, std::min(size(), start + rows)))
            return Read::Failed;
        if (!inBlock())
            return Read::Gone;
    }
    const auto offset = static_cast<size_t>(index - m_blockStart);
    if (!take) {
        values = m_blockValues[offset];
        return Read::Found;
    }
    // The caller's old row goes into the block, where the next read reuses its room.
    values.swap(m_blockValues[offset]);
    m_blockRowids[offset] = NoRowid; // read again when asked for again
    return Read::Found;
}

TableHandle::StatementUse TableHandle::statement(const std::string& text)
{
    auto it = m_statements.find(text);
    if (it == m_statements.end()) {
        auto prepared = m_connection->prepare(text);
        if (!prepared) {
            fail("prepare");
            return StatementUse();
        }
        if (m_statements.size() >= StatementsKept)
            std::erase_if(m_statements, [](const auto& entry) { return entry.second.uses == 0; });
        it = m_statements.emplace(text, CachedStatement {std::move(prepared)}).first;
    }
    return StatementUse(it->second.statement.get(), &it->second.uses);
}

} // namespace host::data
