// velta sample and velta setup.
#include "app/host_options.h"
#include "app/installed_places.h"
#include "app/sample_directory.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace app {

// Registers the two commands that prepare a place to work in, a directory or a server database.
// Both first ask `parseServerLocation` which of the two was named, then take the matching path and
// put the exit status in the context. Their options are held by shared pointers, as the callbacks
// run after this function has returned, and the context must still exist then.
void addDataCommands(CLI::App& app, CommandContext& context)
{
    // The first string is the place to make, the second the data folder, which stays empty when
    // --data is not given.
    auto sample = std::make_shared<std::pair<std::string, std::string>>();
    auto* sampleCommand = app.add_subcommand("sample",
        "Make a sample working directory from the Chinook data, with its catalogue, links "
        "and joins");
    sampleCommand
        ->add_option("DIR", sample->first,
            "The working directory to make, or a PostgreSQL database (URI or service=NAME)")
        ->required();
    sampleCommand
        ->add_option("--data", sample->second,
            "The folder of Chinook CSV files (default: the copy that comes with Velta)")
        ->type_name("DIR");
    sampleCommand->callback([sample, &context]() {
        const std::filesystem::path data
            = sample->second.empty() ? defaultSampleData() : std::filesystem::path(sample->second);
        std::string report, error;
        // There are three results: a server; no server and an error, for a location that can't be
        // read; no server and no error, for a plain directory. The error must therefore be empty
        // before the call.
        const auto server = host::data::parseServerLocation(sample->first, error);
        if (!server && !error.empty()) {
            std::cerr << "velta sample: the working database "
                      << host::data::maskedLocation(sample->first) << " can't be read: " << error
                      << "\n";
            context.exitCode = 1;
            return;
        }
        // A server that can't be reached is said so before the sample is built for it.
        if (server) {
            if (host::data::Status reached = host::data::reachServer(*server); !reached.ok()) {
                std::cerr << "velta sample: the working database " << server->label
                          << " can't be reached: " << reached.message() << "\n";
                context.exitCode = 1;
                return;
            }
        }
        // Both builders fill `report` or `error`, and the report is printed only after success.
        const bool built = server ? buildSampleDatabase(*server, data, report, error)
                                  : buildSampleDirectory(sample->first, data, report, error);
        if (!built) {
            std::cerr << "velta sample: " << error << "\n";
            context.exitCode = 1;
            return;
        }
        std::cout << report;
        context.exitCode = 0;
    });

    auto setup = std::make_shared<HostOptions>();
    auto* setupCommand = app.add_subcommand("setup",
        "Make the working database's schema with the tables Velta keeps in it (a directory: "
        "make it); every other command but sample and import refuses a schema that is not "
        "there");
    setup->addTo(*setupCommand, "w");
    setup->makesSchema = true;
    setupCommand->callback([setup, &context]() {
        std::string error;
        const std::string work = setup->workGiven();
        std::string unreadable;
        const auto server = host::data::parseServerLocation(work, unreadable);
        // Tested before any directory is made; status 2 marks it as a usage error, while the
        // failures further down give 1.
        if (work.empty()) {
            std::cerr << "velta setup: --work names no working directory or database\n";
            context.exitCode = 2;
            return;
        }
        std::error_code ec;
        // Only a plain directory is made here, and one that already exists is left as it is. The
        // error code is not looked at, as the check that follows decides whether the place can be
        // used.
        if (!server && unreadable.empty())
            std::filesystem::create_directories(work, ec);
        if (!setup->check(error)) {
            std::cerr << "velta setup: " << error << "\n";
            context.exitCode = 1;
            return;
        }
        // For a server the schema's name is printed, for a directory the path as it was given.
        std::cout << (server ? "schema " + server->schema : work) << ": ready\n";
        context.exitCode = 0;
    });
}

} // namespace app
