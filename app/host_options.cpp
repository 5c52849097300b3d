// The alias options every subcommand shares, and the places they default to.
#include "app/host_options.h"

#include "app/installed_places.h"
#include "query/settings_files.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace app {

namespace {

/// The settings key of the working directory or database that --work stands in for.
constexpr std::string_view WorkSettingKey = "work";

// Takes the first place that applies: XDG_STATE_HOME, then HOME, then the temporary directory. A
// variable that is set but empty counts as unset, so it can't lead to a relative "velta/priv".
// HOME=/home/u gives /home/u/.local/state/velta/priv; in the shared temporary directory the user
// id in the name keeps two users apart.
std::filesystem::path defaultPrivateDirectory()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "velta" / "priv";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "velta" / "priv";
    return std::filesystem::temp_directory_path() / ("velta-priv-" + std::to_string(getuid()));
}

// An empty `given` means the option was not used. The path need not exist: it is completed from
// the current directory and its "." and ".." are folded as text, without following links, so
// /a/b/../c becomes /a/c. A trailing slash survives, which aliases() has to allow for.
std::filesystem::path absoluteOr(const std::string& given, const std::filesystem::path& fallback)
{
    std::error_code ec;
    auto path = given.empty() ? fallback : std::filesystem::path(given);
    auto absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.lexically_normal();
}

/// True for the options that HostOptions adds.
bool isHostOption(std::string_view name)
{
    // Compares the bare name, so the caller cuts off "=DIR" first.
    return name == "--work" || name == "--priv" || name == "--app";
}

/// The subcommand of `command` that `name` names; null when none does.
const CLI::App* subcommandNamed(const CLI::App& command, const std::string& name)
{
    // check_name also accepts a subcommand's aliases, as the parser itself does.
    const auto found
        = command.get_subcommands([&name](const CLI::App* sub) { return sub->check_name(name); });
    return found.empty() ? nullptr : found.front();
}

} // namespace

