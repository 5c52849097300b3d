// Drill-down from the report window: the rows behind one row of an answer, asked with
// the same selection (its group values as equalities, its summaries taken away) and
// shown in a report of their own. The main form offers it to the report window while
// it is open.
#pragma once

#include "host/data/session.h"
#include "host/report/drill.h"

namespace query {

class AnswerDrillDown final : public host::report::AnswerDrill {
public:
    explicit AnswerDrillDown(host::data::Session& session);

    /// Runs the drilled query into an answer table of its own (":PRIV:__DRILL1.DB", the
    /// next number each time) and loads the query report on it.
    bool drill(const host::report::AnswerContext& answer,
        const std::vector<host::report::GroupValue>& values, host::report::Report& report,
        std::string& error) override;

private:
    host::data::Session& m_session;
    int m_drills = 0;
};

/// The context of an answer that the main form's Query composed: its included rows,
/// the composer's joins and text, the working set and the time.
host::report::AnswerContext answerContextOf(host::data::Session& session,
    const std::vector<host::report::AnswerField>& fields, const class QueryComposer& composer,
    const std::string& time);

} // namespace query
