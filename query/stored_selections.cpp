// The stored selections' table: read whole (it holds few rows), a new version inserted
// under the table's write lock so that two users saving one name at once get two numbers.
#include "query/stored_selections.h"

#include "host/base/text.h"
#include "host/data/cursor/table_transaction.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/report/answer_context.h"
#include "query/working_table_schemas.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace query {

namespace {

using host::data::Status;
using host::data::StatusCode;
using host::data::StatusOr;
using host::data::TCursor;
using host::data::Value;
namespace t = tables;

// Built from a constexpr table definition, so its value does not depend on the order in which
// other files' globals are initialised.
const std::string Path(t::StoredSelections.path);

/// Opens the table; with `make`, makes it first when it is not there.
Status openTable(host::data::Session& session, TCursor& cursor, bool make)
{
    host::data::Table table(session);
    // Whatever create returns, the open below decides the outcome: a creation that failed because
    // the table had just appeared does no harm, and any other failure shows up there.
    if (make && table.attach(Path) && !table.isTable()) {
        // Another user may make it at the same moment: then theirs is opened.
        (void)table.create(t::StoredSelections.creationFields(), t::StoredSelections.keyFields());
    }
    // An open can fail while the cursor's status is still ok. Callers test only ok(), so returning
    // that status would let them go on with a cursor that is not open; Gone takes its place.
    if (!cursor.open(Path))
        return cursor.status().ok() ? Status(StatusCode::Gone, "no selection is stored")
                                    : cursor.status();
    return {};
}

// Reads the row the cursor stands on, so the caller must have placed it on one. The values are
// given by position and must stay in the order of StoredSelection's members.
StoredSelection rowOf(TCursor& cursor)
{
    return StoredSelection {cursor.value(std::string(t::SelName)).text(),
        cursor.value(std::string(t::Version)).integer(), cursor.value(std::string(t::Owner)).text(),
        cursor.value(std::string(t::Saved)).display(),
        cursor.value(std::string(t::Document)).text()};
}

/// Every row, in key order (name, then version).
StatusOr<std::vector<StoredSelection>> allRows(host::data::Session& session)
{
    host::data::Table table(session);
    // A table that was never made counts as an empty list and not as an error, so listing works
    // before the first save.
    if (!table.attach(Path) || !table.isTable())
        return std::vector<StoredSelection> {};
    TCursor cursor(session);
    if (Status opened = openTable(session, cursor, false); !opened.ok())
        return opened;
    std::vector<StoredSelection> rows;
    for (bool more = cursor.nRecords() > 0 && cursor.home(); more; more = cursor.nextRecord())
        rows.push_back(rowOf(cursor));
    // The loop ends alike after the last row and on a failed move; the status tells the two apart,
    // so a partial list is not returned as the whole.
    if (!cursor.status().ok())
        return cursor.status();
    return rows;
}

} // namespace

// Tries LOGNAME, then USER, passing over a variable that is set but empty, then the password
// database's entry for the real user id. If that has no name either, the id itself in digits is
// the owner.
std::string selectionOwner()
{
    for (const char* variable : {"LOGNAME", "USER"}) {
        if (const char* name = std::getenv(variable); name && *name)
            return name;
    }
    if (const passwd* user = getpwuid(getuid()); user && user->pw_name)
        return user->pw_name;
    return std::to_string(getuid());
}

StatusOr<int64_t> storeSelection(host::data::Session& session, const std::string& name,
    const std::string& document, const std::string& owner)
{
    TCursor cursor(session);
    if (Status opened = openTable(session, cursor, true); !opened.ok())
        return opened;
    if (!cursor.edit())
        return cursor.status();
    // The transaction must be active before the scan below. Were the rows read first, two savers
    // could both find 3 as the highest version and both insert 4, which the key of name and
    // version does not allow.
    host::data::TableTransaction transaction(cursor);
    if (!transaction.active())
        return transaction.status();
    // A new name keeps 1. For stored versions 1, 2 and 3 the value goes 2, 3, 4, and 4 is
    // inserted. Names are compared exactly, so two that differ only in case are numbered apart.
    int64_t version = 1;
    for (bool more = cursor.nRecords() > 0 && cursor.home(); more; more = cursor.nextRecord()) {
        if (cursor.value(std::string(t::SelName)).text() == name)
            version = std::max(version, cursor.value(std::string(t::Version)).integer() + 1);
    }
    // The chain stops at the first step that fails, so a row with a field missing is not posted,
    // and the cursor's status is read straight after the failing step.
    const bool written = cursor.insertRecord() && cursor.setValue(std::string(t::SelName), name)
        && cursor.setValue(std::string(t::Version), Value(version))
        && cursor.setValue(std::string(t::Owner), owner)
        && cursor.setValue(std::string(t::Saved), host::report::timeNow())
        && cursor.setValue(std::string(t::Document), document) && cursor.postRecord();
    if (!written)
        return cursor.status();
    // The number is handed out only once the commit has succeeded.
    if (Status committed = transaction.commit(); !committed.ok())
        return committed;
    return version;
}

