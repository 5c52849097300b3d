// The joins of a table pair recorded and removed, each edit in one transaction on the
// joins table under the links table's lock, with the link maintenance form's boxes.
#include "links/link_edits.h"

#include "catalogue/locked_table.h"
#include "host/data/cursor/tcursor.h"
#include "links/names.h"
#include "query/table_pair.h"

namespace links {

using catalogue::LockedTable;
using host::data::TCursor;
using host::data::Value;

namespace {

/// Holds the links table still while the pair's joins change, so that no rebuild takes
/// the pair away meanwhile. A links table that does not open is left to the pair's
/// lookup to report.
bool holdLinks(LockedTable& links, Outcome& outcome)
{
    const Notice failure {Notice::Kind::Stop, "File Error - JoinTables",
        "unable to open the table Links File:" + std::string(LinksTableName)};
    return !links.open(LinksTableName) || links.lock(outcome, failure);
}

} // namespace

TablePair orderPair(const std::string& name1, const std::string& name2)
{
    if (query::sortsBefore(name1, name2))
        return {name1, name2};
    return {name2, name1};
}

int64_t linkSequence(
    host::data::Session& session, const std::string& t1, const std::string& t2, Outcome& outcome)
{
    TCursor links(session);
    if (!links.open(LinksTableName)) {
        outcome.stop(Status::Failed, "File Error - JoinTables",
            "unable to open the table Links File:" + std::string(LinksTableName));
        return 0;
    }
    if (!links.qLocate({t1, t2})) {
        outcome.stop(links.status().message().empty() ? Status::Refused : Status::Failed,
            "Locate Error - JoinTables", "unable to locate link record:" + t1 + "+" + t2);
        return 0;
    }
    const int64_t seq = links.value(tables::Seq).integer();
    if (!links.status().message().empty() || seq <= 0) {
        outcome.stop(Status::Failed, "Locate Error - JoinTables",
            "unable to locate link record:" + t1 + "+" + t2);
        return 0;
    }
    return seq;
}

Outcome recordJoins(host::data::Session& session, const std::string& tbl1, const std::string& tbl2,
    const std::vector<FieldPair>& fields)
{
    Outcome outcome;
    bool blank = tbl1.empty() || tbl2.empty() || fields.empty();
    for (const auto& field : fields)
        blank = blank || field.first.empty() || field.second.empty();
    if (blank) {
        outcome.status = Status::Refused;
        return outcome;
    }
    LockedTable links(session);
    if (!holdLinks(links, outcome))
        return outcome;
    const int64_t seq = linkSequence(session, tbl1, tbl2, outcome);
    if (seq <= 0)
        return outcome;

    const Notice notOpened {Notice::Kind::Stop, "File Error - JoinTables",
        "unable to open the joins table:" + std::string(JoinsTableName)};
    LockedTable joins(session);
    if (!joins.begin(JoinsTableName, outcome, notOpened))
        return outcome;
    TCursor& cursor = joins.cursor();
    for (const auto& field : fields) {
        // An exact search: ".." and "@" in a field name are characters, not wildcards.
        if (cursor.locate({{1, Value(seq)}, {2, Value(field.first)}, {3, Value(field.second)}}))
            continue;
        if (joins.failed()) {
            outcome.status = Status::Failed;
            return outcome;
        }
        // A row the table refuses (a name too long for its field) is no link.
        if (!cursor.insertRecord() || !cursor.setValue(tables::Seq, Value(seq))
            || !cursor.setValue(tables::FldLink1, Value(field.first))
            || !cursor.setValue(tables::FldLink2, Value(field.second)) || !cursor.postRecord()) {
            outcome.status = Status::Failed;
            return outcome;
        }
    }
    // A failed commit shows the lock box, else only the caller's box.
    Outcome committed;
    if (!joins.commit(committed, notOpened)) {
        if (committed.status == Status::Locked)
            outcome.append(committed);
        else
            outcome.status = Status::Failed;
    }
    links.release();
    return outcome;
}

Outcome removeJoins(host::data::Session& session, const TablePair& pair, int64_t& removed)
{
    Outcome outcome;
    removed = 0;
    LockedTable links(session);
    if (!holdLinks(links, outcome))
        return outcome;
    const int64_t seq = linkSequence(session, pair.first, pair.second, outcome);
    if (seq == 0) {
        outcome.stop(outcome.status, "Get Link Seq. Number Error",
            "Could not locate record:" + pair.first + "+" + pair.second);
        return outcome;
    }
    const Notice notOpened {Notice::Kind::Stop, "File Error",
        "Unable to open the joins table:" + std::string(JoinsTableName)};
    LockedTable joins(session);
    if (!joins.begin(JoinsTableName, outcome, notOpened))
        return outcome;
    const Notice notRemoved {Notice::Kind::Stop, "File Error",
        "Unable to remove the join fields of " + pair.first + "+" + pair.second
            + " from the joins table:" + std::string(JoinsTableName)};
    TCursor& cursor = joins.cursor();
    if (!cursor.qLocate({Value(seq)})) {
        if (joins.failed())
            outcome.add(Status::Failed, notRemoved);
        else
            outcome.info(Status::Refused, "Qlocate failed", "seq:" + std::to_string(seq));
        return outcome;
    }
    int64_t count = 0;
    while (!joins.failed() && cursor.deleteRecord()) {
        ++count;
        if (!cursor.qLocate({Value(seq)}))
            break;
    }
    if (joins.failed()) {
        joins.writeFailed(outcome, notRemoved);
        return outcome;
    }
    if (joins.commit(outcome, notRemoved))
        removed = count;
    links.release();
    return outcome;
}

} // namespace links
