// Writing an answer: the planner writes the statement for whichever engine the table
// engine asks it for, and the rows go into a new file that replaces the old answer.
#include "host/qbe/executor.h"

#include "host/data/long_work.h"
#include "host/data/query_storage.h"
#include "host/qbe/planner.h"
#include "host/qbe/sql_functions.h"

namespace host::qbe {

namespace {

QueryError writeError(const data::Status& cause)
{
    QueryError error;
    error.code = cause.is(data::StatusCode::Cancelled) ? ErrorCode::Cancelled
                                                       : ErrorCode::CannotWriteAnswer;
    error.detail = error.code == ErrorCode::Cancelled ? std::string() : cause.explained();

    error.cause = cause;
    return error;
}

/// A planning error as the table engine takes it: NotHere stays NotHere, so that the
/// engine tries the next way; any other ends the work, and the error is kept for the user.
data::Status planned(bool ok, const QueryError& error, QueryError& kept)
{
    if (ok)
        return {};
    if (error.code == ErrorCode::NotHere)
        return data::Status(data::StatusCode::NotHere, error.detail);
    kept = error;
    return data::Status(data::StatusCode::Invalid, error.message());
}

} // namespace

bool writeAnswer(data::Session& session, const Analysis& analysis,
    const std::filesystem::path& answerFile, QueryError& error, std::string& sql,
    std::shared_ptr<data::TableHandle>& written, data::AnswerRows* passed)
{
    error = QueryError {};
    std::vector<data::TableRef> tables;
    for (const Image& image : analysis.images)
        tables.push_back(image.source);
    data::AnswerWriter writer(session);
    writer.passRowsTo(passed);
    if (data::Status begun = writer.begin(answerFile, tables); !begun.ok()) {
        error = writeError(begun);
        return false;
    }
    if (data::Status registered = writer.addFunctions(registerSqlFunctions); !registered.ok()) {
        error = writeError(registered);
        return false;
    }
    QueryError planError;
    const auto answer
        = [&](const data::PlanTarget& target) -> data::StatusOr<data::AnswerWriter::Answer> {
        data::AnswerWriter::Answer plan;
        QueryError failed;
        if (data::Status made
            = planned(planQuery(analysis, target, plan, failed), failed, planError);
            !made.ok())
            return made;
        return plan;
    };
    const auto stage
        = [&](std::size_t image, const data::sql::Dialect& dialect, const std::string& source,
              bool filtered) -> data::StatusOr<data::AnswerWriter::Stage> {
        data::AnswerWriter::Stage plan;
        QueryError failed;
        if (data::Status made
            = planned(planStage(analysis, image, dialect, source, filtered, plan, failed), failed,
                planError);
            !made.ok())
            return made;
        return plan;
    };
    // The rows are found and written as long work, which the user may stop: then the
    // new file goes and the old answer stays.
    data::Status filled;
    data::runLongWork(session, "Query", [&](data::WorkProgress& progress) {
        filled = progress.cancelled() ? data::Status(data::StatusCode::Cancelled, "cancelled")
                                      : writer.watch(progress);
        if (filled.ok())
            filled = writer.write(answer, stage);
        writer.unwatch();
        if (progress.cancelled())
            filled = data::Status(data::StatusCode::Cancelled, "the query was cancelled");
    });
    sql = writer.statement();
    if (planError) {
        error = planError;
        return false;
    }
    if (!filled.ok()) {
        error = writeError(filled);
        return false;
    }
    if (data::Status committed = writer.commit(); !committed.ok()) {
        error = writeError(committed);
        return false;
    }
    written = writer.written();
    return true;
}

} // namespace host::qbe
