// The drilled selection composed, run into its own answer and put in a report.
#include "query/answer_drill.h"

#include "host/qbe/query.h"
#include "host/report/report.h"
#include "query/answer_report.h"
#include "query/composed_errors.h"
#include "query/query_composer.h"
#include "query/selection_query.h"

namespace query {

// Keeps a reference to the session, which must therefore outlive this object.
AnswerDrillDown::AnswerDrillDown(host::data::Session& session)
    : m_session(session)
{
}

// Composes, runs and loads in that order, leaving at the first failure with the reason in `error`.
// The report gets its context only once all three have succeeded.
bool AnswerDrillDown::drill(const host::report::AnswerContext& answer,
    const std::vector<host::report::GroupValue>& values, host::report::Report& report,
    std::string& error)
{
    const auto rows = selectionRows(host::report::drilledFields(answer.fields, values));
    ComposerHooks hooks;
    // Sends the composer's stop boxes into `error` as "title: text" instead of showing them.
    hooks.msgStop = [&error](std::string_view title, std::string_view text) {
        error = std::string(title) + ": " + std::string(text);
    };
    host::report::AnswerContext drilled;
    if (!composeRows(m_session.aliases(), rows, hooks, true, drilled, error))
        return false;
    // The time is that of this run, while the chart is carried over from the answer being drilled.
    drilled.time = host::report::timeNow();
    drilled.chart = answer.chart;
    host::qbe::Query query(m_session);
    // Counted up before use, so the first table is __DRILL1.DB; a query that then fails still uses
    // up its number.
    const std::string table = ":PRIV:__DRILL" + std::to_string(++m_drills) + ".DB";
    if (!query.readFromString(drilled.queryText) || !query.executeQBE(table)) {
        error = composedError(m_session, drilled.queryText, query.lastError());
        return false;
    }
    if (!loadAnswerReport(report, table)) {
        error = "Unable to load the Velta Report";
        return false;
    }
    // Moved last, because the query text is still needed above for running and for the error
    // message.
    report.setAnswer(std::move(drilled));
    return true;
}

host::report::AnswerContext answerContextOf(host::data::Session& session,
    const std::vector<host::report::AnswerField>& fields, const QueryComposer& composer,
    const std::string& time)
{
    host::report::AnswerContext answer;
    answer.workingSet = workingSetName(session.aliases());
    answer.time = time;
    answer.fields = fields;
    // Works on the copy in `answer`, so the fields must be assigned first; the caller's list stays
    // unchanged.
    readFieldTypes(session, answer.fields);
    for (const auto& entry : composer.linkEntries())
        answer.joins.push_back(
            {entry.leftTable, entry.leftField, entry.rightTable, entry.rightField});
    answer.queryText = composer.text();
    return answer;
}

} // namespace query
