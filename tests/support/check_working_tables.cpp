// check_working_tables [--links-complete] WORK [DIR...]: what must hold of a working
// directory after anything, a kill included; for the crash, lock and two-user tests.
//   - Every table file (*.DB, any case) of WORK and of each DIR opens as a table, reads
//     back whole and passes SQLite's integrity check. Opening first rolls back what a
//     killed writer left in a journal, as every user of the table does.
//   - In WORK, when it holds the catalogue VLTTBLS.DB: its names are unique and not
//     blank; every links row names two tables that are not blank, the one that sorts
//     first in TblName1, and no pair has two rows; every join row has the links row
//     of its Seq. (Taking a table out of the catalogue leaves the join rows of its pairs
//     behind, by design: a test that removes tables does not check this.)
//   - With --links-complete, also what a finished links rebuild leaves: a links row for
//     every pair of catalogued tables, and none for a table that is not catalogued.
// WORK may be a server's working database (a connection URI): its tables are checked as
// for a directory, but for the files.
// Prints one line per fault found; exit status 0 when all holds, 1 when not, 2 on bad usage.
#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"
#include "host/data/sql/sql.h"
#include "query/table_pair.h"
#include "query/working_table_schemas.h"
#include "tests/support/sqlite_files.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using host::data::Session;
using host::data::TCursor;
using host::data::Value;
namespace tables = query::tables;
using Row = std::vector<std::string>;

class Checker {
public:
    /// Prints a fault.
    void fault(const std::string& text)
    {
        std::cout << text << '\n';
        m_faults = true;
    }
    bool faults() const { return m_faults; }

    /// Every row of the table, as display texts; nullopt (with the fault said) when it
    /// does not open or read back whole.
    std::optional<std::vector<Row>> read(Session& session, const std::string& path)
    {
        TCursor cursor(session);
        if (!cursor.open(path)) {
            fault(path + ": does not open as a table: " + cursor.status().message());
            return std::nullopt;
        }
        std::vector<Row> rows;
        const int64_t count = cursor.nRecords();
        for (int64_t i = 0; i < count && cursor.status().message().empty(); ++i) {
            std::vector<Value> values;
            if ((i > 0 && !cursor.nextRecord()) || !cursor.copyToArray(values))
                break;
            Row row;
            for (const auto& value : values)
                row.push_back(value.display());
            rows.push_back(row);
        }
        if (!cursor.status().message().empty() || static_cast<int64_t>(rows.size()) != count) {
            fault(path + ": read " + std::to_string(rows.size()) + " of " + std::to_string(count)
                + " rows: " + cursor.status().message());
            return std::nullopt;
        }
        return rows;
    }

    void checkIntegrity(const std::filesystem::path& file)
    {
        std::string error;
        auto connection
            = testing_support::openSqlite(file, host::data::sql::OpenMode::ReadOnly, error);
        auto check = connection ? testing_support::prepared(*connection, "PRAGMA integrity_check")
                                : nullptr;
        if (!check || check->step() != host::data::sql::Statement::Step::Row
            || check->column(0).display() != "ok")
            fault(file.string() + ": fails the integrity check");
    }

    /// Every table file of the directory: it opens, reads back whole, and is sound.
    void checkDirectory(const std::filesystem::path& directory)
    {
        Session session({directory, directory, directory});
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !host::data::matchesWildcard(name, "*.db"))
                continue;
            if (read(session, name))
                checkIntegrity(entry.path());
        }
        if (ec)
            fault(directory.string() + ": can't be listed: " + ec.message());
    }

    void checkWorkingTables(const host::data::Aliases& aliases, bool linksComplete)
    {
        Session session(aliases);
        if (!session.resolve(tables::Catalogue.path)->exists)
            return;
        auto catalogue = read(session, std::string(tables::Catalogue.path));
        auto links = read(session, std::string(tables::Links.path));
        auto joins = read(session, std::string(tables::Joins.path));
        if (!catalogue || !links || !joins)
            return;

        std::set<std::string> names;
        for (const auto& row : *catalogue) {
            if (row[0].empty())
                fault("VLTTBLS: a row without a name (description \"" + row[1] + "\")");
            else if (!names.insert(row[0]).second)
                fault("VLTTBLS: " + row[0] + " stands twice");
        }

        std::set<std::pair<std::string, std::string>> pairs;
        std::set<std::string> sequences;
        for (const auto& row : *links) {
            const std::string what = "VLTLINKS: " + row[0] + "+" + row[1] + " (Seq " + row[2] + ")";
            sequences.insert(row[2]);
            if (row[0].empty() || row[1].empty()) {
                fault(what + ": a blank table name");
                continue;
            }
            if (!query::sortsBefore(row[0], row[1]))
                fault(what + ": not in pair order");
            const auto pair = std::minmax(row[0], row[1]);
            if (!pairs.insert(pair).second)
                fault(what + ": a second row for the pair");
            if (linksComplete && (!names.contains(row[0]) || !names.contains(row[1])))
                fault(what + ": a table that is not catalogued");
        }
        if (linksComplete) {
            for (const auto& first : names) {
                for (const auto& second : names) {
                    if (query::sortsBefore(first, second) && !pairs.contains({first, second}))
                        fault("VLTLINKS: no row for " + first + "+" + second);
                }
            }
        }
        for (const auto& row : *joins) {
            if (!sequences.contains(row[0]))
                fault("VLTJOINS: " + row[0] + " " + row[1] + "=" + row[2]
                    + ": no links row of its Seq");
        }
    }

private:
    bool m_faults = false;
};

} // namespace

int main(int argc, char** argv)
{
    bool linksComplete = false;
    std::vector<std::filesystem::path> directories;
    std::optional<host::data::ServerLocation> server;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string error;
        if (arg == "--links-complete")
            linksComplete = true;
        else if (directories.empty() && !server
            && (server = host::data::parseServerLocation(arg, error)))
            continue;
        else if (!arg.empty() && arg[0] != '-' && std::filesystem::is_directory(arg))
            directories.emplace_back(arg);
        else {
            std::cerr << "usage: check_working_tables [--links-complete] WORK [DIR...]\n";
            return 2;
        }
    }
    if (directories.empty() && !server) {
        std::cerr << "usage: check_working_tables [--links-complete] WORK [DIR...]\n";
        return 2;
    }
    Checker checker;
    // The files first: a hot journal is rolled back before anything is compared.
    for (const auto& directory : directories)
        checker.checkDirectory(directory);
    // A server's working database: its tables as they stand (the server keeps them sound).
    host::data::Aliases aliases;
    if (server) {
        aliases = {std::filesystem::current_path(), std::filesystem::current_path(),
            std::filesystem::current_path(), server};
    } else {
        const auto& work = directories.front();
        aliases = {work, work, work};
    }
    checker.checkWorkingTables(aliases, linksComplete);
    return checker.faults() ? 1 : 0;
}
