// velta selection: the selections stored in the working set, for everyone who works on
// it: saved from a selection file (each save of a name a new version), listed with their
// owners, shown, removed.
#include "app/host_options.h"
#include "query/selection_file.h"
#include "query/stored_selections.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

namespace app {

namespace {

// Stores, lists, prints and removes named selections in a working set, one subcommand for each
// action. Registration gives every subcommand its own instance of this struct, which the parser
// fills before the callback passes it to the matching handler. The handlers do their stored-data
// work inside a shared helper that checks the options, opens a session and returns the handler's
// result as the exit code. Errors go through one function that prints to standard error and yields
// 1, so standard output carries only results.
struct SelectionCommand {
    HostOptions host;
    std::string name, file;
    // 0 stands for no version asked for, which makes show print the latest.
    int64_t version = 0;
};

// Returns the exit code as well as printing, so a handler can report and leave in one return
// statement.
int failed(const std::string& command, const std::string& message)
{
    std::cerr << "velta selection " << command << ": " << message << "\n";
    return 1;
}

/// Runs `work` on a session of the command's working set; 1 when the set can't be had.
template <typename Work>
int withSession(const SelectionCommand& command, const std::string& name, Work work)
{
    std::string error;
    if (!command.host.check(error))
        return failed(name, error);
    // The session lives only for this call, so work must finish with it before returning and must
    // not keep the reference.
    host::data::Session session(command.host.aliases());
    return work(session);
}

int save(const SelectionCommand& command)
{
    // Binary mode keeps the bytes as they are, with no newline translation, since this same text
    // is what gets stored.
    std::ifstream in(command.file, std::ios::binary);
    if (!in)
        return failed("save", "cannot read " + command.file);
    const std::string document((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    // Parsing serves only as a check here: its result is dropped and the original text is stored.
    // It comes before the session is opened, so a malformed file never touches the working set.
    if (!query::parseSelection(document, error))
        return failed("save", command.file + ": " + error);
    return withSession(command, "save", [&](host::data::Session& session) {
        auto version
            = query::storeSelection(session, command.name, document, query::selectionOwner());
        if (!version.ok())
            return failed("save", version.status().message());
        std::cout << command.name << ": version " << *version << " saved\n";
        return 0;
    });
}

int list(const SelectionCommand& command)
{
    return withSession(command, "list", [&](host::data::Session& session) {
        // An empty store is not an error for list: it prints nothing and returns 0, whereas
        // versions and remove fail when the name they were given has no entry.
        auto stored = query::storedSelections(session);
        if (!stored.ok())
            return failed("list", stored.status().message());
        for (const auto& selection : *stored)
            std::cout << selection.name << "\t" << selection.owner << "\t" << selection.saved
                      << "\tversion " << selection.version << "\n";
        return 0;
    });
}

int show(const SelectionCommand& command)
{
    return withSession(command, "show", [&](host::data::Session& session) {
        // With --version 2 the call receives 2; with the option left out the field is 0 and the
        // call receives nullopt, meaning the latest.
        auto stored = query::storedSelection(session, command.name,
            command.version > 0 ? std::optional<int64_t>(command.version) : std::nullopt);
        if (!stored.ok())
            return failed("show", stored.status().message());
        // No newline is added, so redirecting the output to a file gives the document exactly as
        // it was returned.
        std::cout << stored->document;
        return 0;
    });
}

int versions(const SelectionCommand& command)
{
    return withSession(command, "versions", [&](host::data::Session& session) {
        auto stored = query::storedVersions(session, command.name);
        if (!stored.ok())
            return failed("versions", stored.status().message());
        // The query succeeds with no rows for an unknown name, so emptiness has to be tested apart
        // from the status.
        if (stored->empty())
            return failed("versions", "no selection " + command.name + " is stored");
        for (const auto& selection : *stored)
            std::cout << "version " << selection.version << "\t" << selection.owner << "\t"
                      << selection.saved << "\n";
        return 0;
    });
}

int remove(const SelectionCommand& command)
{
    return withSession(command, "remove", [&](host::data::Session& session) {
        auto removed = query::removeStoredSelection(session, command.name);
        if (!removed.ok())
            return failed("remove", removed.status().message());
        // Removing nothing counts as a failure, which lets a script notice a mistyped name.
        if (*removed == 0)
            return failed("remove", "no selection " + command.name + " is stored");
        // A count of 1 prints "1 version removed", and 3 prints "3 versions removed".
        std::cout << command.name << ": " << *removed << (*removed == 1 ? " version" : " versions")
                  << " removed\n";
        return 0;
    });
}

} // namespace

void addSelectionCommands(CLI::App& app, CommandContext& context)
{
    auto* parent = app.add_subcommand("selection",
        "The selections stored in the working set, which everyone who works on it finds "
        "(a table VLTSELS.DB of the working directory or database)");
    // Exactly one action must follow, so a bare "velta selection" is a parse error.
    parent->require_subcommand(1);
    // Does the wiring common to all the actions. It works with a plain function pointer because
    // the handlers share one signature, and it returns the subcommand with its options so that the
    // caller can attach further arguments.
    const auto add = [&](const char* name, const char* help, int (*run)(const SelectionCommand&)) {
        auto command = std::make_shared<SelectionCommand>();
        auto* sub = parent->add_subcommand(name, help);
        command->host.addTo(*sub, "w");
        // The callback's copy of the shared pointer keeps the options alive once the local ones
        // are gone; the parser writes into that same object.
        sub->callback([command, run, &context]() { context.exitCode = run(*command); });
        return std::make_pair(sub, command);
    };
    auto [saveCommand, saveOptions] = add("save",
        "Store a selection file under NAME: a name stored already gets a new version, the "
        "earlier ones kept",
        save);
    // Positional arguments are matched in the order they are added, so NAME must be registered
    // before FILE.
    saveCommand->add_option("NAME", saveOptions->name, "The selection's name")->required();
    saveCommand->add_option("FILE", saveOptions->file, "The selection file (.vsel)")->required();
    // The returned pair is dropped because list takes no arguments of its own; the callback still
    // owns the options.
    add("list",
        "List the stored selections: name, who saved its latest version, when, and "
        "its version",
        list);
    auto [showCommand, showOptions] = add(
        "show", "Print a stored selection's document (its latest version, or --version N)", show);
    showCommand->add_option("NAME", showOptions->name, "The selection's name")->required();
    // The check rejects 0 and negative numbers at parse time, so a 0 in the field can only mean
    // that the option was not given.
    showCommand->add_option("--version", showOptions->version, "The version to print")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    auto [versionsCommand, versionsOptions]
        = add("versions", "List every version of a stored selection, the latest first", versions);
    versionsCommand->add_option("NAME", versionsOptions->name, "The selection's name")->required();
    auto [removeCommand, removeOptions]
        = add("remove", "Remove a stored selection, every version of it", remove);
    removeCommand->add_option("NAME", removeOptions->name, "The selection's name")->required();
}

} // namespace app
