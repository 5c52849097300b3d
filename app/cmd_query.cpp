// velta compose: prints the query text the main form's Query button would compose from
// the tables as they stand. velta passwd: sets the catalogue password.
#include "app/host_options.h"
#include "app/terminal_input.h"
#include "host/data/session.h"
#include "host/ui/script.h"
#include "query/catalogue_password.h"
#include "query/join_paths.h"
#include "query/query_composer.h"

#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace app {

namespace {

// Registers two subcommands and runs whichever one the command line names, handing its result back
// through the context's exit code. Composing opens a session on the checked options, has the query
// built with its joins, and prints only the query text to standard output; everything else goes to
// standard error. Setting the password turns the options into an ordered list of candidate files,
// obtains the password, has it written, and then looks up which file's password now holds. The
// option objects are filled during parsing, so both handlers run from callbacks and not at
// registration.
bool askTwice(std::string& password)
{
    std::string again;
    // A failed first read short-circuits, so the second prompt is not shown.
    if (!readSecret("Catalogue password: ", password) || !readSecret("Again: ", again))
        return false;
    // The first entry is already in the caller's string here, so the caller must go by the return
    // value and not by whether the string is filled.
    if (password != again) {
        std::cerr << "velta passwd: the two entries differ; nothing was changed\n";
        return false;
    }
    return true;
}

int compose(const HostOptions& options)
{
    if (std::string error; !options.check(error)) {
        std::cerr << "velta compose: " << error << '\n';
        return 1;
    }
    host::data::Session session(options.aliases());
    query::QueryComposer composer(session);
    query::ComposerHooks hooks;
    hooks.msgStop = [](std::string_view title, std::string_view text) {
        std::cerr << "stop " << host::ui::quote(title) << ' ' << host::ui::quote(text) << '\n';
    };
    // Tables linked only through other catalogued tables are joined through them, as the
    // Query button joins them, and the status line says so.
    query::JoinPaths paths;
    // On failure nothing reaches standard output, and the notes and refusal gathered in paths are
    // not printed either.
    if (!query::composeJoined(composer, hooks, session, paths))
        return 1;
    // Flushed before the messages below, so the text comes first when both streams share a
    // terminal.
    std::cout << composer.text() << std::flush;
    for (const auto& note : paths.notes)
        std::cerr << "status " << host::ui::quote(note) << '\n';
    // A refusal is reported but does not fail the command: the query text is already out and the
    // exit code stays 0.
    if (!paths.refusal.empty())
        std::cerr << "assist " << host::ui::quote(paths.refusal) << '\n';
    if (composer.includedRows() == 0)
        std::cerr << "info \"Invalid Search List\" \"The included field list is empty.\"\n";
    return 0;
}

// With neither flag set, both files are candidates. Both flags together are ruled out when the
// options are registered.
struct PasswdOptions {
    HostOptions host;
    bool user = false;
    bool system = false;
};

/// Where the password goes: the file the options name, else the first of the user's and
/// the system's that can be written. The system's file is read by every user's velta.
std::vector<query::SettingsTarget> settingsTargets(const PasswdOptions& options)
{
    // A named directory yields a single target with no fallback. Mode 0600 lets only the owner
    // read or write the file.
    if (!options.host.app.empty())
        return {{std::filesystem::absolute(options.host.app) / query::SettingsFileName, 0600}};
    std::vector<query::SettingsTarget> targets;
    // Order matters, as the first writable target wins. With no flags and a user file known, the
    // list is the user's file, then the system's; with --system it is the system's alone.
    if (!options.system && !query::userSettingsFile().empty())
        targets.push_back({query::userSettingsFile(), 0600});
    if (!options.user)
        targets.push_back({query::systemSettingsFile(), 0644});
    return targets;
}

int setPassword(const PasswdOptions& options)
{
    if (std::string error; !options.host.check(error)) {
        std::cerr << "velta passwd: " << error << '\n';
        return 1;
    }
    const auto targets = settingsTargets(options);
    // Only --user can lead here, since without it the system's file is always in the list.
    if (targets.empty()) {
        std::cerr << "velta passwd: no user settings file: neither XDG_CONFIG_HOME nor HOME is "
                     "set\n";
        return 1;
    }
    std::string password;
    // On a terminal the password is asked twice to catch typing errors; piped input is read once,
    // so scripts need to send just one line.
    if (isatty(STDIN_FILENO)) {
        if (!askTwice(password))
            return 1;
    } else if (!readLine(password)) {
        std::cerr << "velta passwd: no password on standard input\n";
        return 1;
    }
    std::string error;
    const auto written = query::setCataloguePassword(targets, password, error);
    if (!written) {
        std::cerr << "velta passwd: " << error << '\n';
        return 1;
    }
    std::cerr << "The catalogue password is set (" << written->string() << ").\n";
    // The administrator's files are read before the user's.
    const auto holds = query::findSetting(
        query::cataloguePasswordLookup(options.host.aliases().velta), query::CataloguePasswordKey);
    // If the user's file was written while the system's file also sets a password, the lookup
    // returns the system's file, the paths differ and the warning appears. The write itself
    // succeeded, so the exit code is still 0.
    if (holds && holds->file != *written)
        std::cerr << "velta passwd: the password of " << holds->file.string()
                  << " holds: a user's file counts only where no administrator's file sets one\n";
    return 0;
}

} // namespace

void addQueryCommands(CLI::App& app, CommandContext& context)
{
    // Shared ownership keeps the options alive after this function returns: the parser writes into
    // them later, and the callback holds a copy of the pointer. The context is captured by
    // reference and must outlive parsing.
    auto composeOptions = std::make_shared<HostOptions>();
    auto* composeCommand = app.add_subcommand("compose",
        "Print the query text that Query would compose from the included fields, links and "
        "joins as they stand (boxes go to standard error)");
    composeOptions->addTo(*composeCommand, "wp");
    composeCommand->callback(
        [composeOptions, &context] { context.exitCode = compose(*composeOptions); });

    auto passwd = std::make_shared<PasswdOptions>();
    auto* passwdCommand = app.add_subcommand("passwd",
        "Set the catalogue password that guards Table Maintenance (asked twice on a terminal, "
        "else read as one line from standard input): in the settings file that --app, --user "
        "or --system names, else in the first of the user's and the system's that can be "
        "written. The password is read from the administrator's files first (--app's, then "
        "the system's): a user's file counts only where neither sets one");
    passwd->host.addTo(*passwdCommand, "a");
    auto* user = passwdCommand->add_flag(
        "--user", passwd->user, "Write the user's settings file ($XDG_CONFIG_HOME/velta)");
    auto* system = passwdCommand->add_flag("--system", passwd->system,
        "Write the system's settings file (/etc/velta, or $VELTA_SYSTEM_SETTINGS)");
    user->excludes(system);
    // The lookup throws if --app is not registered, so the host options must be added to the
    // subcommand first. Together with the line above, this leaves at most one of the three options
    // usable at a time.
    passwdCommand->get_option("--app")->excludes(user)->excludes(system);
    passwdCommand->callback([passwd, &context] { context.exitCode = setPassword(*passwd); });
}

} // namespace app
