// velta: the host. Without a subcommand it runs the desktop (or, with --headless, a
// script); the subcommands import data, run QBE texts and keep the settings.
#include "host_options.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv)
{
    CLI::App velta {"Velta: query by example over the tables of a working directory"};
    velta.require_subcommand(0, 1);
    app::CommandContext context;
    app::HostOptions host;
    host.addTo(velta);
    app::HostRun run;
    velta.add_flag("--headless", run.headless, "Run without a display, driven by a script");
    velta.add_option("--script", run.script, "The script to run headless (FILE, or - for stdin)");
    // Hidden: plays a script on the desktop through the same entry points as the user's
    // input, for screenshots and for comparing the desktop with the headless driver.
    velta.add_option("--desktop-script", run.desktopScript)->group("");
    velta.add_option("--desktop-delay", run.desktopDelayMs)->group("");

    app::addDataCommands(velta, context);
    app::addQbeCommand(velta, context);
    app::addQueryCommands(velta, context);

    try {
        velta.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return velta.exit(e);
    }
    if (!velta.get_subcommands().empty())
        return context.exitCode;
    if (run.headless && run.script.empty()) {
        std::cerr << "velta: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    return app::runHost(host, run);
}