// Walks the arguments as the parser would, without parsing, so the options and subcommands must be
// registered on `velta` before this is called. It also needs argv[0], which stays first. `velta
// --work D catalogue list` leaves --work and D in `moved` and the other words in `kept`, then
// joins the two.
std::vector<std::string> hostOptionsAfterCommand(const CLI::App& velta, int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    std::vector<std::string> kept {args.front()}, moved;
    // The command whose options and subcommands the next argument is looked up in; it moves down
    // one level with each subcommand matched. The loop below asks for subcommands with an empty
    // filter, which lists the declared ones: the call without a filter lists those already parsed,
    // and nothing is parsed yet.
    const CLI::App* command = &velta;
    bool inCommand = false;
    std::size_t i = 1;
    // Up to the subcommand that has no subcommands of its own: the one that runs.
    while (i < args.size()
        && !(inCommand
            && command->get_subcommands(std::function<bool(const CLI::App*)> {}).empty())) {
        const std::string& arg = args[i];
        if (arg == "--")
            break;
        // A lone "-" is no option; it goes on to the subcommand lookup.
        if (arg.size() > 1 && arg.front() == '-') {
            const std::string name = arg.substr(0, arg.find('='));
            const CLI::Option* option = command->get_option_no_throw(name);
            // The value must travel with its option, or it would be taken for a subcommand: in
            // `--script copy` the word copy is a file name. Nothing follows for "--work=D", nor
            // for a flag, whose type size is 0. A host option takes a value even where the current
            // command doesn't declare it.
            const bool valueFollows = arg.find('=') == std::string::npos && i + 1 < args.size()
                && (isHostOption(name) || (option && option->get_type_size_max() > 0));
            auto& into = isHostOption(name) ? moved : kept;
            into.push_back(arg);
            if (valueFollows)
                into.push_back(args[++i]);
            ++i;
            continue;
        }
        const CLI::App* sub = subcommandNamed(*command, arg);
        // A word that names no subcommand ends the walk; it and all after it are copied over
        // unchanged.
        if (!sub)
            break;
        command = sub;
        inCommand = true;
        kept.push_back(arg);
        ++i;
    }
    // Here --work and the others belong to the top level, which takes them itself.
    if (!inCommand)
        return args;
    kept.insert(kept.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    // After "--" the parser reads everything as positional, so the moved options go in front of
    // the first one: `velta --work D CMD A -- B` becomes `velta CMD A --work D -- B`.
    const auto end = std::find(kept.begin() + 1, kept.end(), "--");
    kept.insert(end, moved.begin(), moved.end());
    return kept;
}

// The options write straight into this object's members when the line is parsed, so the object
// must stay where it is until then.
void HostOptions::addTo(CLI::App& command, std::string_view which)
{
    if (which.find('w') != std::string_view::npos)
        command
            .add_option("--work", work,
                "Working directory (:WORK:), default the work setting, else the current one; "
                "or a PostgreSQL database: postgresql://user@host/db?schema=velta, "
                "\"host=H dbname=DB schema=velta\" or service=NAME")
            ->type_name("DIR|URI");
    if (which.find('p') != std::string_view::npos)
        command
            .add_option("--priv", priv,
                "Private directory (:PRIV:), made when missing; default "
                "$XDG_STATE_HOME/velta/priv")
            ->type_name("DIR");
    if (which.find('a') != std::string_view::npos)
        command
            .add_option("--app", app,
                "Module directory (:VELTA:), default lib/velta beside the program's bin/")
            ->type_name("DIR");
}

// The settings are looked up from the module directory, so --app can change which `work` setting
// is found. --work itself is returned as typed; completing a relative one is left to aliases().
std::string HostOptions::workGiven() const
{
    if (!work.empty())
        return work;
    const auto found = query::findSetting(
        query::settingsLookup(absoluteOr(app, defaultModuleDirectory())), WorkSettingKey);
    if (!found)
        return {};
    // A value that was meant as a server location but can't be read is also returned as written,
    // so that check() can give the reason instead of treating it as a directory.
    std::string unreadable;
    if (host::data::parseServerLocation(found->value, unreadable) || !unreadable.empty())
        return found->value;
    // With "data" set in /home/u/conf/settings this gives /home/u/conf/data, wherever velta is
    // started. An absolute value replaces the folder altogether.
    return (found->file.parent_path() / found->value).lexically_normal().string();
}

bool HostOptions::check(std::string& error) const
{
    const std::string location = workGiven();
    std::string unreadable;
    auto server = host::data::parseServerLocation(location, unreadable);
    if (!unreadable.empty()) {
        // A location can carry a password, so it is masked before it goes into a message.
        error = "the working database " + host::data::maskedLocation(location)
            + " can't be read: " + unreadable;
        return false;
    }
    if (server) {
        // Must be set before reachServer(), which is handed this location and reports a schema
        // that is not there.
        server->makesSchema = makesSchema;
        if (host::data::Status reached = host::data::reachServer(*server); !reached.ok()) {
            // A schema that is not there, or a pooler Velta can't work behind, says so itself.
            error = reached.is(host::data::StatusCode::Gone)
                    || reached.is(host::data::StatusCode::Invalid)
                ? reached.message()
                : "the working database " + server->label
                    + " can't be reached: " + reached.message();
            return false;
        }
    }

    const bool database = server.has_value();
    // `given` is a reference so that the loop can tell the working directory's entry by its
    // address. With a copy the comparison would fail, and a database location would be refused as
    // a missing directory.
    const struct {
        const std::string& given;
        const char* what;
    } directories[] = {{location, "the working directory"}, {app, "the module directory"}};
    for (const auto& directory : directories) {
        std::error_code ec;
        // An empty entry passes because its default is used. With a database only the working
        // location is skipped; --app is still checked.
        if (directory.given.empty() || std::filesystem::is_directory(directory.given, ec)
            || (database && &directory.given == &location))
            continue;
        const bool missing = !std::filesystem::exists(directory.given, ec);
        error = std::string(directory.what) + " " + directory.given
            + (missing ? " does not exist" : " is not a directory");
        return false;
    }
    return true;
}

// Resolves the location again through workGiven(), so it agrees with what check() looked at. A
// reason for an unreadable location is dropped here; check() is what reports it.
host::data::Aliases HostOptions::aliases() const
{
    host::data::Aliases aliases;
    const std::string location = workGiven();
    std::string unreadable;
    aliases.workServer = host::data::parseServerLocation(location, unreadable);
    if (aliases.workServer)
        aliases.workServer->makesSchema = makesSchema;
    // On a server, files other than tables (selections) stay in the current directory.
    aliases.work = absoluteOr(aliases.workServer ? "" : location, std::filesystem::current_path());
    aliases.priv = absoluteOr(priv, defaultPrivateDirectory());
    aliases.velta = absoluteOr(app, defaultModuleDirectory());
    // The answers and the kept selections are the user's alone: a :PRIV: made here is
    // open to its owner only (one that is there keeps its rights).
    const std::filesystem::path privDir
        = aliases.priv.has_filename() ? aliases.priv : aliases.priv.parent_path();
    std::error_code ec;
    // Makes the parents only. The last folder is left to mkdir, which sets 0700 as it creates it;
    // create_directories would give it the ordinary rights.
    std::filesystem::create_directories(privDir.parent_path(), ec);
    ::mkdir(privDir.c_str(), 0700);
    return aliases;
}

} // namespace app
