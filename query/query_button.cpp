// The Query button: composes the query text from the selection, has the QBE engine
// execute it into the private answer table, and shows the answer through the report.
#include "host/data/cursor/tcursor.h"
#include "host/data/long_work.h"
#include "host/qbe/query.h"
#include "host/qbe/repeated_rows.h"
#include "host/qbe/why_no_rows.h"
#include "host/ui/event.h"
#include "host/ui/runtime.h"
#include "query/answer_drill.h"
#include "query/answer_report.h"
#include "query/composed_errors.h"
#include "query/included_rows.h"
#include "query/join_paths.h"
#include "query/names.h"
#include "query/selection_query.h"
#include "query/velta_form.h"
#include "query/wait_pointer.h"

namespace query {

void VeltaForm::runQuery()
{
    const WaitPointer busy(*this);
    ComposerHooks hooks;
    hooks.msgStop = [this](std::string_view title, std::string_view text) { msgStop(title, text); };
    // A filter the table refuses stays as typed, its box shown once: no query runs on
    // the one stored before it.
    bool refused = false;
    hooks.postRecord = [this, &refused] {
        if (!refused)
            refused = !action(host::ui::ActionId::DataPostRecord);
    };
    // Tables linked to each other only through other catalogued tables are joined
    // through them, where the text would otherwise be refused.
    JoinPaths paths;
    if (!composeJoined(m_composer, hooks, session(), paths) || refused)
        return;
    if (m_composer.includedRows() == 0) {
        msgInfo("Invalid Search List", "The included field list is empty.");
        return;
    }
    // A line break in a filter would add lines of its own to the text, not a condition.
    host::qbe::Query query(session());
    if (m_composer.hasLineBreak() || !query.readFromString(m_composer.text())) {
        msgStop("Query Error", "Could not build the Query String, check for invalid filters.");
        // The box can't say which filter or which tables: the host's status line does.
        if (!m_composer.hasLineBreak())
            runtime().noteStatus(composedError(session(), m_composer.text(), query.lastError()));
        if (!paths.refusal.empty())
            runtime().assistant().setLines({paths.refusal});
        return;
    }
    if (!paths.notes.empty()) {
        std::string said;
        for (const auto& note : paths.notes)
            said += (said.empty() ? "" : "; ") + note;
        message(said);
    }
    const std::string ranAt = host::report::timeNow();
    if (!query.executeQBE(AnswerTable)) {
        // The user stopped it: the previous answer stands, and no box is needed.
        if (query.lastError().code == host::qbe::ErrorCode::Cancelled) {
            message("Query cancelled.");
            return;
        }
        msgStop(
            "Query Execution Error", "Velta Query failed, Answer table could be opened or is busy");
        runtime().noteStatus(query.lastError().reason());
        return;
    }

    std::string whyNoRows;
    showAnswerNotes(answerNotes(query, paths.notes, whyNoRows));

    host::report::Report report(session(), &runtime().reportViewer());
    if (!loadAnswerReport(report, ReportTableName)) {
        msgStop("Report Error", "Unable to load the Velta Report");
        return;
    }
    // What made the answer, for its About block, its chart and drill-down.
    const auto included = readIncludedRows(session());
    auto context = answerContextOf(session(),
        answerFields(included.value_or(std::vector<SelectionRow> {})), m_composer, ranAt);
    context.joinPaths = paths.notes;
    context.whyNoRows = whyNoRows;
    context.chart = runtime().answerChart();
    context.selectionChart = true;
    report.setAnswer(std::move(context));
    // The answer is written, but a table that can't be opened now shows no report.
    if (!report.run())
        msgStop("Report Error", "Unable to load the Velta Report");
}

std::vector<std::string> VeltaForm::answerNotes(
    const host::qbe::Query& query, std::vector<std::string> notes, std::string& whyNoRows)
{
    // Counted as long work, which the user may stop: then nothing more is said.
    host::data::TCursor answer(session());
    const bool empty = query.openAnswer(answer) && answer.nRecords() == 0;
    const std::string& text = m_composer.text();
    host::data::runLongWork(session(), "Query", [&](host::data::WorkProgress& progress) {
        host::qbe::QueryError error;
        std::vector<std::string> warnings;
        if (host::qbe::repeatedTotals(session(), text, progress, warnings, error))
            notes.insert(notes.end(), warnings.begin(), warnings.end());
        host::qbe::WhyNoRows why;
        if (empty && host::qbe::countSteps(session(), text, progress, why, error, 0)
            && !why.reason.empty()) {
            whyNoRows = why.reason;
            notes.push_back(why.reason);
        }
    });
    return notes;
}

} // namespace query
