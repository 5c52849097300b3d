// The links rebuild: a sweep that deletes the links rows naming a table that is no
// longer catalogued, then the rows of every catalogued pair that has none, both at once.
#include "catalogue/links_rebuild.h"

#include "catalogue/catalogue_edits.h"
#include "catalogue/locked_table.h"
#include "catalogue/names.h"
#include "query/table_pair.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace catalogue {

using host::data::TCursor;
using host::data::Value;

namespace {

const std::string LeftAsTheyAre
    = ": the links in " + std::string(LinksTable) + " were left as they are.";

/// A table pair as one set key (a table name holds no NUL).
std::string pairKey(const std::string& first, const std::string& second)
{
    return first + '\0' + second;
}

} // namespace

Outcome rebuildLinks(host::data::Session& session, const StatusLine& status, int64_t* changed)
{
    Outcome outcome;
    LockedTable links(session);
    if (!links.open(LinksTable)) {
        outcome.stop(Status::Failed, "File Error",
            "Unable to open the Links Table:" + std::string(LinksTable));
        return outcome;
    }
    const Notice notWritten {
        Notice::Kind::Stop, "Links Not Rebuilt", "Unable to write the links table" + LeftAsTheyAre};
    if (!links.lock(outcome, notWritten))
        return outcome;

    std::vector<CatalogueRow> catalogue;
    std::string error;
    if (!readCatalogue(session, catalogue, error)) {
        outcome.stop(Status::Failed, "Links Not Rebuilt",
            "Unable to read the catalogue " + std::string(VeltaSelectedTables) + LeftAsTheyAre);
        return outcome;
    }
    std::vector<std::string> names;
    std::unordered_set<std::string> listed;
    for (const auto& row : catalogue) {
        // A blank name is no table, and a name twice is one table.
        if (!row.name.empty() && listed.insert(row.name).second)
            names.push_back(row.name);
    }

    // The sweep reads every row, deleting those that name a table the catalogue does not
    // hold. They go at once at its end; what it shows is what deleting each where it
    // stands shows: the cursor would then stand on the row that followed, or on the new
    // last row, which it would examine a second time.
    TCursor& cursor = links.cursor();
    std::unordered_set<std::string> kept;
    std::vector<int64_t> deleted;
    int64_t examined = 0, rows = 0;
    bool lastDeleted = false;
    for (bool more = cursor.home() && cursor.nRecords() > 0 && !links.failed(); more;
         more = cursor.nextRecord()) {
        const std::string first = cursor.value(tables::TblName1).display();
        const std::string second = cursor.value(tables::TblName2).display();
        if (links.failed())
            break;
        ++rows;
        lastDeleted = !listed.contains(first) || !listed.contains(second);
        if (lastDeleted) {
            status("deleting:" + first + "+" + second);
            deleted.push_back(rows);
        } else {
            kept.insert(pairKey(first, second));
        }
        status(std::to_string(++examined));
    }
    if (lastDeleted && !kept.empty())
        status(std::to_string(++examined));
    if (links.failed() || !cursor.deleteRecords(deleted)) {
        links.writeFailed(outcome, notWritten);
        return outcome;
    }

    std::vector<std::vector<Value>> added;
    for (const auto& first : names) {
        for (const auto& second : names) {
            if (query::sortsBefore(first, second) && !kept.contains(pairKey(first, second)))
                added.push_back({Value(first), Value(second)});
        }
    }
    if (!cursor.insertRecords(added)) {
        outcome.add(Status::Failed, notWritten);
        return outcome;
    }
    if (links.commit(outcome, notWritten) && changed)
        *changed = static_cast<int64_t>(deleted.size() + added.size());
    return outcome;
}

} // namespace catalogue
