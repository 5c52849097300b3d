// Writing an answer: attach the tables (copying those past the attachment limit, and the
// rows a server's tables send, into temporary tables), run the planned rows into a new
// answer, and let it replace the old.
#include "host/qbe/executor.h"

#include "host/data/long_work.h"
#include "host/data/query_storage.h"
#include "host/data/sql/sql.h"
#include "host/qbe/planner.h"
#include "host/qbe/sql_functions.h"
#include "host/qbe/text_fold.h"

namespace host::qbe {

using data::AnswerWriter;
using data::sql::quoteIdentifier;

namespace {

QueryError writeError(std::string detail)
{
    QueryError error;
    error.code = ErrorCode::CannotWriteAnswer;
    error.detail = std::move(detail);
    return error;
}

class Run {
public:
    Run(const Analysis& analysis, AnswerWriter& writer)
        : m_analysis(analysis)
        , m_writer(writer)
    {
    }

    /// Copies what the query needs of image `index` into a temporary table.
    bool stage(std::size_t index, std::string& table, QueryError& error)
    {
        const std::string alias = "stage";
        const auto source = m_writer.attach(m_analysis.images[index].file, alias);
        if (!source)
            return fail(m_writer.lastError());
        StagePlan plan;
        if (!planStage(m_analysis, index, *source, plan, error))
            return false;
        auto& connection = m_writer.connection();
        const std::string name = "x" + std::to_string(index + 1);
        const bool staged
            = (connection.run("CREATE TEMP TABLE " + quoteIdentifier(name) + " AS " + plan.select,
                   plan.parameters)
                  || fail(connection.lastError()))
            && indexLinked(name, plan);
        const bool detached = m_writer.detach(alias);
        if (!detached)
            fail(m_writer.lastError());
        table = "\"temp\"." + quoteIdentifier(name);
        return staged && detached;
    }

    /// The same for a table of a server's working database: the server finds the rows
    /// that can meet the image's conditions and sends the fields the query uses.
    bool stageFromServer(std::size_t index, std::string& table, QueryError& error)
    {
        const auto& file = m_analysis.images[index].file;
        const auto source = m_writer.serverTable(file);
        if (!source)
            return fail(m_writer.lastError());
        StagePlan plan;
        if (!planStage(m_analysis, index, *source, plan, error))
            return false;
        // What the server can't weigh as we do, it leaves to the query here: it sends the
        // fields of every row then.
        auto select = serverSelect(file, plan.select);
        if (!select) {
            std::string columns;
            for (const auto& field : plan.fields)
                columns += (columns.empty() ? "" : ", ") + quoteIdentifier(field);
            select = "SELECT " + columns + " FROM " + *source;
            plan.parameters.clear();
        }
        const std::string name = "x" + std::to_string(index + 1);
        if (!m_writer.copyFromServer(file, *select, plan.parameters, plan.fields, name)
            || !indexLinked(name, plan))
            return fail(m_writer.lastError());
        table = "\"temp\"." + quoteIdentifier(name);
        return true;
    }

    enum class Outcome { Written, NotThere, Failed };
    /// When every table is on one server and it can run the whole statement as we would,
    /// the server finds the answer rows; they are sorted into the answer here.
    Outcome answerOnServer(QueryError& error, std::string& statement)
    {
        const auto& images = m_analysis.images;
        std::vector<std::string> tables;
        for (const auto& image : images) {
            if (!m_writer.onServer(image.file))
                return Outcome::NotThere;
            const auto table = m_writer.serverTable(image.file);
            if (!table) {
                fail(m_writer.lastError());
                return Outcome::Failed;
            }
            tables.push_back(*table);
        }
        Plan plan;
        if (!planQuery(m_analysis, tables, plan, error))
            return Outcome::Failed;
        const auto& file = images.front().file;
        const auto select = serverSelect(file, plan.select);
        const std::string rows = "answer_rows";
        // A statement the server refuses (a comparison of two types it won't make) is left
        // to the tables' rows copied here.
        if (!select)
            return Outcome::NotThere;
        if (!m_writer.copyFromServer(file, *select, plan.parameters, plan.columns, rows, true))
            return m_writer.cancelled() ? Outcome::Failed : Outcome::NotThere;
        if (!m_writer.create(plan.answer)) {
            error = writeError(m_writer.lastError());
            return Outcome::Failed;
        }
        if (!m_writer.insertRows(
                "SELECT * FROM \"temp\"." + quoteIdentifier(rows), plan.columns, plan.order, {})) {
            fail(m_writer.lastError());
            return Outcome::Failed;
        }
        statement = *select;
        return Outcome::Written;
    }

