// velta copy: a working set (its tables, the catalogue, links and joins among them) copied
// from a directory or a server into another, all of it or nothing.
#include "app/host_options.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/import/staged_tables.h"
#include "host/data/import/table_builder.h"
#include "host/data/storage.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace app {

namespace {

using host::data::Session;
using host::data::Status;
using host::data::StatusCode;

// Copies the tables of one working set into another in three stages: list and check, build or
// count, then take everything in with a single call. Which way is taken depends on whether each
// side's storage builds its tables in place. Table files going into storage that doesn't are
// adopted straight from the source's folder; otherwise each table is built row by row in a staging
// or temporary folder. The target's own tables are not touched before that last call, so a failure
// in an earlier stage leaves them as they were.
struct CopyCommand {
    HostOptions host; // the working set copied into
    std::string from;
    bool replace = false;
};

/// A temporary directory removed with everything in it.
struct TemporaryDirectory {
    std::filesystem::path path;
    TemporaryDirectory()
    {
        // mkdtemp replaces the X characters in the buffer itself, so the pattern has to be a
        // modifiable string. When it fails, `path` stays empty, which is how `runCopy` learns of
        // it.
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-copy-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TemporaryDirectory()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
};

/// The tables of the source's :WORK:, by file name; the files that are no tables are left.
Status sourceTables(Session& source, std::vector<std::string>& names)
{
    std::vector<std::string> listed;
    if (!source.enumDataBaseTables(listed, ":WORK:", "*"))
        return Status(StatusCode::Io, "its tables can't be listed");
    std::vector<std::string> paths;
    for (const auto& name : listed)
        paths.push_back(":WORK:" + name);
    // The answers are in the order of `paths`, which matches `listed`, so one index serves both.
    const auto tables = source.opensAsTables(paths);
    for (size_t i = 0; i < listed.size(); ++i) {
        if (tables[i])
            names.push_back(listed[i]);
    }
    return {};
}

/// Builds `name` of the source in `folder` (a table file), rows in table order, and counts
/// them.
Status buildCopy(
    Session& source, const std::string& name, const std::filesystem::path& folder, int64_t& rows)
{
    const auto resolved = source.resolve(":WORK:" + name);
    if (!resolved)
        return Status(StatusCode::Invalid, "the name is refused");
    const auto ref = resolved->table();
    // The schema is read from the storage so that the copy can be begun with the same one before
    // any row is appended.
    auto schema = source.storage(ref).readSchema(ref, source.busyTimeoutMs());
    if (!schema.ok())
        return schema.status();
    host::data::TCursor cursor(source);
    if (!cursor.open(":WORK:" + name))
        return cursor.status();
    // A session of its own whose three places are all the build folder, so the new table lands
    // there and not in the source or the target.
    Session building({folder, folder, folder});
    host::data::TableBuilder builder(building);
    if (Status begun = builder.begin(name, *schema); !begun.ok())
        return begun;
    std::vector<host::data::Value> values;
    // An empty table skips the loop and still gives a finished table with no rows. The loop also
    // ends when `nextRecord` fails.
    for (bool more = cursor.nRecords() > 0 && cursor.home(); more; more = cursor.nextRecord()) {
        if (!cursor.copyToArray(values))
            return cursor.status();
        if (Status appended = builder.append(values); !appended.ok())
            return appended;
    }
    // Tells the end of the table from a read error; without it a table cut short would pass as a
    // complete copy.
    if (!cursor.status().ok())
        return cursor.status();
    rows = builder.rowCount();
    return builder.finish();
}

int failed(const std::string& message)
{
    std::cerr << "velta copy: " << message << "\n";
    return 1;
}

// Runs the whole copy and returns the exit status. Per-table lines are gathered on the way and
// printed at the end, so standard output never names a table as copied when the copy then failed.
int runCopy(const CopyCommand& command)
{
    HostOptions from;
    from.work = command.from;
    std::string error;
    if (!from.check(error))
        return failed("--from: " + error);
    if (!command.host.check(error))
        return failed(error);
    Session source(from.aliases());
    Session target(command.host.aliases());
    // Refused because the tables being read would also be the ones replaced.
    if (source.workingDir() == target.workingDir())
        return failed("--from and --work name the same working set");

    std::vector<std::string> names;
    if (Status listed = sourceTables(source, names); !listed.ok())
        return failed(source.workingDir() + ": " + listed.message());
    // This also guarantees that the loop below runs at least once, which the later use of `place`
    // and `names.front()` depends on.
    if (names.empty())
        return failed(source.workingDir() + " holds no tables");
    std::optional<host::data::ResolvedPath> place;
    // All names are checked before anything is built, so a table already there without --replace
    // stops the copy early. `place` keeps the last name's result, which is used afterwards to find
    // the target's storage.
    for (const auto& name : names) {
        place = target.resolve(":WORK:" + name);
        if (!place || !place->failure.ok())
            return failed(name + ": " + (place ? place->failure.message() : "the name is refused"));
        if (place->exists && !command.replace)
            return failed(place->fileName + " is already in " + target.workingDir()
                + "; --replace replaces it");
    }

    // Built beside the target's tables and moved in at once (a directory), or built apart
    // and taken in by the target in one transaction (a server), which takes a source's
    // own table files as they are (their counters with them).
    host::data::Storage& storage = target.storage(place->table());
    const auto first = source.resolve(":WORK:" + names.front());
    // One table stands for the whole source, as all the names come from the same working set.
    const bool sourceFiles = first && source.storage(first->table()).buildsInPlace();
    std::vector<std::string> lines;
    const auto counted = [&](const std::string& name, int64_t rows) {
        lines.push_back(name + ": " + std::to_string(rows) + (rows == 1 ? " row" : " rows"));
    };
    Status taken;
    // No rows are read here: each table is opened only to prove that it can be and to get its row
    // count, and `adopt` then takes the files by name.
    if (sourceFiles && !storage.buildsInPlace()) {
        for (const auto& name : names) {
            host::data::TCursor cursor(source);
            if (!cursor.open(":WORK:" + name))
                return failed(name + ": " + cursor.status().message() + "; nothing was copied");
            counted(name, cursor.nRecords());
        }
        taken = storage.adopt(source.aliases().work, names);
    } else {
        host::data::StagedTables staging;
        // Declared outside the branch so that the folder lasts until `adopt` has read from it; it
        // is removed when this block ends, on failure as well.
        std::optional<TemporaryDirectory> temporary;
        std::filesystem::path folder;
        if (storage.buildsInPlace()) {
            if (Status begun = staging.begin(target.workingDir(), "copy"); !begun.ok())
                return failed(begun.message());
            // `emplace` makes the directory at this point, only when the target doesn't build in
            // place. An empty path means it could not be made.
            folder = staging.folder();
        } else if (folder = temporary.emplace().path; folder.empty()) {
            return failed("can't make a temporary directory");
        }
        for (const auto& name : names) {
            int64_t rows = 0;
            if (Status built = buildCopy(source, name, folder, rows); !built.ok())
                return failed(name + ": " + built.message() + "; nothing was copied");
            counted(name, rows);
        }
        // The step that changes the target, reached only when each table was built.
        taken = storage.buildsInPlace() ? staging.commit() : storage.adopt(folder, names);
    }
    if (!taken.ok())
        return failed(taken.message() + "; nothing was copied");
    for (const auto& line : lines)
        std::cout << line << "\n";
    std::cout << names.size() << (names.size() == 1 ? " table" : " tables") << " copied from "
              << source.workingDir() << "\n";
    return 0;
}

} // namespace

// The options are shared with the callback, so they outlive this function. `makesSchema` is set
// for the target alone; the source's options, made in `runCopy`, keep the default.
void addCopyCommand(CLI::App& app, CommandContext& context)
{
    auto copy = std::make_shared<CopyCommand>();
    auto* command = app.add_subcommand("copy",
        "Copy a working set (every table, with the catalogue, links and joins) from a "
        "directory or a PostgreSQL database into the working directory or database, all "
        "of it or nothing");
    command
        ->add_option("--from", copy->from,
            "The working directory or database to copy (DIR, a URI, a keyword string or "
            "service=NAME)")
        ->type_name("DIR|URI")
        ->required();
    copy->host.addTo(*command, "w");
    copy->host.makesSchema = true;
    command->add_flag("--replace", copy->replace, "Replace tables of the same names");
    command->callback([copy, &context]() { context.exitCode = runCopy(*copy); });
}

} // namespace app
