// SQLite connections of a test's own to table files, for what the tests look at or do
// behind the table engine's back (an integrity check, a lock held, a file damaged).
#pragma once

#include "host/data/file/sqlite_connection.h"

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

/// Null, with the reason in `error`, when the file can't be opened.
inline std::unique_ptr<host::data::sql::SqliteConnection> openSqlite(
    const std::filesystem::path& file, host::data::sql::OpenMode mode, std::string& error)
{
    auto opened = host::data::sql::SqliteConnection::open(file, mode);
    if (!opened.ok()) {
        error = opened.status().message();
        return nullptr;
    }
    return std::move(*opened);
}

/// A statement prepared on `connection`; null when it can't be.
inline std::unique_ptr<host::data::sql::Statement> prepared(
    host::data::sql::Connection& connection, std::string_view text)
{
    auto statement = connection.prepare(text);
    return statement.ok() ? std::move(*statement) : nullptr;
}

} // namespace testing_support
