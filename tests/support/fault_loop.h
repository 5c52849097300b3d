// The fault loop: a trial runs with its 1st, 2nd, 3rd... table call failing, until a
// trial meets no fault; and the checks that follow every trial: each table file reads
// back whole and passes SQLite's integrity check.
#pragma once

#include "host/data/cursor/tcursor.h"
#include "host/data/server/server_copy.h"
#include "host/data/session.h"
#include "host/data/sql/sql.h"
#include "host/data/sql/sql_faults.h"
#include "tests/support/sqlite_files.h"
#include "tests/support/temp_workspace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

/// The fault kinds a loop runs through: where the fault strikes and how it fails.
struct FaultKind {
    const char* id; // a test name
    host::data::sql::FaultPlan plan; // failAt is set by the loop
};

inline void PrintTo(const FaultKind& kind, std::ostream* out)
{
    *out << kind.id;
}

/// True where the tests run on a server's working database.
inline bool onServer()
{
    const char* server = std::getenv("VELTA_TEST_WORK_SERVER");
    return server && *server;
}

inline std::vector<FaultKind> faultKinds()
{
    using host::data::sql::Failure;
    using host::data::sql::FaultSite;
    const unsigned everywhere = static_cast<unsigned>(FaultSite::Open)
        | static_cast<unsigned>(FaultSite::Prepare) | static_cast<unsigned>(FaultSite::Step)
        | static_cast<unsigned>(FaultSite::Write);
    // On a server each trial's tables are made afresh, which costs far more than copying
    // files: the kinds that reach the most ways of failing, a failure that lasts and a
    // lock, stand for the rest there.
    if (onServer())
        return {
            {"Busy", {everywhere, 1, Failure::Busy, false}},
            {"IoErrorFromThenOn", {everywhere, 1, Failure::IoError, true}},
        };
    return {
        {"IoError", {everywhere, 1, Failure::IoError, false}},
        {"DiskFullOnWrite", {static_cast<unsigned>(FaultSite::Write), 1, Failure::DiskFull, false}},
        {"Busy", {everywhere, 1, Failure::Busy, false}},
        {"IoErrorFromThenOn", {everywhere, 1, Failure::IoError, true}},
    };
}

/// Where trials make their tables: a memory file system when there is one, so that a
/// loop of many trials costs no waits for the disk.
inline std::filesystem::path trialDirectory()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec))
        return "/dev/shm";
    return ::testing::TempDir();
}

/// For n = 1, 2, ...: `setUp()`, then `trial()` with the plan failing its n-th call,
/// then `check(faulted)` with the plan lifted; until a trial meets no fault, or a check
/// finds a fault (returns false). On a server every third call fails in turn (1, 4, 7,
/// ...), for the cost of making each trial's tables there.
inline void forEachFault(const host::data::sql::FaultPlan& plan, const std::function<void()>& setUp,
    const std::function<void()>& trial, const std::function<bool(bool faulted)>& check)
{
    const int64_t stride = onServer() ? 3 : 1;
    for (int64_t n = 1;; n += stride) {
        SCOPED_TRACE("the call that fails: " + std::to_string(n));
        setUp();
        auto failing = plan;
        failing.failAt = n;
        host::data::sql::setFaultPlan(failing);
        trial();
        const bool faulted = host::data::sql::faultCount().failed > 0;
        host::data::sql::clearFaultPlan();
        if (!check(faulted) || !faulted)
            return;
    }
}

/// Every row of the table, fields joined by "|", read by a fresh cursor of `session`;
/// `error` stays empty when the whole table read back and SQLite finds the file sound.
inline std::vector<std::string> readWhole(
    host::data::Session& session, const std::string& path, std::string& error)
{
    std::vector<std::string> rows;
    host::data::TCursor cursor(session);
    if (!cursor.open(path)) {
        error = "can't open " + path + ": " + cursor.status().message();
        return rows;
    }
    const int64_t count = cursor.nRecords();
    for (int64_t i = 0; i < count; ++i) {
        std::vector<host::data::Value> values;
        if ((i > 0 && !cursor.nextRecord()) || !cursor.copyToArray(values)) {
            error = "can't read row " + std::to_string(i + 1) + " of " + path;
            return rows;
        }
        std::string row;
        for (std::size_t f = 0; f < values.size(); ++f)
            row += (f ? "|" : "") + values[f].display();
        rows.push_back(row);
    }
    // SQLite's own check of a table file; a server checks its tables itself.
    if (cursor.table().home() != host::data::TableRef::Home::Directory)
        return rows;
    std::string reason;
    auto connection = testing_support::openSqlite(
        cursor.table().path(), host::data::sql::OpenMode::ReadOnly, reason);
    auto check
        = connection ? testing_support::prepared(*connection, "PRAGMA integrity_check") : nullptr;
    if (!check || check->step() != host::data::sql::Statement::Step::Row
        || check->column(0).display() != "ok")
        error = path + " fails the integrity check";
    return rows;
}

/// Copies the files of `from` into `to`: a state made once, restored before every trial.
inline void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to)
{
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        if (entry.is_regular_file())
            std::filesystem::copy_file(entry.path(), to / entry.path().filename(),
                std::filesystem::copy_options::overwrite_existing);
    }
}

/// The table files (*.DB) of a directory, by name.
inline std::vector<std::string> tableFiles(const std::filesystem::path& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > 3 && name.substr(name.size() - 3) == ".DB")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// The working tables of `workspace`, by name: the table files (*.DB) of its directory, or
/// the tables of its server.
inline std::vector<std::string> workingTables(TempWorkspace& workspace)
{
    std::vector<std::string> names;
    if (workspace.aliases().workServer)
        EXPECT_TRUE(workspace.session().enumDataBaseTables(names, ":WORK:", "*.DB"));
    else
        names = tableFiles(workspace.work());
    return names;
}

/// Gives `to` the working tables made in the directory of `from` (a state made once,
/// restored before every trial): copies of the files, or on a server the tables copied in.
inline void copyWorkingSet(const TempWorkspace& from, const TempWorkspace& to)
{
    if (const auto& server = to.aliases().workServer) {
        const host::data::Status copied
            = host::data::server::copyTablesToServer(from.work(), tableFiles(from.work()), *server);
        ASSERT_TRUE(copied.ok()) << copied.message();
        return;
    }
    copyFiles(from.work(), to.work());
}

} // namespace testing_support
