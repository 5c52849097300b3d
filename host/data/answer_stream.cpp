// The answer's rows inserted many to a statement, and passed on as they go in (to a file
// written from the same rows).
#include "host/data/answer_sql_internal.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_format.h"
#include "host/data/values/field_value.h"

#include <algorithm>

namespace host::data {

namespace {

/// Most parameters one statement takes (SQLite's own limit).
constexpr int MaxParameters = 32766;

} // namespace

// Builds one statement with room for a full batch, which add() fills row by row and flush() runs
// again for each batch, so the SQL is parsed once.
StatusOr<BatchedInsert> BatchedInsert::prepare(
    sql::SqliteConnection& connection, const AnswerWriter::Answer& answer)
{
    BatchedInsert batched;
    batched.m_columns = static_cast<int>(answer.rows.columns.size());
    // One parameter is set aside for the LIMIT. Three columns give the cap of 64 rows; 1000
    // columns give 32765 / 1000 = 32. The inner max keeps an answer without columns from dividing
    // by zero.
    batched.m_batch = std::clamp((MaxParameters - 1) / std::max(batched.m_columns, 1), 1, 64);
    std::string values;
    for (int row = 0; row < batched.m_batch; ++row) {
        values += row > 0 ? ", (" : "(";
        for (int i = 1; i <= batched.m_columns; ++i)
            values += (i > 1 ? ", ?" : "?") + std::to_string(row * batched.m_columns + i);
        values += ")";
    }
    // The last parameter says how many of the rows the statement takes.
    auto insert = connection.prepare(answerInsert(answer) + " SELECT * FROM (VALUES " + values
        + ") LIMIT ?" + std::to_string(batched.m_batch * batched.m_columns + 1));
    if (!insert.ok())
        return insert.status();
    batched.m_insert = std::move(*insert);
    return batched;
}

Status BatchedInsert::add(const sql::Statement& row, WorkProgress* progress)
{
    // Parameters count from 1 across the batch: with three columns and two rows held, this row
    // takes ?7 to ?9.
    Status bound = sql::bindColumns(*m_insert, row, m_columns, m_held * m_columns + 1);
    if (!bound.ok())
        return bound;
    // A row short of a full batch stays held, so finish() has to follow the last add().
    return ++m_held == m_batch ? flush(progress) : Status();
}

Status BatchedInsert::finish(WorkProgress* progress)
{
    Status flushed = m_held > 0 ? flush(progress) : Status();
    m_insert->reset();
    return flushed;
}

Status BatchedInsert::flush(WorkProgress* progress)
{
    // The LIMIT cuts off the row slots past m_held, which hold no row of this batch.
    Status inserted = m_insert->bind(m_batch * m_columns + 1, Value(int64_t {m_held}));
    if (inserted.ok() && m_insert->step() != sql::Statement::Step::Done)
        inserted = m_insert->status();
    // SQLite refuses new bindings on a stepped statement until it is reset.
    m_insert->reset();
    m_written += m_held;
    m_held = 0;
    if (progress)
        progress->setRows(m_written);
    return inserted;
}

// Runs before the first passRow(), so that m_rows has the schema ahead of any row.
Status AnswerWriter::startAnswer(const TableSchema& schema)
{
    if (Status made = format::writeSchema(*m_connection, "main", schema); !made.ok())
        return made;
    return m_rows ? m_rows->start(schema) : Status();
}

// Needs m_rows set; insertInParts() checks that before each call.
Status AnswerWriter::passRow(const std::vector<FieldDef>& fields, const sql::Statement& row)
{
    // The one buffer is refilled for every row.
    m_passed.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i)
        m_passed[i] = fromStored(fields[i], row.column(static_cast<int>(i)));
    return m_rows->row(m_passed);
}

} // namespace host::data
