// The link maintenance form's work on the links and joins tables through cursors of its
// own: the Seq of a table pair, recording a join field pair, and Un-Link.
#include "host/data/tcursor.h"
#include "link_maintenance_form.h"

namespace links {

using host::data::TCursor;
using host::data::Value;

int64_t LinkMaintenanceForm::GetLinkSeqNo(const std::string& t1, const std::string& t2)
{
    TCursor links(session());
    if (!links.open(LinksTableName)) {
        msgStop("File Error - JoinTables",
            "unable to open the table Links File:" + std::string(LinksTableName));
        return 0;
    }
    if (!links.qLocate({t1, t2})) {
        msgStop("Locate Error - JoinTables", "unable to locate link record:" + t1 + "+" + t2);
        return 0;
    }
    return links.value(tables::Seq).integer();
}

bool LinkMaintenanceForm::JoinTables(const std::string& tbl1, const std::string& tbl2,
    const std::string& fld1, const std::string& fld2)
{
    if (tbl1.empty() || tbl2.empty() || fld1.empty() || fld2.empty())
        return false;
    const int64_t seq = GetLinkSeqNo(tbl1, tbl2);
    if (seq <= 0)
        return false;
    TCursor joins(session());
    if (!joins.open(JoinsTableName)) {
        msgStop("File Error - JoinTables",
            "unable to open the joins table:" + std::string(JoinsTableName));
        return false;
    }
    // An exact search: ".." and "@" in a field name are characters, not wildcards.
    if (joins.locate({{1, Value(seq)}, {2, Value(fld1)}, {3, Value(fld2)}}))
        return true;
    if (!joins.edit())
        return false;
    const bool filled = joins.insertRecord() && joins.setValue(tables::Seq, Value(seq))
        && joins.setValue(tables::FldLink1, Value(fld1))
        && joins.setValue(tables::FldLink2, Value(fld2));
    if (!filled) {
        joins.cancelEdit();
        joins.endEdit();
        return false;
    }
    // A row the table refuses (a name too long for its field, a locked file) is no link.
    return joins.endEdit();
}

void LinkMaintenanceForm::unLink()
{
    const TablePair pair = currentPair();
    const int64_t seq = GetLinkSeqNo(pair.first, pair.second);
    if (seq == 0) {
        msgStop("Get Link Seq. Number Error",
            "Could not locate record:" + pair.first + "+" + pair.second);
        return;
    }
    TCursor joins(session());
    if (!joins.open(JoinsTableName)) {
        msgStop("File Error", "Unable to open the joins table:" + std::string(JoinsTableName));
        return;
    }
    joins.edit();
    if (!joins.qLocate({Value(seq)}))
        msgInfo("Qlocate failed", "seq:" + std::to_string(seq));
    // A row that cannot be deleted would be found again and again.
    while (joins.qLocate({Value(seq)})) {
        if (!joins.deleteRecord())
            break;
    }
    joins.endEdit();
}

} // namespace links
