// The Query the forms use: read, check against the tables, execute into the answer.
#include "host/qbe/query.h"

#include "host/data/cursor/tcursor.h"
#include "host/data/query_storage.h"
#include "host/qbe/executor.h"
#include "host/qbe/images.h"
#include "host/qbe/parser.h"
#include "host/qbe/planner.h"

namespace host::qbe {

namespace {

// Reads a QBE text, checks it against its tables and runs it into an answer table.
// readFromString() must succeed first: it keeps the parsed text in m_text, which both execute
// methods require before they go on to executeInto(). A successful run leaves the answer's handle
// in m_written for openAnswer(); failures leave their reason in m_error.
constexpr std::string_view DefaultAnswer = ":PRIV:ANSWER.DB";

QueryError answerError(std::string detail)
{
    QueryError error;
    error.code = ErrorCode::CannotWriteAnswer;
    error.detail = std::move(detail);
    return error;
}

/// Analyses and plans the query, which checks every condition against its field.
bool check(const QueryText& text, data::Session& session, Analysis& analysis, QueryError& error)
{
    if (!analyseQuery(text, session, analysis, error))
        return false;
    // The plan is made only for the errors it finds and is then dropped, so every image can share
    // the table name "t".
    const data::PlanTarget target {data::answerDialect(),
        std::vector<std::string>(analysis.images.size(), "\"t\""), {}, {}, {}};
    data::AnswerWriter::Answer plan;
    return planQuery(analysis, target, plan, error);
}

} // namespace

Query::Query(data::Session& session)
    : m_session(session)
{
}

// Defined here because unique_ptr needs the complete QueryText to delete it, and the header only
// declares that type.
Query::~Query() = default;

bool Query::readFromString(std::string_view text)
{
    // Dropped first, so that after a failed read a run reports NotRead instead of using the
    // earlier query.
    m_text.reset();
    auto parsed = std::make_unique<QueryText>();
    if (!parseQueryText(text, *parsed, m_error))
        return false;
    Analysis analysis;
    if (!check(*parsed, m_session, analysis, m_error))
        return false;
    m_text = std::move(parsed);
    return true;
}

bool Query::executeQBE(std::string_view answerPath)
{
    if (!hasText())
        return false;
    std::string_view path = answerPath;
    if (path.empty())
        path = m_text->answer.empty() ? DefaultAnswer : std::string_view(m_text->answer);
    auto resolved = m_session.resolve(path);
    if (!resolved) {
        m_error = answerError(std::string(path) + " is no valid table path.");
        return false;
    }
    return executeInto(resolved->full(), path);
}

bool Query::executeQBEIntoFile(const std::filesystem::path& answerFile)
{
    return hasText() && executeInto(answerFile, answerFile.string());
}

bool Query::hasText()
{
    if (m_text)
        return true;
    m_error = QueryError {};
    m_error.code = ErrorCode::NotRead;
    return false;
}

bool Query::executeInto(const std::filesystem::path& file, std::string_view shownPath)
{
    // Cleared before the checks below, so a failure in them leaves openAnswer() nothing to open.
    m_written.reset();
    std::error_code ec;
    if (std::filesystem::exists(file, ec)) {
        if (!data::readTableSchema(m_session, data::TableRef::file(file)).ok()) {

            m_error = answerError(
                std::string(shownPath) + " is a file that is no table; it is left as it is.");
            return false;
        }
    }
    Analysis analysis;
    // Analysed anew for each run; the analysis made while reading was not kept.
    if (!analyseQuery(*m_text, m_session, analysis, m_error))
        return false;
    if (!writeAnswer(m_session, analysis, file, m_error, m_sql, m_written, m_passed)) {
        m_session.noteFailure(m_error.cause);
        return false;
    }

    // Set on success only: after a failed run answerFile() still names the last answer written.
    m_answerFile = file;
    return true;
}

bool Query::openAnswer(data::TCursor& cursor) const
{
    return m_written && cursor.openHandle(m_written);
}

} // namespace host::qbe
