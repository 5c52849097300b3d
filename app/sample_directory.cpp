// The sample working directory: which CSV file becomes which table, the catalogue
// descriptions and the join fields of the Chinook data.
#include "app/sample_directory.h"

#include "app/sample_config.h"
#include "host/data/import/staged_tables.h"
#include "host/data/import/table_import.h"
#include "host/data/server/server_copy.h"
#include "query/working_table_schemas.h"

#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace app {

namespace {

// One CSV file and the table made from it. The table name is shortened to fit the catalogue's 12
// characters with extension, as InvoiceLine.csv to INVLINE.DB, and must be spelled the same in
// SampleJoins.
struct SampleTable {
    const char* csv;
    const char* table;
    const char* description;
};

// In catalogue order.
const SampleTable SampleTables[] = {
    {"Album.csv", "ALBUM.DB", "Albums"},
    {"Artist.csv", "ARTIST.DB", "Artists"},
    {"Customer.csv", "CUSTOMER.DB", "Customers"},
    {"Employee.csv", "EMPLOYEE.DB", "Employees"},
    {"Genre.csv", "GENRE.DB", "Genres"},
    {"Invoice.csv", "INVOICE.DB", "Invoices"},
    {"InvoiceLine.csv", "INVLINE.DB", "Invoice Lines"},
    {"MediaType.csv", "MEDIATYP.DB", "Media Types"},
    {"Playlist.csv", "PLAYLIST.DB", "Playlists"},
    {"PlaylistTrack.csv", "PLAYTRK.DB", "Playlist Tracks"},
    {"Track.csv", "TRACK.DB", "Tracks"},
};

// The foreign keys of the data (the self-reference Employee.ReportsTo is left out).
const JoinEntry SampleJoins[] = {
    {"ALBUM.DB", "ArtistId", "ARTIST.DB", "ArtistId"},
    {"TRACK.DB", "AlbumId", "ALBUM.DB", "AlbumId"},
    {"TRACK.DB", "MediaTypeId", "MEDIATYP.DB", "MediaTypeId"},
    {"TRACK.DB", "GenreId", "GENRE.DB", "GenreId"},
    {"INVLINE.DB", "InvoiceId", "INVOICE.DB", "InvoiceId"},
    {"INVLINE.DB", "TrackId", "TRACK.DB", "TrackId"},
    {"INVOICE.DB", "CustomerId", "CUSTOMER.DB", "CustomerId"},
    {"CUSTOMER.DB", "SupportRepId", "EMPLOYEE.DB", "EmployeeId"},
    {"PLAYTRK.DB", "PlaylistId", "PLAYLIST.DB", "PlaylistId"},
    {"PLAYTRK.DB", "TrackId", "TRACK.DB", "TrackId"},
};

} // namespace

// Imports every table and writes the configuration in a staging folder, and only then moves the
// result into `directory`. Any failure before commit() returns with the reason in `error`.
// `report` is added to, not replaced, and may already hold lines when the build fails.
bool buildSampleDirectory(const std::filesystem::path& directory, const std::filesystem::path& data,
    std::string& report, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) {
        error = "can't make " + directory.string() + ": " + ec.message();
        return false;
    }
    host::data::StagedTables staging;
    if (host::data::Status begun = staging.begin(directory, "sample"); !begun.ok()) {
        error = begun.message();
        return false;
    }
    // Taken right after begin(), so that tables moved in from a killed run are reported even if
    // this run fails later.
    report += staging.recovered();
    // All three places of the session are the staging folder, so nothing it writes through them
    // lands in `directory` early.
    host::data::Session session({staging.folder(), staging.folder(), staging.folder()});
    std::vector<CatalogueEntry> catalogue;
    for (const auto& sample : SampleTables) {
        host::data::ImportedTable imported;
        if (!host::data::importCsv(
                session, data / sample.csv, sample.table, false, imported, error))
            return false;
        report += std::string(sample.table) + ": " + std::to_string(imported.rows) + " rows\n";
        // Noted in import order, which makes the order of SampleTables the order of the catalogue.
        catalogue.push_back({sample.table, sample.description});
    }
    std::vector<JoinEntry> joins(std::begin(SampleJoins), std::end(SampleJoins));
    if (!writeSampleConfiguration(session, catalogue, joins, error))
        return false;

    // Everything is built: move it in.
    if (host::data::Status moved = staging.commit(); !moved.ok()) {
        error = moved.message();
        return false;
    }
    report += "VLTTBLS.DB, VLTLINKS.DB, VLTJOINS.DB: the catalogue of "
        + std::to_string(catalogue.size()) + " tables, their links and joins\n";
    return true;
}

// Reuses buildSampleDirectory() on a temporary directory, so the server is not touched until the
// tables and their configuration are complete.
bool buildSampleDatabase(const host::data::ServerLocation& server,
    const std::filesystem::path& data, std::string& report, std::string& error)
{
    // Built in a directory of its own first, then copied in whole.
    std::string pattern = (std::filesystem::temp_directory_path() / "velta-sample-XXXXXX").string();
    // mkdtemp writes the name it chose over the XXXXXX in `pattern`, so the path is taken from it
    // only afterwards.
    if (!mkdtemp(pattern.data())) {
        error = "can't make a temporary directory";
        return false;
    }
    const std::filesystem::path directory = pattern;
    // Removes the temporary directory on every return from here on. It is declared before the
    // session, so it is destroyed after it, when the session no longer uses the files. The error
    // code keeps the destructor from throwing.
    struct Removal {
        std::filesystem::path directory;
        ~Removal()
        {
            std::error_code ec;
            std::filesystem::remove_all(directory, ec);
        }
    } removal {directory};
    if (!buildSampleDirectory(directory, data, report, error))
        return false;
    std::vector<std::string> tables;
    host::data::Session session({directory, directory, directory});
    // Listing the folder, rather than using SampleTables, also picks up the catalogue, links and
    // joins tables: the eleven data tables and those three.
    if (!session.enumDataBaseTables(tables, directory.string(), "*.DB")) {
        error = "can't list the sample tables";
        return false;
    }
    // The tables are read from the finished directory, which must therefore outlast this call;
    // `removal` goes at the end of the function.
    if (host::data::Status copied
        = host::data::server::copyTablesToServer(directory, tables, server);
        !copied.ok()) {
        error = copied.message();
        return false;
    }
    return true;
}

} // namespace app
