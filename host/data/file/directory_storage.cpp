// Directories of table files: finding, listing, opening, making and probing tables there.
#include "host/data/file/directory_storage.h"

#include "host/base/text.h"
#include "host/data/file/file_table.h"
#include "host/data/file/sqlite_connection.h"
#include "host/data/file/table_files.h"
#include "host/data/file/table_format.h"
#include "host/data/import/staged_tables.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

namespace host::data::file {

namespace {

/// Below this many files the threads of a probe would cost more than they save.
constexpr size_t FilesPerThread = 64;
constexpr unsigned MaxThreads = 8;

} // namespace

StatusOr<std::string> DirectoryStorage::find(
    const std::filesystem::path& place, const std::string& fileName)
{
    std::error_code ec;
    if (std::filesystem::exists(place / fileName, ec))
        return fileName;
    // No file of that exact spelling: take one that differs only in case (the first in
    // byte order when there are several).
    std::optional<std::string> found;
    for (std::filesystem::directory_iterator it(place, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (equalsIgnoreCase(candidate, fileName) && (!found || candidate < *found))
            found = candidate;
    }
    if (!found) {
        // It may be among the tables a run was moving in when it was stopped.
        if (StagedTables::completeStoppedMovesIfFree(place))
            return find(place, fileName);
        return Status(StatusCode::Gone, "no such file: " + (place / fileName).string());
    }

    return *found;
}

StatusOr<std::vector<std::string>> DirectoryStorage::list(const std::filesystem::path& place)
{
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(place, ec);
    if (ec)
        return Status(ec == std::errc::permission_denied ? StatusCode::Permission : StatusCode::Io,
            place.string() + ": " + ec.message());
    for (std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return Status(StatusCode::Io, place.string() + ": " + ec.message());
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(it->path().filename().string());
    }
    return names;
}

StatusOr<std::shared_ptr<TableHandle>> DirectoryStorage::open(
    const TableRef& table, int busyTimeoutMs)
{
    auto opened = FileTable::open(table, busyTimeoutMs);
    if (!opened.ok())
        return opened.status();
    return std::shared_ptr<TableHandle>(std::move(*opened));
}

Status DirectoryStorage::create(const TableRef& table, const TableSchema& schema)
{
    // Built aside and renamed into place, so that no half-made table is ever seen.
    const auto target = table.path();
    if (std::string refusal = files::creationRefusal(target); !refusal.empty())
        return Status(StatusCode::Invalid, std::move(refusal));
    files::removeAbandonedTemporaries(target.parent_path());
    const auto temporary = files::temporaryBeside(target);
    {
        auto connection = sql::SqliteConnection::open(temporary, sql::OpenMode::Create);
        if (!connection.ok())
            return connection.status();
        Status written = (*connection)->exec("PRAGMA journal_mode=DELETE");
        if (written.ok())
            written = format::writeSchema(**connection, "main", schema);
        if (!written.ok()) {
            connection->reset();
            files::removeWithJournal(temporary);
            return written;
        }
    }
    if (!files::renameNoReplace(temporary, target)) {
        files::removeWithJournal(temporary);
        return Status(StatusCode::KeyViolation, "a file is already there: " + target.string());
    }
    files::syncDirectory(target.parent_path());
    return {};
}

StatusOr<TableSchema> DirectoryStorage::readSchema(const TableRef& table, int busyTimeoutMs)
{
    auto connection = sql::SqliteConnection::open(table.path(), sql::OpenMode::ReadOnly);
    if (!connection.ok())
        return connection.status();
    (*connection)->setBusyTimeout(busyTimeoutMs);
    return format::readSchema(**connection, "main");
}

std::vector<Status> DirectoryStorage::probeTables(
    const std::vector<TableRef>& tables, int busyTimeoutMs)
{
    // Each check opens a handle of its own, apart from the session's shared ones: a
    // handle touches nothing of another, so the checks can run on their own threads.
    std::vector<Status> opens(tables.size());
    std::atomic<size_t> next {0};
    auto check = [&] {
        for (size_t i = next++; i < tables.size(); i = next++) {
            auto opened = FileTable::open(tables[i], busyTimeoutMs);
            opens[i] = opened.ok() ? Status() : opened.status();
        }
    };
    const unsigned threads
        = std::min<unsigned>({MaxThreads, std::max(1U, std::thread::hardware_concurrency()),
            static_cast<unsigned>(tables.size() / FilesPerThread) + 1});
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(check);
        } catch (const std::system_error&) {
            break; // no thread to be had: the threads there are do the rest
        }
    }
    check();
    for (auto& worker : workers)
        worker.join();
    return opens;
}

Status DirectoryStorage::adopt(const std::filesystem::path&, const std::vector<std::string>&)
{
    return Status(StatusCode::Invalid, "a directory's tables are built in place");
}

StatusOr<std::vector<QuerySource>> DirectoryStorage::querySources(
    const std::vector<TableRef>& tables)
{
    std::vector<QuerySource> sources;
    for (const TableRef& table : tables) {
        if (std::string refusal = sql::openRefusal(table.path()); !refusal.empty())
            return Status(StatusCode::Invalid, std::move(refusal));
        sources.push_back(QuerySource {table.path(), nullptr, {}});
    }
    return sources;
}

} // namespace host::data::file
