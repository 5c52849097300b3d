// The catalogue VLTTBLS as the catalogue form and the command line change it: reading it,
// the tables it may take, adding, removing, moving and describing rows. Each edit is one
// transaction taken before its first read, so a second user waits for it and then works
// on what it left; each returns its outcome with the form's boxes, and shows nothing.
#pragma once

#include "catalogue/edit_outcome.h"
#include "host/data/session.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

/// The longest table name the catalogue's TblName column holds, in characters.
inline constexpr std::size_t MaxTableNameLength = 12;
/// The longest description the catalogue keeps; a longer one is cut.
inline constexpr std::size_t MaxDescriptionLength = 20;

/// The description a table gets when it is catalogued: its name up to the first ".".
std::string defaultDescription(std::string_view tableName);
/// True when the name fits the catalogue's TblName column.
bool fitsCatalogue(std::string_view tableName);
/// The first MaxDescriptionLength characters of `text`.
std::string cutDescription(std::string_view text);

/// Creates whichever of the catalogue, the links and the joins tables is missing, empty,
/// as the main form does when it opens. False, with the reason, when one of them cannot
/// be made or is there but opens as no table.
bool createWorkingTables(host::data::Session& session, std::string& error);

struct CatalogueRow {
    std::string name;
    std::string description;

    bool operator==(const CatalogueRow&) const = default;
};

/// The catalogue's rows in table order, read as one state of the table. False, with the
/// reason, when it does not open or cannot be read to its end: an unreadable catalogue
/// is never taken for an empty one.
bool readCatalogue(
    host::data::Session& session, std::vector<CatalogueRow>& rows, std::string& error);

/// True when the working directory's file `fileName` is a table the catalogue form
/// offers: its name matches "*.db?" and it opens as a table.
bool isOffered(host::data::Session& session, std::string_view fileName);

/// The tables of the working directory that the catalogue form offers and `catalogue`
/// does not hold, in the order the directory lists them. A table that another process
/// holds locked is offered too, without waiting for it, and named in `locked` when given.
std::vector<std::string> uncataloguedTables(host::data::Session& session,
    const std::vector<CatalogueRow>& catalogue, std::vector<std::string>* locked = nullptr);
/// What the status line says of the tables offered while another user holds them locked.
std::string lockedTablesMessage(const std::vector<std::string>& locked);

/// Appends a row for each table, in order, in one transaction. A blank name is passed
/// over; a name that does not fit or that the catalogue holds already is refused with
/// an information box and left out, and the others go in. When a row cannot be
/// written, none is. `left` gets the names that are not catalogued afterwards.
Outcome addTables(host::data::Session& session, const std::vector<CatalogueRow>& tables,
    std::vector<std::string>& left);

/// Deletes the first row of each name, in one transaction; when a name has no row
/// ("Delete Error") or a row cannot be deleted, none is.
Outcome removeTables(host::data::Session& session, const std::vector<std::string>& names);

/// Deletes every row, in one transaction; `removed` gets their names that are not blank,
/// in catalogue order (none when nothing was removed).
Outcome removeAllTables(host::data::Session& session, std::vector<std::string>& removed);

enum class Direction { Up, Down };
/// Moves the first row of the name one place up or down, by deleting it and inserting
/// its values again one place higher or lower, in one transaction. The first row up and
/// the last down stay where they are.
Outcome moveTable(host::data::Session& session, const std::string& name, Direction direction);

/// Sets the description of the first row of the name to `text`, cut to its first
/// MaxDescriptionLength characters.
Outcome describeTable(host::data::Session& session, const std::string& name, std::string_view text);

} // namespace catalogue
