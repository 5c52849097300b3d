// The SQL of an answer's own table that the ways of writing it share.
#pragma once

#include "host/data/query_storage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::data {

/// " ORDER BY ..." of the answer's order (empty for none); Invalid for a column it lacks.
StatusOr<std::string> answerOrderBy(const AnswerWriter::Answer& answer);
/// "INSERT INTO main.data(fields)" of the answer's fields, to be followed by its rows.
std::string answerInsert(const AnswerWriter::Answer& answer);

/// The answer's rows inserted many to a statement, which spares the cost of a statement
/// for each; the rows written so far are told to `progress`.
class BatchedInsert {
public:
    static StatusOr<BatchedInsert> prepare(
        sql::SqliteConnection& connection, const AnswerWriter::Answer& answer);
    /// Binds the row `row` stands on, and inserts the rows held once they fill a statement.
    Status add(const sql::Statement& row, WorkProgress* progress);
    /// Inserts the rows still held.
    Status finish(WorkProgress* progress);
    int64_t written() const { return m_written; }

private:
    BatchedInsert() = default;
    Status flush(WorkProgress* progress);

    std::unique_ptr<sql::Statement> m_insert;
    int m_columns = 0, m_batch = 0, m_held = 0;
    int64_t m_written = 0;
};

/// A loop of a statement's plan: the table it reads, and whether it reads all its rows.
struct PlanLoop {
    std::size_t table = 0;
    bool whole = false;
};
/// The loops of the plan `connection` makes for `select` over the tables named `aliases`
/// (as the statement names them), outermost first.
StatusOr<std::vector<PlanLoop>> planLoops(sql::SqliteConnection& connection,
    const std::string& select, const std::vector<Value>& parameters,
    const std::vector<std::string>& aliases);
/// The lowest and the highest rowid of the rows of `table`; nullopt when it has none.
StatusOr<std::optional<std::pair<int64_t, int64_t>>> rowidBounds(
    sql::SqliteConnection& connection, const std::string& table);

} // namespace host::data
