// The link maintenance form's work on the links and joins tables, through the edits it
// shares with the command line: the Seq of a table pair, recording a join field pair,
// and Un-Link.
#include "links/link_maintenance_form.h"

namespace links {

int64_t LinkMaintenanceForm::GetLinkSeqNo(const std::string& t1, const std::string& t2)
{
    Outcome outcome;
    const int64_t seq = linkSequence(session(), t1, t2, outcome);
    show(outcome);
    return seq;
}

bool LinkMaintenanceForm::JoinTables(const std::string& tbl1, const std::string& tbl2,
    const std::string& fld1, const std::string& fld2)
{
    const Outcome outcome = recordJoins(session(), tbl1, tbl2, {{fld1, fld2}});
    show(outcome);
    return outcome.done();
}

void LinkMaintenanceForm::unLink()
{
    int64_t removed = 0;
    show(removeJoins(session(), currentPair(), removed));
}

} // namespace links
