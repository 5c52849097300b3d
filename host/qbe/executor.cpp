// Writing an answer: attach the tables (copying those past the tenth into temporary
// tables), run the planned INSERT into a new file, flush it, rename it over the answer.
#include "executor.h"

#include "host/data/sql.h"
#include "host/data/table_format.h"
#include "host/qbe/planner.h"
#include "host/qbe/sql_functions.h"

#include <atomic>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace host::qbe {

namespace sql = data::sql;
using sql::quoteIdentifier;

namespace {

QueryError writeError(std::string detail)
{
    QueryError error;
    error.code = ErrorCode::CannotWriteAnswer;
    error.detail = std::move(detail);
    return error;
}

/// Flushes a file or directory to disk; false when it can't be opened or flushed.
bool syncPath(const std::filesystem::path& path, bool directory)
{
    const int fd = ::open(path.c_str(), directory ? O_RDONLY | O_DIRECTORY : O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

/// The temporary file beside the answer; its name ends in no table extension, so
/// directory listings of tables never show it.
std::filesystem::path temporaryFile(const std::filesystem::path& answerFile)
{
    static std::atomic<unsigned> counter {0};
    return answerFile.parent_path()
        / (answerFile.filename().string() + ".velta-tmp-" + std::to_string(::getpid()) + "-"
            + std::to_string(counter++));
}

void removeFile(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::filesystem::remove(file.string() + "-journal", ec);
}

class Run {
public:
    Run(const Analysis& analysis, sql::Connection& connection)
        : m_analysis(analysis)
        , m_connection(connection)
    {
    }

    bool execute(const std::vector<data::Value>& parameters, const std::string& statement)
    {
        auto prepared = m_connection.prepare(statement);
        if (!prepared)
            return fail();
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            if (!prepared->bind(static_cast<int>(i + 1), parameters[i]))
                return fail();
        }
        sql::Statement::Step step;
        while ((step = prepared->step()) == sql::Statement::Step::Row) { }
        return step == sql::Statement::Step::Done || fail();
    }

    /// Attaches a table file, memory-mapped: a join reads its pages many times over.
    bool attach(const std::filesystem::path& file, const std::string& schema)
    {
        const std::string name = quoteIdentifier(schema);
        return execute({data::Value(file.string())}, "ATTACH DATABASE ?1 AS " + name)
            && (m_connection.exec("PRAGMA " + name + ".mmap_size = 1073741824") || fail());
    }

    /// Copies what the query needs of image `index` into a temporary table.
    bool stage(std::size_t index, std::string& table, QueryError& error)
    {
        const std::string schema = "stage";
        if (!attach(m_analysis.images[index].file, schema))
            return false;
        StagePlan plan;
        if (!planStage(m_analysis, index,
                quoteIdentifier(schema) + "." + quoteIdentifier(data::format::DataTable), plan,
                error))
            return false;
        const std::string name = "x" + std::to_string(index + 1);
        bool staged = execute(
            plan.parameters, "CREATE TEMP TABLE " + quoteIdentifier(name) + " AS " + plan.select);
        for (std::size_t f = 0; staged && f < plan.linkedFields.size(); ++f)
            staged = m_connection.exec("CREATE INDEX \"temp\"."
                + quoteIdentifier(name + "_" + std::to_string(f)) + " ON " + quoteIdentifier(name)
                + "(" + quoteIdentifier(plan.linkedFields[f]) + ")");
        if (!staged)
            fail();
        const bool detached = m_connection.exec("DETACH DATABASE " + quoteIdentifier(schema));
        if (!detached)
            fail();
        table = "\"temp\"." + quoteIdentifier(name);
        return staged && detached;
    }

    bool fail()
    {
        if (m_message.empty())
            m_message = m_connection.lastError();
        return false;
    }

    const std::string& message() const { return m_message; }

private:
    const Analysis& m_analysis;
    sql::Connection& m_connection;
    std::string m_message;
};

bool fill(const Analysis& analysis, sql::Connection& connection, QueryError& error,
    std::string& statement)
{
    Run run(analysis, connection);
    auto failed = [&] {
        if (!error)
            error = writeError(run.message());
        return false;
    };
    if (!connection.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                         "PRAGMA temp_store = MEMORY; PRAGMA cache_size = -32768;")
        || !registerSqlFunctions(connection))
        return failed();
    const std::size_t count = analysis.images.size();
    const std::size_t attached = count <= MaxAttached ? count : MaxAttached - 1;
    std::vector<std::string> tables(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < attached) {
            const std::string schema = "s" + std::to_string(i + 1);
            if (!run.attach(analysis.images[i].file, schema))
                return failed();
            tables[i] = quoteIdentifier(schema) + "." + quoteIdentifier(data::format::DataTable);
        } else if (!run.stage(i, tables[i], error)) {
            return failed();
        }
    }
    Plan plan;
    if (!planQuery(analysis, tables, plan, error))
        return false;
    statement = plan.insert;
    std::string reason;
    if (!data::format::writeSchema(connection, "main", plan.answer, reason)) {
        error = writeError(reason);
        return false;
    }
    if (!run.execute(plan.parameters, plan.insert))
        return failed();
    return true;
}

} // namespace

bool writeAnswer(data::Session& session, const Analysis& analysis,
    const std::filesystem::path& answerFile, QueryError& error, std::string& sql)
{
    error = QueryError {};
    const std::filesystem::path temporary = temporaryFile(answerFile);
    removeFile(temporary);
    {
        std::string reason;
        auto connection = sql::Connection::open(temporary, sql::OpenMode::Create, reason);
        if (!connection) {
            error = writeError(reason);
            removeFile(temporary);
            return false;
        }
        connection->setBusyTimeout(session.busyTimeoutMs());
        if (!fill(analysis, *connection, error, sql)) {
            connection.reset();
            removeFile(temporary);
            return false;
        }
    }
    std::error_code ec;
    if (!syncPath(temporary, false)) {
        error = writeError("The new answer could not be flushed to disk.");
        removeFile(temporary);
        return false;
    }
    // A journal left by a crash while the old answer was written would be played back
    // into the new file by the next connection.
    std::filesystem::remove(answerFile.string() + "-journal", ec);
    std::filesystem::rename(temporary, answerFile, ec);
    if (ec) {
        error = writeError(ec.message());
        removeFile(temporary);
        return false;
    }
    syncPath(answerFile.parent_path(), true);
    session.forget(answerFile);
    return true;
}

} // namespace host::qbe
