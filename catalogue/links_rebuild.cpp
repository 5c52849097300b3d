// The links rebuild: a sweep that deletes the links rows naming a table that is no
// longer catalogued, then the rows of every catalogued pair that has none, added at once.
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

Outcome rebuildLinks(host::data::Session& session, const StatusLine& status)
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

    TCursor& cursor = links.cursor();
    std::unordered_set<std::string> kept;
    int64_t examined = 0;
    // A cursor that cannot read shows as past the end: its error tells it apart.
    for (cursor.home(); !cursor.eot() && !links.failed();) {
        const std::string first = cursor.value(tables::TblName1).display();
        const std::string second = cursor.value(tables::TblName2).display();
        if (links.failed())
            break;
        if (listed.contains(first) && listed.contains(second)) {
            kept.insert(pairKey(first, second));
            cursor.nextRecord();
        } else {
            status("deleting:" + first + "+" + second);
            // The cursor then stands on the row that followed, or on the new last row.
            cursor.deleteRecord();
        }
        ++examined;
        status(std::to_string(examined));
    }
    if (links.failed()) {
        outcome.add(Status::Failed, notWritten);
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
    (void)links.commit(outcome, notWritten);
    return outcome;
}

} // namespace catalogue
