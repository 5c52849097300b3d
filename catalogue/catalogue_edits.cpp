// The catalogue's rows read and edited, each edit in one transaction on VLTTBLS, with the
// boxes the catalogue form shows when an edit cannot be made.
#include "catalogue/catalogue_edits.h"

#include "catalogue/locked_table.h"
#include "catalogue/names.h"
#include "host/base/field_names.h"
#include "host/base/text.h"
#include "host/data/table.h"

#include <algorithm>
#include <unordered_set>

namespace catalogue {

using host::data::TCursor;
using host::data::Value;

namespace {

// Defined before NotOpened because objects in one source file are initialised in the order they
// are written, and that notice is built from this text.
const std::string NotOpenedText
    = "Unable to open the " + std::string(VeltaSelectedTables) + " Table.";
const Notice NotOpened {Notice::Kind::Stop, "File Error", NotOpenedText};

/// Opens the catalogue and takes its lock, or says why not.
bool beginEdit(LockedTable& catalogue, Outcome& outcome)
{
    // Each edit below calls this before it looks at a row and returns its outcome when this is
    // false, so positions and names found afterwards are read under the lock.
    return catalogue.begin(VeltaSelectedTables, outcome, NotOpened);
}

// The wording depends on the direction: moving A.DB up gives "Unable to move, A.DB, up the list."
Notice moveFailure(const std::string& name, Direction direction)
{
    return {Notice::Kind::Stop, "Move Error",
        "Unable to move, " + name
            + (direction == Direction::Up ? ", up the list." : ", Down the list.")};
}

Notice deleteFailure(const std::string& name)
{
    return {Notice::Kind::Stop, "Delete Error", "Unable to remove, " + name + ", from the list."};
}

} // namespace

std::string defaultDescription(std::string_view tableName)
{
    return std::string(tableName.substr(0, tableName.find('.')));
}

// Counts characters, not bytes, and the extension counts too: CUSTOMERS.DB has 12 and fits,
// CUSTOMERS1.DB has 13 and does not.
bool fitsCatalogue(std::string_view tableName)
{
    return host::utf8Length(tableName) <= MaxTableNameLength;
}

// Measured in characters, as in fitsCatalogue. Text of exactly 20 characters comes back unchanged,
// and text of 21 loses its last one.
std::string cutDescription(std::string_view text)
{
    if (host::utf8Length(text) > MaxDescriptionLength)
        return host::utf8Prefix(text, MaxDescriptionLength);
    return std::string(text);
}

bool createWorkingTables(host::data::Session& session, std::string& error)
{
    // The first table that fails ends the loop; tables created before it stay, and a later call
    // passes over them because they already open as tables.
    for (const auto* schema : {&tables::Catalogue, &tables::Links, &tables::Joins}) {
        host::data::Table table(session);
        if (!table.attach(schema->path)) {
            error = table.status().message();
            return false;
        }
        // Another process may make it meanwhile: then it is a table all the same.
        if (!table.isTable() && !table.resolved().exists
            && !table.create(schema->creationFields(), schema->keyFields()) && !table.isTable()) {
            error = "can't create " + std::string(schema->path) + ": " + table.status().message();
            return false;
        }
        // Catches a path where something exists that is no table. Creation was skipped for it
        // above, so the existing file is reported and not overwritten.
        if (!table.isTable()) {
            error = std::string(schema->path) + " is there but does not open as a table";
            return false;
        }
    }
    return true;
}

bool readCatalogue(
    host::data::Session& session, std::vector<CatalogueRow>& rows, std::string& error)
{
    // Cleared before anything can fail, so a false return leaves the caller no rows from an
    // earlier read.
    rows.clear();
    TCursor cursor(session);
    if (!cursor.open(VeltaSelectedTables)) {
        error = cursor.status().message();
        return false;
    }
    // Begun before the rows are counted, so that the count and the rows walked below belong to the
    // same state of the table.
    host::data::TableTransaction reading(cursor, host::data::TableTransaction::Access::Read);
    if (!reading.active()) {
        error = reading.status().message();
        return false;
    }
    // From the first row as the transaction sees it (the cursor stood on the first row
    // as the table was when it opened). A read that fails shows as no rows or blank
    // values: the cursor's error tells.
    const int64_t count = cursor.home() ? cursor.nRecords() : 0;
    // The cursor already stands on the first row, so a step comes before every row but that one:
    // three rows take two calls of nextRecord.
    for (int64_t row = 0; row < count && cursor.status().message().empty(); ++row) {
        if (row > 0 && !cursor.nextRecord())
            break;
        std::vector<Value> values;
        // The name is taken from the first column and the description from the second. A row with
        // fewer columns stops the loop, and the count check below then turns that into an error.
        if (!cursor.copyToArray(values) || values.size() < 2)
            break;
        rows.push_back({values[0].display(), values[1].display()});
    }
    // A loop that stopped early may leave no message in the cursor, so the number of rows is
    // compared as well: 4 rows read out of 5 counted is a failure.
    if (!cursor.status().message().empty() || static_cast<int64_t>(rows.size()) != count) {
        error = cursor.status().message().empty() ? "the table changed while it was read"
                                                  : cursor.status().message();
        rows.clear();
        return false;
    }
    (void)reading.commit();
    return true;
}

// The name is tested first, so a file that does not match the wildcard is never attached.
bool isOffered(host::data::Session& session, std::string_view fileName)
{
    if (!host::data::matchesWildcard(fileName, "*.db?"))
        return false;
    host::data::Table table(session);
    return table.attach(fileName) && table.isTable();
}

std::vector<std::string> uncataloguedTables(host::data::Session& session,
    const std::vector<CatalogueRow>& catalogue, std::vector<std::string>* locked)
{
    // A file that stays locked this long is taken for a table that is locked, not waited
    // out: the list is only offered, and the table opens once its writer is done.
    constexpr int LockedAfterMs = 100;
    // Names are matched exactly, including case, against those in the catalogue rows.
    std::unordered_set<std::string> names;
    for (const auto& row : catalogue)
        names.insert(row.name);
    std::vector<std::string> listed, candidates, offered;
    session.enumDataBaseTables(listed, session.workingDir(), "*.db?");
    for (auto& name : listed) {
        if (!name.empty() && !names.contains(name))
            candidates.push_back(std::move(name));
    }
    // Takes the shorter of the two waits: a session timeout of 5000 ms is cut to 100, while one of
    // 40 ms stays 40.
    const std::vector<host::data::Status> tables
        = session.probeTables(candidates, std::min(LockedAfterMs, session.busyTimeoutMs()));
    // Status i belongs to candidate i, so the candidates must not be reordered or filtered between
    // the probe and this loop.
    for (size_t i = 0; i < candidates.size(); ++i) {
        const bool busy = tables[i].is(host::data::StatusCode::Busy);
        // The name is copied here before the next step moves it out of candidates; the other way
        // round, locked would get a moved-from string.
        if (busy && locked)
            locked->push_back(candidates[i]);
        if (tables[i].ok() || busy)
            offered.push_back(std::move(candidates[i]));
    }
    return offered;
}

// One name gives "A.DB is locked by another user...", two give "A.DB, B.DB are locked...". An
// empty list would give a sentence without a subject, so callers check for that first.
std::string lockedTablesMessage(const std::vector<std::string>& locked)
{
    std::string names;
    for (const auto& name : locked)
        names += (names.empty() ? "" : ", ") + name;
    return names + (locked.size() == 1 ? " is" : " are")
        + " locked by another user: listed, and readable once they are done.";
}

// Works in two passes: each table is first checked and either refused with a notice or collected,
// then all collected rows are inserted with one call and committed.
Outcome addTables(host::data::Session& session, const std::vector<CatalogueRow>& tables,
    std::vector<std::string>& left)
{
    Outcome outcome;
    left.clear();
    // Clears first because the checking loop may already have put refused names in left; without
    // that they would be listed twice after a failed write.
    const auto leaveAll = [&] {
        left.clear();
        for (const auto& table : tables) {
            if (!table.name.empty())
                left.push_back(table.name);
        }
    };
    LockedTable catalogue(session);
    std::vector<CatalogueRow> present;
    std::string error;
    // Read under the lock: a name another user catalogued a moment ago is not added twice.
    if (!beginEdit(catalogue, outcome) || !readCatalogue(session, present, error)) {
        // beginEdit was given the NotOpened notice, but readCatalogue only returns a text. An
        // outcome still done at this point means that the read failed, so the notice is added
        // here.
        if (outcome.done())
            outcome.add(Status::Failed, NotOpened);
        leaveAll();
        return outcome;
    }
    // Starts with the catalogued names and grows with each accepted one, so it also catches a name
    // that occurs twice in tables.
    std::unordered_set<std::string> names;
    for (const auto& row : present)
        names.insert(row.name);
    std::vector<std::vector<Value>> rows;
    for (const auto& table : tables) {
        const std::string& name = table.name;
        if (name.empty())
            continue;
        // A refusal is an information notice with status Done, so one unsuitable name does not
        // stop the others from going in.
        if (!fitsCatalogue(name)) {
            outcome.info(Status::Done, "Name Too Long",
                "Unable to include, " + name + ", in the list: a table name may have at most "
                    + std::to_string(MaxTableNameLength) + " characters.");
            left.push_back(name);
        } else if (const std::string fault = host::queryTableNameFault(name); !fault.empty()) {
            // Every query on it would fail: the query text can't carry its name.
            outcome.info(Status::Done, "Invalid Table Name",
                "Unable to include, " + name + ", in the list: " + fault
                    + ", which the query text can't carry.");
            left.push_back(name);
        } else if (!names.insert(name).second) {
            // The name is not put in left, because the list holds it already or an earlier entry
            // of this call brings it in.
            outcome.info(Status::Done, "Already Included",
                "Unable to include, " + name + ", in the list: it is in the list already.");
        } else {
            rows.push_back({Value(name), Value(cutDescription(table.description))});
        }
    }
    // With every name blank or refused there is nothing to write or commit; the outcome still
    // carries the notices gathered above.
    if (rows.empty())
        return outcome;
    // The rows go in together, so a failure can't be tied to one of them; the notice names the
    // first.
    const Notice failure {Notice::Kind::Stop, "File Error",
        "Unable to include, " + rows.front()[0].display() + ", in the list."};
    if (!catalogue.cursor().insertRecords(rows)) {
        outcome.add(Status::Failed, failure);
        leaveAll();
    } else if (!catalogue.commit(outcome, failure)) {
        leaveAll();
    }
    return outcome;
}

Outcome removeTables(host::data::Session& session, const std::vector<std::string>& names)
{
    Outcome outcome;
    LockedTable catalogue(session);
    if (!beginEdit(catalogue, outcome))
        return outcome;
    TCursor& cursor = catalogue.cursor();
    // A name given twice needs two rows: the first pass deletes one, and the second locate must
    // find another or the whole call is refused.
    for (const auto& name : names) {
        if (!cursor.locate(tables::TblName, Value(name))) {
            // A locate that finds nothing and one that could not read both return false; failed()
            // tells them apart. Returning before the commit keeps the earlier deletes of this call
            // from taking effect.
            outcome.add(catalogue.failed() ? Status::Failed : Status::Refused, deleteFailure(name));
            return outcome;
        }
        if (!cursor.deleteRecord()) {
            catalogue.writeFailed(outcome, deleteFailure(name));
            return outcome;
        }
    }
    (void)catalogue.commit(outcome, deleteFailure(names.empty() ? std::string() : names.front()));
    return outcome;
}

Outcome removeAllTables(host::data::Session& session, std::vector<std::string>& removed)
{
    Outcome outcome;
    removed.clear();
    LockedTable catalogue(session);
    if (!beginEdit(catalogue, outcome))
        return outcome;
    TCursor& cursor = catalogue.cursor();
    // The count is taken once, before the deletes shrink the table, and sets how many rows the
    // loop handles.
    const int64_t rows = cursor.home() ? cursor.nRecords() : 0;
    std::vector<std::string> names;
    std::string name;
    // There is no step to the next row: after a delete the cursor stands on the row that followed.
    for (int64_t row = 0; row < rows && !catalogue.failed(); ++row) {
        name = cursor.value(tables::TblName).display();
        // failed() is asked between the read and the delete, since a failed read shows as a blank
        // value and could pass for a row without a name.
        if (!catalogue.failed() && cursor.deleteRecord() && !name.empty())
            names.push_back(name);
    }
    if (catalogue.failed()) {
        catalogue.writeFailed(outcome, deleteFailure(name));
        return outcome;
    }
    // Names are handed over only after the commit succeeds, so removed stays empty on each failing
    // path.
    if (catalogue.commit(outcome, deleteFailure(names.empty() ? std::string() : names.front())))
        removed = std::move(names);
    return outcome;
}

Outcome moveTable(host::data::Session& session, const std::string& name, Direction direction)
{
    Outcome outcome;
    const Notice failure = moveFailure(name, direction);
    LockedTable catalogue(session);
    if (!beginEdit(catalogue, outcome))
        return outcome;
    TCursor& cursor = catalogue.cursor();
    if (!cursor.locate(tables::TblName, Value(name))) {
        outcome.add(catalogue.failed() ? Status::Failed : Status::Refused, failure);
        return outcome;
    }
    const int64_t at = cursor.recNo(), rows = cursor.nRecords();
    // Checked before the position is used: a number from a failed read could look like the first
    // or last row and end the move silently.
    if (catalogue.failed()) {
        outcome.add(Status::Failed, failure);
        return outcome;
    }
    // Record numbers start at 1. A row already at its end is no error: the outcome goes back
    // without a notice and nothing is written.
    if ((direction == Direction::Up && at <= 1) || (direction == Direction::Down && at >= rows))
        return outcome;

    // The row travels through an array: deleted, then inserted again one place higher or
    // lower. After the delete the cursor stands on the row that followed, or on the row
    // above when the last row went.
    std::vector<Value> row;
    bool moved = cursor.copyToArray(row) && cursor.deleteRecord();
    // With rows A, B, C: moving B up deletes it and leaves the cursor on C, so it steps back to A
    // and inserts before it, giving B, A, C. Moving C up leaves the cursor on B already, so the
    // step is skipped, giving A, C, B. Moving A down leaves it on B and inserts after, giving B,
    // A, C.
    if (direction == Direction::Up)
        moved = moved && (at == rows || cursor.priorRecord()) && cursor.insertBeforeRecord();
    else
        moved = moved && cursor.insertAfterRecord();
    moved = moved && cursor.copyFromArray(row) && cursor.postRecord();
    // Any failed step skips those after it and ends here without a commit, so the delete is not
    // kept without its insert.
    if (!moved) {
        catalogue.writeFailed(outcome, failure);
        return outcome;
    }
    (void)catalogue.commit(outcome, failure);
    return outcome;
}

Outcome describeTable(host::data::Session& session, const std::string& name, std::string_view text)
{
    Outcome outcome;
    const Notice failure {Notice::Kind::Stop, "Description Error",
        "Unable to change the description of, " + name + ", in the list."};
    LockedTable catalogue(session);
    if (!beginEdit(catalogue, outcome))
        return outcome;
    TCursor& cursor = catalogue.cursor();
    if (!cursor.locate(tables::TblName, Value(name))) {
        if (catalogue.failed())
            outcome.add(Status::Failed, failure);
        else
            outcome.stop(Status::Refused, "Description Error",
                "Unable to locate, " + name + ", in the list.");
        return outcome;
    }
    // The text is cut before it is set, and the change belongs to the row only once postRecord
    // succeeds; either failure returns before the commit.
    if (!cursor.setValue(tables::TblDesc, Value(cutDescription(text))) || !cursor.postRecord()) {
        catalogue.writeFailed(outcome, failure);
        return outcome;
    }
    (void)catalogue.commit(outcome, failure);
    return outcome;
}

} // namespace catalogue
