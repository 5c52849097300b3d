// velta: the host. Without a subcommand it runs the desktop (or, with --headless, a
// script); the subcommands import data, run QBE texts and keep the settings.
#include "app/host_options.h"
#include "app/standard_output.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

namespace {

/// "velta" or "velta CMD": the command that the arguments reached.
std::string commandName(const CLI::App& velta)
{
    const auto commands = velta.get_subcommands();
    return commands.empty() ? "velta" : "velta " + commands.front()->get_name();
}

} // namespace

int main(int argc, char** argv)
{
    const int64_t mainEntered = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    CLI::App velta {"Velta: query by example over the tables of a working directory.\n"
                    "Without a command, velta opens the main form on the desktop on the "
                    "working directory; with --headless --script FILE it runs a scripted "
                    "session without a display; where there is no display it runs a short "
                    "query over the sample's joined tables and prints its report."};
    velta.set_version_flag("-V,--version", "velta " VELTA_VERSION, "Print the version and exit");
    // Every command's help ends with the exit status (subcommands take the footer over).
    const std::string exitStatus
        = "Exit status: 0 success, 1 the work failed (a refused query, a bad file), 2 bad usage.\n";
    velta.footer(exitStatus);
    velta.require_subcommand(0, 1);
    velta.failure_message([&velta](const CLI::App*, const CLI::Error& e) {
        const std::string command = commandName(velta);
        return command + ": " + e.what() + "\nRun `" + command + " --help` for its options.\n";
    });
    app::CommandContext context;
    app::HostOptions host;
    host.addTo(velta);
    app::HostRun run;
    velta.add_flag("--headless", run.headless, "Run without a display, driven by a script");
    velta.add_option("--script", run.script, "The script to run headless (FILE, or - for stdin)")
        ->type_name("FILE");
    // Hidden: plays a script on the desktop through the same entry points as the user's
    // input, for screenshots and for comparing the desktop with the headless driver.
    velta.add_option("--desktop-script", run.desktopScript)->group("");
    velta.add_option("--desktop-delay", run.desktopDelayMs)->group("");
    // Hidden: prints when each phase of the desktop's start ends and quits once the main
    // form is drawn, for the start-up benchmark.
    velta.add_flag("--startup-times", run.startupTimes)->group("");
    run.mainEntered = mainEntered;

    app::addImportCommand(velta, context);
    app::addDataCommands(velta, context);
    app::addQbeCommand(velta, context);
    app::addQueryCommands(velta, context);
    app::addCatalogueCommands(velta, context);
    app::addCopyCommand(velta, context);
    app::addSelectionCommands(velta, context);
    velta.footer(exitStatus + "Run `velta COMMAND --help` for a command's options.\n"
        + "The manual: man velta (the commands), velta-query (conditions, calc totals, "
          "joins), velta-admin (the catalogue, settings, a server), velta-script.\n");

    int status = 0;
    try {
        // CLI11 gives the options before a subcommand to the top level: moved after it,
        // they are the subcommand's, wherever they stand.
        std::vector<std::string> args = app::hostOptionsAfterCommand(velta, argc, argv);
        std::vector<char*> argvMoved;
        for (auto& arg : args)
            argvMoved.push_back(arg.data());
        velta.parse(static_cast<int>(argvMoved.size()), argvMoved.data());
        if (!velta.get_subcommands().empty()) {
            status = context.exitCode;
        } else if (run.headless && run.script.empty()) {
            std::cerr << "velta: --headless needs --script FILE (or - for standard input)\n";
            return 2;
        } else {
            status = app::runHost(host, run);
        }
    } catch (const CLI::ParseError& e) {
        // Help and version exit 0; every other refusal of the arguments is bad usage.
        status = velta.exit(e) == 0 ? 0 : 2;
    }
    // A command that failed has said why already.
    const bool failedEarlier = !std::cout;
    if (std::string reason; status == 0 && !app::flushStandardOutput(reason)) {
        // After an earlier failure errno may tell of anything since.
        std::cerr << commandName(velta) << ": cannot write to standard output"
                  << (failedEarlier ? "" : ": " + reason) << "\n";
        return 1;
    }
    return status;
}
