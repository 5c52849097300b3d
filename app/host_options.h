// The alias options every subcommand shares (--work, --priv, --app) and their defaults.
#pragma once

#include "host/data/session.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct HostOptions {
    std::string work; // :WORK:, default the `work` setting, else the current directory
    std::string priv; // :PRIV:, default $XDG_STATE_HOME/velta/priv
    std::string app; // :VELTA:, default the installed module directory
    /// A working database's schema is made when missing (velta import, velta setup); every
    /// other command refuses a schema that is not there.
    bool makesSchema = false;

    /// Adds the options named in `which` ("wpa": work, priv, app) to `command`.
    void addTo(CLI::App& command, std::string_view which = "wpa");
    /// --work, else the `work` setting (a directory relative to its settings file is taken
    /// from there), else empty.
    std::string workGiven() const;
    /// False, with the reason, when --work or --app names no directory.
    bool check(std::string& error) const;
    /// The aliases with defaults filled in; creates :PRIV: when it is missing.
    host::data::Aliases aliases() const;
};

/// The command line with the host options (--work, --priv, --app) that stand before the
/// subcommand moved to its end (before a "--"), so that the subcommand takes them as its own,
/// or refuses one it has no use for as bad usage: `velta --work DIR catalogue list` is
/// `velta catalogue list --work DIR`. Without a subcommand the line stays as it is.
std::vector<std::string> hostOptionsAfterCommand(const CLI::App& velta, int argc, char** argv);

struct CommandContext {
    int exitCode = 0;
};

// Each group of subcommands lives in its own file.
void addImportCommand(CLI::App& app, CommandContext& context); // import
void addDataCommands(CLI::App& app, CommandContext& context); // sample, setup
void addQbeCommand(CLI::App& app, CommandContext& context); // qbe
void addQueryCommands(CLI::App& app, CommandContext& context); // compose, passwd
void addCatalogueCommands(CLI::App& app, CommandContext& context); // catalogue, link, unlink
void addCopyCommand(CLI::App& app, CommandContext& context); // copy
void addSelectionCommands(CLI::App& app, CommandContext& context); // selection
/// How the host runs: the desktop (played by a script when `desktopScript` is set), or
/// with `headless` the script driver on `script`.
struct HostRun {
    bool headless = false;
    std::string script;
    std::string desktopScript;
    int desktopDelayMs = 300;
    bool startupTimes = false;
    int64_t mainEntered = 0; // the system clock in nanoseconds when main began
};
int runHost(const HostOptions& options, const HostRun& run);

} // namespace app
