// The short headless session on the sample: its script, run through the headless driver.
#include "app/builtin_session.h"

#include "host/data/cursor/tcursor.h"
#include "host/ui/script.h"
#include "query/working_table_schemas.h"

#include <cstdint>

namespace app {

namespace {

namespace tables = query::tables;

/// The description of a catalogued table; empty when it is not catalogued.
std::string descriptionOf(host::data::Session& session, const host::data::Value& table)
{
    // The result is also empty when the catalogue itself does not open or the row has a blank
    // description, so a caller can't tell these cases apart and treats them alike.
    host::data::TCursor catalogue(session);
    if (!catalogue.open(tables::Catalogue.path) || !catalogue.locate(tables::TblName, table))
        return {};
    return catalogue.value(tables::TblDesc).display();
}

} // namespace

// Takes the first link, in table order, that has a join row and whose two tables both have a
// description. `why` is written only on the two paths that return nullopt.
std::optional<std::string> builtInSession(host::data::Session& session, std::string& why)
{
    host::data::TCursor links(session);
    host::data::TCursor joins(session);
    if (!links.open(tables::Links.path) || !joins.open(tables::Joins.path)) {
        why = "the working directory has no table links";
        return std::nullopt;
    }
    // An empty table is tested for first, so no value is read from a row that isn't there.
    for (bool more = links.nRecords() > 0; more; more = links.nextRecord()) {
        // The sequence value ties a link to its joins; a link with no join row can't be queried
        // and is passed over.
        if (!joins.locate(tables::Seq, links.value(tables::Seq)))
            continue;
        const std::string first = descriptionOf(session, links.value(tables::TblName1));
        const std::string second = descriptionOf(session, links.value(tables::TblName2));
        // The script chooses tables by description, so a table without one could not be named in
        // it.
        if (first.empty() || second.empty())
            continue;
        using host::ui::quote;
        return "# Two fields of each of two joined tables, then the query and its report.\n"
               "open VELTA\n"
               "choose AT_TableDescription "
            + quote(first)
            + "\n"
              "push IncludeAddBtn\n"
              "push IncludeAddBtn\n"
              "choose AT_TableDescription "
            + quote(second)
            + "\n"
              "push IncludeAddBtn\n"
              "push IncludeAddBtn\n"
              "push AQ_QueryButton\n";
    }
    why = "no pair of catalogued tables has join fields";
    return std::nullopt;
}

} // namespace app
