// The joins table VLTJOINS as the link maintenance form and the command line change it:
// the Seq of a table pair, recording join field pairs, and removing a pair's joins. Each
// edit holds the links table's lock (so no rebuild runs meanwhile) and the joins
// table's for one transaction; each returns its outcome with the form's boxes.
#pragma once

#include "catalogue/edit_outcome.h"
#include "host/data/session.h"

#include <cstdint>
#include <string>
#include <vector>

namespace links {

using catalogue::Notice;
using catalogue::Outcome;
using catalogue::Status;

/// A table pair in the order the links table stores it: the name that sorts first in
/// `first`.
struct TablePair {
    std::string first;
    std::string second;
};
TablePair orderPair(const std::string& name1, const std::string& name2);

/// The Seq of the links row keyed (t1, t2); 0, with its stop box in `outcome`, when the
/// links table does not open or holds no such row.
int64_t linkSequence(
    host::data::Session& session, const std::string& t1, const std::string& t2, Outcome& outcome);

/// A join: a field of the pair's first table and one of its second.
struct FieldPair {
    std::string first;
    std::string second;
};

/// Makes sure the joins table holds every field pair for the table pair (tbl1, tbl2), in
/// one transaction; a pair it holds already is left as it is. Refused without a box
/// when a name or a field is blank; the boxes of the pair's lookup and of the joins
/// table otherwise.
Outcome recordJoins(host::data::Session& session, const std::string& tbl1, const std::string& tbl2,
    const std::vector<FieldPair>& fields);

/// Deletes every join row of the table pair (its links row stays), in one transaction;
/// `removed` gets how many. A pair without join rows is refused with "Qlocate failed".
Outcome removeJoins(host::data::Session& session, const TablePair& pair, int64_t& removed);

} // namespace links