    /// The server's terms of a statement planned for this connection. Our sound-alike
    /// codes are the one function of ours the server can be given.
    std::optional<std::string> serverSelect(
        const std::filesystem::path& file, const std::string& select)
    {
        if (select.find("velta_soundex(") != std::string::npos)
            (void)m_writer.provideServerFunction(file, "velta_soundex", soundexServerFunction());
        return m_writer.serverDialect(file, select);
    }

    /// Keeps the first reason a step failed.
    bool fail(const std::string& reason)
    {
        if (m_message.empty())
            m_message = reason;
        return false;
    }

    const std::string& message() const { return m_message; }

private:
    /// Indexes the fields of a staged table that example elements join on.
    bool indexLinked(const std::string& name, const StagePlan& plan)
    {
        auto& connection = m_writer.connection();
        for (std::size_t f = 0; f < plan.linkedFields.size(); ++f) {
            if (!connection.exec("CREATE INDEX \"temp\"."
                    + quoteIdentifier(name + "_" + std::to_string(f)) + " ON "
                    + quoteIdentifier(name) + "(" + quoteIdentifier(plan.linkedFields[f]) + ")"))
                return fail(connection.lastError());
        }
        return true;
    }

    const Analysis& m_analysis;
    AnswerWriter& m_writer;
    std::string m_message;
};

bool fill(const Analysis& analysis, AnswerWriter& writer, QueryError& error, std::string& statement)
{
    Run run(analysis, writer);
    auto failed = [&] {
        if (!error)
            error = writeError(run.message());
        return false;
    };
    if (!registerSqlFunctions(writer.connection()))
        return run.fail(writer.connection().lastError()) || failed();
    switch (run.answerOnServer(error, statement)) {
    case Run::Outcome::Written:
        return true;
    case Run::Outcome::Failed:
        return failed();
    case Run::Outcome::NotThere:
        break;
    }
    const std::size_t count = analysis.images.size();
    const std::size_t attached
        = count <= AnswerWriter::MaxAttached ? count : AnswerWriter::MaxAttached - 1;
    std::vector<std::string> tables(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (writer.onServer(analysis.images[i].file)) {
            if (!run.stageFromServer(i, tables[i], error))
                return failed();
        } else if (i < attached) {
            // A join reads the pages of its tables many times over; one table is read once.
            const auto rows
                = writer.attach(analysis.images[i].file, "s" + std::to_string(i + 1), count > 1);
            if (!rows)
                return run.fail(writer.lastError()) || failed();
            tables[i] = *rows;
        } else if (!run.stage(i, tables[i], error)) {
            return failed();
        }
    }
    Plan plan;
    if (!planQuery(analysis, tables, plan, error, writer.foundRowCounter()))
        return false;
    if (!writer.create(plan.answer)) {
        error = writeError(writer.lastError());
        return false;
    }
    const bool inserted = writer.insertRows(plan.select, plan.columns, plan.order, plan.parameters);
    statement = writer.statement();
    return inserted || run.fail(writer.lastError()) || failed();
}

} // namespace

bool writeAnswer(data::Session& session, const Analysis& analysis,
    const std::filesystem::path& answerFile, QueryError& error, std::string& sql,
    std::shared_ptr<data::TableHandle>& written)
{
    error = QueryError {};
    AnswerWriter writer(session);
    if (!writer.begin(answerFile)) {
        error = writeError(writer.lastError());
        return false;
    }
    // The rows are found and written as long work, which the user may stop: then the
    // new file goes and the old answer stays.
    bool filled = false;
    bool cancelled = false;
    data::runLongWork(session, "Query", [&](data::WorkProgress& progress) {
        filled
            = !progress.cancelled() && writer.watch(progress) && fill(analysis, writer, error, sql);
        writer.unwatch();
        cancelled = progress.cancelled();
    });
    if (cancelled) {
        error = QueryError {};
        error.code = ErrorCode::Cancelled;
        return false;
    }
    if (!filled) {
        if (!error)
            error = writeError(writer.lastError());
        return false;
    }
    if (!writer.commit()) {
        error = writeError(writer.lastError());
        return false;
    }
    written = writer.written();
    return true;
}

} // namespace host::qbe
