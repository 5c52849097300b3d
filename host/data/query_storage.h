// What an engine that runs SQL of its own (the QBE engine) needs of the table engine:
// a table's schema, the rows of its tables attached to read from, and an answer table
// written whole into a new file that replaces the old answer in one rename. The SQL
// names handed out here are the only place where the storage shows through.
#pragma once

#include "host/data/long_work.h"
#include "host/data/session.h"
#include "host/data/sql/sql.h"
#include "host/data/values/field.h"
#include "host/data/values/value.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

/// The schema of the table file; nullopt when it is no table (the reason in `error`).
/// Reads the file without keeping it open.
std::optional<TableSchema> readTableSchema(
    Session& session, const std::filesystem::path& file, std::string& error);

/// True for a name that no field may have: the table engine keeps it for itself.
bool isReservedFieldName(std::string_view name);

/// One answer being written. Abandoned (its new file removed) unless committed.
class AnswerWriter {
public:
    /// Most tables attached at once.
    static constexpr std::size_t MaxAttached = 10;

    explicit AnswerWriter(Session& session);
    ~AnswerWriter();
    AnswerWriter(const AnswerWriter&) = delete;
    AnswerWriter& operator=(const AnswerWriter&) = delete;

    /// Starts a new, empty file beside `answerFile`. False with lastError().
    [[nodiscard]] bool begin(const std::filesystem::path& answerFile);
    /// The connection the caller's own statements run on (its functions, temporary
    /// tables); valid from begin() to commit().
    sql::Connection& connection();

    /// Makes the rows of the table file readable under `alias`; the SQL name of its rows,
    /// or nullopt with lastError(). With `mapped`, the file is read through a memory map,
    /// which pays where its pages are read many times over (the tables a join probes).
    std::optional<std::string> attach(
        const std::filesystem::path& file, const std::string& alias, bool mapped = false);
    [[nodiscard]] bool detach(const std::string& alias);

    /// True when the table is one of a server's working database: it is not attached,
    /// the rows the query needs are copied from it instead.
    bool onServer(const std::filesystem::path& file) const;
    /// The SQL name of the server's table, for the statement copyFromServer runs there.
    std::optional<std::string> serverTable(const std::filesystem::path& file);
    /// A SELECT written for this connection, in the terms of the server of `file`; nullopt
    /// when the server can't run it as this connection would.
    std::optional<std::string> serverDialect(
        const std::filesystem::path& file, const std::string& select);
    /// Makes our function `name` of one text argument in the schema of the server of
    /// `file` when it is not there, from `definition` (its CREATE OR REPLACE FUNCTION
    /// statement, the name unqualified), so that serverDialect lets the server run it.
    /// False when it is not there and can't be made (the user may not create in the
    /// schema): a statement that uses it then runs here.
    bool provideServerFunction(
        const std::filesystem::path& file, const std::string& name, const std::string& definition);
    /// Runs `select` (in the server's terms, bound to `parameters`) on the server of
    /// `file` and puts its rows, whose columns are `fields`, into a temporary table `name`
    /// here. False when the server refused it. With `found`, they are the answer's rows,
    /// counted as found while the work is watched.
    [[nodiscard]] bool copyFromServer(const std::filesystem::path& file, const std::string& select,
        const std::vector<Value>& parameters, const std::vector<std::string>& fields,
        const std::string& name, bool found = false);

    /// Counts the rows insertRows writes into `progress`, and lets `progress` interrupt
    /// what runs on the connection, until unwatch(). After begin().
    [[nodiscard]] bool watch(WorkProgress& progress);
    /// Ends the watch: `progress` may go.
    void unwatch();
    /// True when the watched work was asked to stop.
    bool cancelled() const { return m_progress && m_progress->cancelled(); }
    /// While watched, the SQL function that counts a row as found: the SELECT given to
    /// insertRows calls it, as the last of its conditions, once for each row it keeps
    /// before the rows are sorted. It takes any arguments and returns 1. Empty otherwise.
    std::string_view foundRowCounter() const { return m_progress ? FoundRowCounter : ""; }

    /// Makes the answer's table with `schema`.
    [[nodiscard]] bool create(const TableSchema& schema);
    /// A column of a SELECT the answer rows are ordered by.
    struct SortColumn {
        std::size_t column = 0; // index into the columns of insertRows
        bool descending = false;
    };
    /// Inserts the rows of `select` (bound to `parameters` as ?1, ?2, ...; a SELECT without
    /// an ORDER BY), whose result columns `columns` hold the answer's fields in field
    /// order, in the order `order` gives (most significant first), which is then the
    /// answer's table order. Writes the planner's statistics of the answer.
    [[nodiscard]] bool insertRows(const std::string& select,
        const std::vector<std::string>& columns, const std::vector<SortColumn>& order,
        const std::vector<Value>& parameters);
    /// The statement insertRows ran last.
    const std::string& statement() const { return m_statement; }

    /// Flushes the new file to disk and renames it over the answer. On false the old
    /// answer is as it was.
    [[nodiscard]] bool commit();
    /// The committed answer, opened before its rename and kept open: it reads the rows
    /// this writer wrote even after another one has renamed its own answer over the path.
    /// Null until commit() succeeded.
    const std::shared_ptr<TableHandle>& written() const { return m_written; }

    const std::string& lastError() const { return m_error; }

private:
    static constexpr std::string_view FoundRowCounter = "velta_row_found";
    /// Virtual machine steps between two counts of the rows written.
    static constexpr int ProgressSteps = 4096;

    bool fail();
    void abandon();

    Session& m_session;
    std::filesystem::path m_answer, m_temporary;
    std::unique_ptr<sql::Connection> m_connection;
    std::shared_ptr<TableHandle> m_written;
    std::vector<FieldDef> m_fields; // of the answer, once created
    WorkProgress* m_progress = nullptr;
    std::string m_statement;
    std::set<std::string> m_serverFunctions; // ours that the server has
    std::string m_error;
};

} // namespace host::data