StatusOr<std::vector<StoredSelection>> storedSelections(host::data::Session& session)
{
    auto rows = allRows(session);
    if (!rows.ok())
        return rows.status();
    // Key order: the last row of each name is its latest version.
    std::vector<StoredSelection> latest;
    // Each row is compared only with the last one kept, so this relies on a name's rows being
    // adjacent. Rows A 1, A 2, B 1 leave A 2 and B 1.
    for (auto& row : *rows) {
        if (!latest.empty() && latest.back().name == row.name)
            latest.back() = std::move(row);
        else
            latest.push_back(std::move(row));
    }
    // Sorting comes after the collapse, which needs key order. Being stable, it leaves names that
    // differ only in case in the order they had.
    std::stable_sort(latest.begin(), latest.end(),
        [](const auto& a, const auto& b) { return host::toLower(a.name) < host::toLower(b.name); });
    return latest;
}

StatusOr<std::vector<StoredSelection>> storedVersions(
    host::data::Session& session, const std::string& name)
{
    auto rows = allRows(session);
    if (!rows.ok())
        return rows.status();
    std::vector<StoredSelection> versions;
    // Inserting at the front reverses the ascending key order: versions 1, 2, 3 come out as 3, 2,
    // 1. storedSelection relies on this to find the latest first.
    for (auto& row : *rows) {
        if (row.name == name)
            versions.insert(versions.begin(), std::move(row));
    }
    return versions;
}

StatusOr<std::vector<StoredSelection>> everyStoredVersion(host::data::Session& session)
{
    auto rows = allRows(session);
    if (!rows.ok())
        return rows.status();
    // Names equal but for case are separated by their exact spelling before versions are compared.
    // Otherwise the versions of "Ab" and "ab" would mix; now both of "Ab" (2, 1) precede both of
    // "ab" (2, 1).
    std::stable_sort(rows->begin(), rows->end(), [](const auto& a, const auto& b) {
        const std::string lowerA = host::toLower(a.name), lowerB = host::toLower(b.name);
        if (lowerA != lowerB)
            return lowerA < lowerB;
        return a.name != b.name ? a.name < b.name : a.version > b.version;
    });
    return rows;
}

// This text is also matched against the user's answer in chosenVersion, which builds the part
// before the bracket itself, so the two must change together.
std::string offeredLabel(const StoredSelection& stored)
{
    return stored.name + ", version " + std::to_string(stored.version) + " (" + stored.owner + ", "
        + stored.saved + ")";
}

// The result points into `offered` and is valid only while that vector lives unchanged. Comparison
// is exact, case included, and the first match wins, so a bare name gives the latest version only
// if the list is ordered latest first.
const StoredSelection* chosenVersion(
    const std::vector<StoredSelection>& offered, std::string_view answer)
{
    // The latest version of a name comes first among its versions.
    for (const auto& stored : offered) {
        const std::string version = stored.name + ", version " + std::to_string(stored.version);
        if (answer == stored.name || answer == version || answer == offeredLabel(stored))
            return &stored;
    }
    return nullptr;
}

StatusOr<StoredSelection> storedSelection(
    host::data::Session& session, const std::string& name, std::optional<int64_t> version)
{
    auto versions = storedVersions(session, name);
    if (!versions.ok())
        return versions.status();
    // Without a version the first element matches at once, and that is the latest.
    for (auto& stored : *versions) {
        if (!version || stored.version == *version)
            return std::move(stored);
    }
    return Status(StatusCode::Gone,
        version ? "no version " + std::to_string(*version) + " of the selection " + name
                : "no selection " + name + " is stored");
}

StatusOr<int64_t> removeStoredSelection(host::data::Session& session, const std::string& name)
{
    host::data::Table table(session);
    if (!table.attach(Path) || !table.isTable())
        return int64_t {0};
    TCursor cursor(session);
    if (Status opened = openTable(session, cursor, false); !opened.ok())
        return opened;
    if (!cursor.edit())
        return cursor.status();
    host::data::TableTransaction transaction(cursor);
    if (!transaction.active())
        return transaction.status();
    // Row numbers, counted from 1, are gathered first and deleted in one call, so no deletion
    // shifts the rows while they are still being counted. With no match nothing is deleted, the
    // empty transaction is committed and 0 is returned.
    std::vector<int64_t> doomed;
    int64_t number = 0;
    for (bool more = cursor.nRecords() > 0 && cursor.home(); more; more = cursor.nextRecord()) {
        ++number;
        if (cursor.value(std::string(t::SelName)).text() == name)
            doomed.push_back(number);
    }
    if (!doomed.empty() && !cursor.deleteRecords(doomed))
        return cursor.status();
    if (Status committed = transaction.commit(); !committed.ok())
        return committed;
    return static_cast<int64_t>(doomed.size());
}

} // namespace query
