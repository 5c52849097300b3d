// A second process for the table tests: writes to a table while a test watches.
//   table_writer WORK append NAME        appends a row with Name = NAME
//   table_writer WORK delete NAME        deletes the first row with Name = NAME
//   table_writer WORK insert-forever     appends rows, printing each committed Seq
//   table_writer WORK mid-transaction    leaves a large insert uncommitted and waits
//   table_writer WORK delete-in-transaction  deletes the first row inside a table
//                                        transaction, says "ready" and waits uncommitted
// The table is T.DB in WORK, with the fields Name (A40) and Seq (+).
#include "host/data/cursor/table_transaction.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/sql/sql.h"
#include "tests/support/sqlite_files.h"

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace host::data;

namespace {

int fail(const std::string& what)
{
    std::fprintf(stderr, "table_writer: %s\n", what.c_str());
    return 1;
}

bool append(TCursor& cursor, const std::string& name)
{
    return cursor.end() && cursor.insertAfterRecord() && cursor.setValue("Name", Value(name))
        && cursor.postRecord();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage: table_writer WORK MODE [NAME]");
    const std::filesystem::path work = argv[1];
    const std::string mode = argv[2];
    const std::string name = argc > 3 ? argv[3] : "";
    Session session({work, work, work});
    TCursor cursor(session);
    if (mode == "mid-transaction") {
        std::string error;
        auto db = testing_support::openSqlite(work / "T.DB", sql::OpenMode::ReadWrite, error);
        if (!db)
            return fail(error);
        // A tiny page cache makes SQLite write pages into the file before the commit.
        if (!db->exec("PRAGMA cache_size=1; BEGIN IMMEDIATE;"
                      "UPDATE _velta_counters SET next = next + 5000;"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                      " WHERE i < 5000) INSERT INTO data(\"Name\", \"Seq\", _velta_pos)"
                      " SELECT printf('%040d', i), 100000 + i, 1000000 + i FROM n")
                 .ok())
            return fail("the transaction could not be begun");
        std::printf("ready\n");
        std::fflush(stdout);
        pause();
        return 0;
    }
    if (!cursor.open("T.DB") || !cursor.edit())
        return fail(cursor.status().message());
    if (mode == "append")
        return append(cursor, name) && cursor.endEdit() ? 0 : fail(cursor.status().message());
    if (mode == "delete")
        return cursor.locate("Name", Value(name)) && cursor.deleteRecord()
            ? 0
            : fail(cursor.status().message());
    if (mode == "delete-in-transaction") {
        TableTransaction transaction(cursor);
        if (!transaction.active() || !cursor.deleteRecord())
            return fail(cursor.status().message());
        std::printf("ready\n");
        std::fflush(stdout);
        pause();
        return 0;
    }
    if (mode == "insert-forever") {
        for (int i = 0;; ++i) {
            if (!append(cursor, "row " + std::to_string(i)))
                return fail(cursor.status().message());
            std::printf("%lld\n", static_cast<long long>(cursor.value("Seq").integer()));
            std::fflush(stdout);
        }
    }
    return fail("unknown mode " + mode);
}
