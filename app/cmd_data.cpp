// velta import and velta sample.
#include "host/data/table_import.h"
#include "host_options.h"
#include "installed_places.h"
#include "sample_directory.h"

#include <iostream>
#include <memory>

namespace app {

namespace {

struct ImportOptions {
    HostOptions host;
    std::vector<std::string> files;
    std::string name;
    bool replace = false;
};

int runImport(const ImportOptions& options)
{
    if (!options.name.empty() && options.files.size() != 1) {
        std::cerr << "velta import: --name needs exactly one CSV file\n";
        return 2;
    }
    std::string error;
    if (!options.host.check(error)) {
        std::cerr << "velta import: " << error << "\n";
        return 1;
    }
    host::data::Session session(options.host.aliases());
    auto tableOf = [&options](const std::filesystem::path& csv) {
        return options.name.empty() ? csv.stem().string() + ".DB" : options.name;
    };
    // Refused before any table is made.
    for (const auto& file : options.files) {
        const auto target = session.resolve(tableOf(file));
        if (target && target->exists && !options.replace) {
            std::cerr << "velta import: a file is already there: " << target->full().string()
                      << " (--replace replaces it)\n";
            return 1;
        }
    }
    for (const auto& file : options.files) {
        const std::filesystem::path csv = file;
        const std::string table = tableOf(csv);
        host::data::ImportedTable imported;
        if (!host::data::importCsv(session, csv, table, options.replace, imported, error)) {
            std::cerr << "velta import: " << error << "\n";
            return 1;
        }
        std::cout << imported.file.filename().string() << ": " << imported.rows << " rows from "
                  << file << "\n";
    }
    return 0;
}

} // namespace

void addDataCommands(CLI::App& app, CommandContext& context)
{
    auto import = std::make_shared<ImportOptions>();
    auto* importCommand = app.add_subcommand(
        "import", "Make tables from CSV files (a header line, then one line per row)");
    importCommand->add_option("CSV", import->files, "CSV files")->required();
    import->host.addTo(*importCommand, "w");
    importCommand
        ->add_option("--name", import->name,
            "Table name in the working directory (default: the CSV file's name with .DB); one "
            "CSV file only")
        ->type_name("NAME");
    importCommand->add_flag("--replace", import->replace, "Replace a table of the same name");
    importCommand->callback([import, &context]() { context.exitCode = runImport(*import); });

    auto sample = std::make_shared<std::pair<std::string, std::string>>();
    auto* sampleCommand = app.add_subcommand("sample",
        "Make a sample working directory from the Chinook data, with its catalogue, links "
        "and joins");
    sampleCommand->add_option("DIR", sample->first, "The working directory to make")->required();
    sampleCommand
        ->add_option("--data", sample->second,
            "The folder of Chinook CSV files (default: the copy that comes with Velta)")
        ->type_name("DIR");
    sampleCommand->callback([sample, &context]() {
        const std::filesystem::path data
            = sample->second.empty() ? defaultSampleData() : std::filesystem::path(sample->second);
        std::string report, error;
        if (!buildSampleDirectory(sample->first, data, report, error)) {
            std::cerr << "velta sample: " << error << "\n";
            context.exitCode = 1;
            return;
        }
        std::cout << report;
        context.exitCode = 0;
    });
}

} // namespace app
