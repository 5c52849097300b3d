// VELTALK1, the link maintenance form: the table pairs of the links table and, below
// them, the join field pairs of the current pair. Link adds a field pair through the
// link field picker; Un-Link removes every field pair of the current table pair.
#pragma once

#include "catalogue/show_outcome.h"
#include "host/ui/form.h"
#include "links/link_edits.h"
#include "links/names.h"
#include "links/var_lib.h"

#include <cstdint>
#include <string>

namespace links {

class LinkMaintenanceForm final : public host::ui::Form {
public:
    explicit LinkMaintenanceForm(host::ui::Runtime& runtime);

    /// The Seq of the links row keyed (t1, t2); 0, after a stop box, when the links
    /// table does not open or holds no such row.
    int64_t GetLinkSeqNo(const std::string& t1, const std::string& t2);
    /// Makes sure the joins table holds the field pair (fld1 of tbl1, fld2 of tbl2) for
    /// the table pair. True when that row is there afterwards, added now or found.
    bool JoinTables(const std::string& tbl1, const std::string& tbl2, const std::string& fld1,
        const std::string& fld2);

private:
    void buildDesign();
    /// The current links row's two names, ordered.
    TablePair currentPair() const;
    void link();
    void unLink();
    void refuseRecordChanges(host::ui::ActionEvent& event);
    void show(const Outcome& outcome) const { catalogue::showOutcome(*this, outcome); }

    VarLib m_varLib;
    host::ui::TableFrame* m_links = nullptr;
    host::ui::TableFrame* m_joins = nullptr;
};

} // namespace links
