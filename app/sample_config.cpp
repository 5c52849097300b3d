// The configuration writer behind `velta sample`: the catalogue, links and joins made
// by the same routines as the catalogue form and the link forms use.
#include "app/sample_config.h"

#include "catalogue/catalogue_edits.h"
#include "catalogue/links_rebuild.h"
#include "links/link_edits.h"

namespace app {

namespace {

// Turns an outcome into a bool and gathers its notices in `error` as "title: text; title: text".
// Text already in `error` is kept in front.
bool done(const catalogue::Outcome& outcome, std::string& error)
{
    if (outcome.done())
        return true;
    for (const auto& notice : outcome.notices)
        error += (error.empty() ? "" : "; ") + notice.title + ": " + notice.text;
    // A failure without notices still gets a reason.
    if (error.empty())
        error = "the configuration could not be written";
    return false;
}

} // namespace

// The order matters: the working tables must exist before rows go in, and links are made between
// catalogued tables. It stops at the first failure and leaves what was written, so the caller
// builds in a staging folder.
bool writeSampleConfiguration(host::data::Session& session,
    const std::vector<CatalogueEntry>& catalogue, const std::vector<JoinEntry>& joins,
    std::string& error)
{
    if (!catalogue::createWorkingTables(session, error))
        return false;
    std::vector<catalogue::CatalogueRow> rows;
    for (const auto& entry : catalogue)
        rows.push_back({entry.table, entry.description});
    std::vector<std::string> left;
    // The links are rebuilt only once addTables() has succeeded.
    if (!done(catalogue::addTables(session, rows, left), error)
        || !done(catalogue::rebuildLinks(session, [](std::string_view) {}), error))
        return false;
    // Tables can be left out although the outcome is done; the first is named.
    if (!left.empty()) {
        error = "not catalogued: " + left.front();
        return false;
    }
    for (const auto& join : joins) {
        // The fields must follow their tables. If orderPair() puts EMPLOYEE.DB before CUSTOMER.DB,
        // SupportRepId and EmployeeId are swapped too.
        const links::TablePair pair = links::orderPair(join.table, join.otherTable);
        const bool inOrder = pair.first == join.table;
        const links::FieldPair fields = inOrder ? links::FieldPair {join.field, join.otherField}
                                                : links::FieldPair {join.otherField, join.field};
        if (!done(links::recordJoins(session, pair.first, pair.second, {fields}), error))
            return false;
    }
    return true;
}

} // namespace app
