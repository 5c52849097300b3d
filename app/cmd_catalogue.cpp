// velta catalogue list|add|remove|describe|move, velta link and velta unlink: the
// catalogue, the links and the joins changed from the command line through the edits
// the catalogue form and the link maintenance form make, with the same rules, the same
// links rebuild and the same refusals.
#include "app/catalogue_password_prompt.h"
#include "app/host_options.h"
#include "catalogue/catalogue_edits.h"
#include "catalogue/links_rebuild.h"
#include "host/base/field_names.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "links/join_fields.h"
#include "links/link_edits.h"
#include "query/selection_query.h"
#include "query/working_table_schemas.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

namespace {

using catalogue::CatalogueRow;
using catalogue::Outcome;

// Turns each command line into a checked edit of the catalogue, its links or its joins. The parser
// fills one options object per command, and a callback hands it to that command's function, which
// makes a Run. Run::begin must succeed before anything else in Run but its messages is used: it
// opens the session, asks for the password for a writing command and reads the catalogue. Typed
// names are then matched to catalogued ones, the edit is made, its notices go to standard error
// and results to standard output. Adding and removing also rebuild the links before and after.
struct CatalogueOptions {
    HostOptions host;
    bool passwordStdin = false;
    std::vector<std::string> tables; // add, remove
    std::string table, otherTable; // describe and move; link and unlink both
    std::optional<std::string> description;
    std::string text;
    std::string direction;
    std::vector<std::string> joins; // FIELD1=FIELD2
};

/// One run of a command: its name for the messages, the session, the catalogue as read.
class Run {
public:
    // The options are kept by reference, so they must outlive the Run. The callbacks see to this
    // by holding them in a shared pointer while the command runs.
    Run(std::string name, const CatalogueOptions& options)
        : m_name(std::move(name))
        , m_options(options)
    {
    }

    /// Says what failed; the exit status 1.
    int fail(const std::string& message) const
    {
        // The status is handed back so that a caller can print the message and leave in one
        // statement.
        std::cerr << m_name << ": " << message << '\n';
        return 1;
    }
    /// The notices an edit gave, one a line.
    void print(const Outcome& outcome) const
    {
        for (const auto& notice : outcome.notices)
            std::cerr << m_name << ": " << notice.title << ": " << notice.text << '\n';
    }

    /// Opens the working directory and reads the catalogue. A command that `writes` is
    /// let in by the catalogue password, when one is set, and makes the working tables
    /// that are missing. Nullopt on success, else the exit status.
    std::optional<int> begin(bool writes)
    {
        std::string error;
        if (!m_options.host.check(error))
            return fail(error);
        // The session is made only after the host options pass their check, and everything below
        // works through it.
        m_session = std::make_unique<host::data::Session>(m_options.host.aliases());
        if (writes) {
            // The password comes before the working tables are made, so a refused command has
            // created nothing.
            if (const auto refused
                = askCataloguePassword(m_name, m_session->aliases().velta, m_options.passwordStdin))
                return refused;
            if (!catalogue::createWorkingTables(*m_session, error))
                return fail(error);
        }
        // Read after the missing tables are made, so a first writing command in a new directory
        // finds a catalogue to read.
        if (!catalogue::readCatalogue(*m_session, m_catalogue, error))
            return fail("the catalogue " + std::string(query::tables::Catalogue.path)
                + " cannot be read: " + error);
        return std::nullopt;
    }

    // Valid only after `begin` has made the session; before that the pointer is null.
    host::data::Session& session() { return *m_session; }
    // The rows as `begin` read them. An edit made later in the run does not show here, so names
    // have to be matched before the edit.
    const std::vector<CatalogueRow>& catalogue() const { return m_catalogue; }

    /// The catalogued name that `typed` means: the name itself, else with ".DB" added,
    /// else one of these without regard to case.
    std::optional<std::string> catalogued(const std::string& typed) const
    {
        // For example, "orders" gives the candidates "orders" and "orders.DB", while "orders.db"
        // contains a dot and stays the only one.
        std::vector<std::string> candidates {typed};
        if (typed.find('.') == std::string::npos)
            candidates.push_back(typed + ".DB");
        // The exact pass goes through all candidates before case is ignored. With ORDERS.DB and
        // Orders.DB both catalogued, in that order, "Orders" finds Orders.DB in the first pass,
        // though ORDERS.DB stands earlier and would match in the second.
        for (bool exact : {true, false}) {
            for (const auto& candidate : candidates) {
                for (const auto& row : m_catalogue) {
                    if (exact ? row.name == candidate
                              : host::toUpper(row.name) == host::toUpper(candidate))
                        return row.name;
                }
            }
        }
        return std::nullopt;
    }

    /// The catalogued names of the tables typed; nullopt, having said which is not
    /// catalogued, when one is not.
    std::optional<std::vector<std::string>> cataloguedTables(
        const std::vector<std::string>& tables) const
    {
        // One name for each typed one, in the same order and with repeats kept. `link` and
        // `unlink` rely on this when they take the names by position.
        std::vector<std::string> names;
        for (const auto& typed : tables) {
            const auto name = catalogued(typed);
            if (!name) {
                // The status from `fail` is dropped here; callers see the nullopt and return 1
                // themselves.
                fail(typed + " is not catalogued (`velta catalogue list` shows what is)");
                return std::nullopt;
            }
            names.push_back(*name);
        }
        return names;
    }

    /// The links rebuilt before a change when they are out of line with the catalogue, as
    /// a run killed between the change and its rebuild leaves them: a re-run completes the
    /// work. Nullopt on success, else the exit status.
    std::optional<int> completeLinks() const
    {
        // Stays 0 when the links were already in line, and then nothing is said about a rebuild.
        int64_t changed = 0;
        const Outcome outcome = catalogue::rebuildLinks(
            *m_session, [](std::string_view) {}, &changed);
        print(outcome);
        // The notices printed just above have already told why, so no further message is added.
        if (!outcome.done())
            return 1;
        if (changed > 0)
            std::cerr << m_name << ": the links were out of line with the catalogue (a change "
                      << "was stopped before it rebuilt them): rebuilt\n";
        return std::nullopt;
    }

    /// Brings the links into line with the catalogue, as the catalogue form does when it
    /// closes. The exit status.
    int rebuild() const
    {
        // A failure here gives status 1 but does not undo the edit made before it. The next add or
        // remove calls `completeLinks` first and so takes up the unfinished rebuild.
        const Outcome outcome = catalogue::rebuildLinks(*m_session, [](std::string_view) {});
        print(outcome);
        return outcome.done() ? 0 : 1;
    }

private:
    // Leads every message, so it holds the full command as typed, such as "velta catalogue add".
    std::string m_name;
    const CatalogueOptions& m_options;
    std::unique_ptr<host::data::Session> m_session;
    std::vector<CatalogueRow> m_catalogue;
};

// Prints the catalogue without changing anything, so `begin` is called with false: no password is
// asked for and no working table is made.
int list(const CatalogueOptions& options)
{
    Run run("velta catalogue list", options);
    // When the check fails, this block is passed over and `begin` makes the same check again and
    // reports the failure.
    if (std::string error; options.host.check(error)) {
        // Nothing is catalogued where there is no catalogue: how to make one is said.
        host::data::Session session(options.host.aliases());
        const auto catalogue = session.resolve(query::tables::Catalogue.path);
        // Only a path that resolves but has no table is the case of a missing catalogue. A path
        // that doesn't resolve goes on to `begin`, which reports it.
        if (catalogue && !catalogue->exists) {
            std::cerr << "velta catalogue list: " << query::workingSetName(options.host.aliases())
                      << " has no catalogue (VLTTBLS.DB) yet: velta import FILE... --catalogue "
                         "makes one of the tables it imports, velta catalogue add TABLE... of "
                         "tables already there\n";
            // A working set without a catalogue is not an error for a listing, so the status is 0
            // and standard output stays empty.
            return 0;
        }
    }
    if (const auto failed = run.begin(false))
        return *failed;
    for (const auto& row : run.catalogue())
        std::cout << row.name << '\t' << row.description << '\n';
    return 0;
}

/// Why the catalogue form would not offer the working directory's `typed` table, or
/// nullopt when it would; `fileName` gets the file's own name.
std::optional<std::string> notOffered(Run& run, const std::string& typed, std::string& fileName)
{
    // The tests run from the plainest to the most particular: the file must exist before its name
    // is judged, and the first one that fails gives the reason. The text has no closing remark
    // because `add` appends "; nothing was added".
    const auto resolved = run.session().resolve(typed);
    if (!resolved || !resolved->exists)
        return "there is no table " + typed + " in the working directory";
    // Set before the remaining tests, so their messages show the file's own spelling and not the
    // typed one.
    fileName = resolved->fileName;
    if (!host::data::matchesWildcard(fileName, "*.db?"))
        return fileName + ": the catalogue takes tables whose files end in .DB";
    if (!catalogue::isOffered(run.session(), fileName))
        return fileName + " does not open as a table";
    if (!catalogue::fitsCatalogue(fileName))
        return fileName + ": a catalogued table's name may have at most "
            + std::to_string(catalogue::MaxTableNameLength)
            + " characters; rename its file (velta import --name NAME names a new table)";
    if (const std::string fault = host::queryTableNameFault(fileName); !fault.empty())
        return fileName + ": " + fault + ", which the query text can't carry; rename its file";
    // `catalogued` may also return a row that differs only in case, so its answer is compared with
    // the file name: only a row of exactly this name counts as catalogued already.
    if (run.catalogued(fileName) == fileName)
        return fileName + " is catalogued already";
    return std::nullopt;
}

// Checks all the tables, adds them in one call and then rebuilds the links. The first table that
// is refused ends the run before any row is written.
int add(const CatalogueOptions& options)
{
    Run run("velta catalogue add", options);
    // One description can't serve several tables. This is a usage error, status 2, found before
    // the session is opened or a password asked for.
    if (options.description && options.tables.size() != 1) {
        std::cerr << "velta catalogue add: --desc needs exactly one table\n";
        return 2;
    }
    if (const auto failed = run.begin(true))
        return *failed;
    // Done before the new rows go in, so links left behind by a stopped run are reported as such
    // and not mixed up with this change.
    if (const auto failed = run.completeLinks())
        return *failed;
    // Every table is checked before any is added.
    std::vector<CatalogueRow> rows;
    for (const auto& typed : options.tables) {
        std::string fileName;
        if (const auto why = notOffered(run, typed, fileName))
            return run.fail(*why + "; nothing was added");
        // A given description is cut here, so the row holds the same text that is printed at the
        // end. Without --desc the file name supplies it.
        const std::string description = options.description
            ? catalogue::cutDescription(*options.description)
            : catalogue::defaultDescription(fileName);
        // Two typed names can mean one file, for instance the same name given twice. `notOffered`
        // can't see this, since it looks only at the catalogue as read, so the rows gathered so
        // far are searched too.
        bool repeated = false;
        for (const auto& row : rows)
            repeated = repeated || row.name == fileName;
        if (!repeated)
            rows.push_back({fileName, description});
    }
    // Filled by `addTables`. A single name in it makes the command fail, even when the outcome
    // itself is done.
    std::vector<std::string> left;
    const Outcome outcome = catalogue::addTables(run.session(), rows, left);
    run.print(outcome);
    if (!outcome.done() || !left.empty())
        return 1;
    for (const auto& row : rows)
        std::cout << row.name << ": catalogued as \"" << row.description << "\"\n";
    // The tables are catalogued by now, so the exit status tells only whether the links followed.
    return run.rebuild();
}

// Takes the tables out in one call, then rebuilds the links so that they match the smaller
// catalogue.
int remove(const CatalogueOptions& options)
{
    Run run("velta catalogue remove", options);
    if (const auto failed = run.begin(true))
        return *failed;
    if (const auto failed = run.completeLinks())
        return *failed;
    // One name that is not catalogued stops the command before any table is removed, so a mistyped
    // list leaves the catalogue as it was.
    const auto names = run.cataloguedTables(options.tables);
    if (!names)
        return 1;
    const Outcome outcome = catalogue::removeTables(run.session(), *names);
    run.print(outcome);
    if (!outcome.done())
        return 1;
    return run.rebuild();
}

// Sets the text of one row. No links rebuild is made here, unlike in `add` and `remove`, as the
// set of catalogued tables stays the same.
int describe(const CatalogueOptions& options)
{
    Run run("velta catalogue describe", options);
    if (const auto failed = run.begin(true))
        return *failed;
    // The single name goes through the same lookup as a list, so `front()` is there whenever the
    // result is not nullopt.
    const auto names = run.cataloguedTables({options.table});
    if (!names)
        return 1;
    const Outcome outcome = catalogue::describeTable(run.session(), names->front(), options.text);
    run.print(outcome);
    if (!outcome.done())
        return 1;
    // The cut is worked out once more just to tell the user when the text was too long. It is a
    // notice, not a failure: the status stays 0.
    const std::string kept = catalogue::cutDescription(options.text);
    if (kept != options.text)
        std::cerr << "velta catalogue describe: a description has at most "
                  << catalogue::MaxDescriptionLength << " characters: \"" << kept << "\" is kept\n";
    return 0;
}

// Moves one row by one place; like `describe`, it makes no links rebuild.
int move(const CatalogueOptions& options)
{
    Run run("velta catalogue move", options);
    if (const auto failed = run.begin(true))
        return *failed;
    const auto names = run.cataloguedTables({options.table});
    if (!names)
        return 1;
    // The parser accepts only "up" and "down", so whatever is not "up" here is "down". A further
    // direction would need a change in both places.
    const bool up = options.direction == "up";
    const Outcome outcome = catalogue::moveTable(
        run.session(), names->front(), up ? catalogue::Direction::Up : catalogue::Direction::Down);
    run.print(outcome);
    return outcome.done() ? 0 : 1;
}

/// The field of the table that `typed` names (its own spelling, else without regard to
/// case); nullopt, having said why, when there is none.
std::optional<std::string> fieldOf(Run& run, const std::string& table, const std::string& typed)
{
    // The table is opened for its schema alone; no row is read.
    host::data::TCursor cursor(run.session());
    if (!cursor.open(table)) {
        run.fail(table + " does not open as a table: " + cursor.status().message());
        return std::nullopt;
    }
    // All fields are tried for an exact match before case is ignored, so a field spelled just as
    // typed wins over an earlier one that differs only in case.
    for (bool exact : {true, false}) {
        for (const auto& field : cursor.schema().fields) {
            if (exact ? field.name == typed : host::toUpper(field.name) == host::toUpper(typed))
                return field.name;
        }
    }
    run.fail(table + " has no field " + typed);
    return std::nullopt;
}

// Records field pairs between two catalogued tables. The syntax is checked first, then the names
// and fields, and only when every pair is usable are the links rebuilt and the joins recorded. A
// bad pair therefore stops the command before any join is written.
int link(const CatalogueOptions& options)
{
    Run run("velta link", options);
    std::vector<std::pair<std::string, std::string>> typedJoins;
    for (const auto& join : options.joins) {
        // The text is split at the first equals sign. "CustomerId=Id" has it at 10 and gives
        // "CustomerId" and "Id". "=Id" (position 0) and "Id=" (position 2, with 2 + 1 equal to the
        // length 3) lack a side and are refused.
        const auto equals = join.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == join.size()) {
            std::cerr << "velta link: --on takes FIELD1=FIELD2, not " << join << '\n';
            return 2;
        }
        typedJoins.emplace_back(join.substr(0, equals), join.substr(equals + 1));
    }
    // Comes after the parsing, so a malformed --on asks for no password and makes no working
    // table.
    if (const auto failed = run.begin(true))
        return *failed;
    const auto names = run.cataloguedTables({options.table, options.otherTable});
    if (!names)
        return 1;
    // Both are references into `names`, which has to stay alive and unchanged for the rest of the
    // function.
    const std::string& table1 = (*names)[0];
    const std::string& table2 = (*names)[1];
    // The catalogued spellings are compared, so "orders" and "ORDERS.DB" count as the same table
    // when both lead to one row.
    if (table1 == table2)
        return run.fail("a table is not linked to itself");
    std::vector<links::FieldPair> fields;
    for (const auto& [typed1, typed2] : typedJoins) {
        const auto field1 = fieldOf(run, table1, typed1);
        // The second field is looked up only when the first was found. An unknown first field
        // leaves this empty too, so one test covers both, and `fieldOf` has already said which was
        // missing.
        const auto field2 = field1 ? fieldOf(run, table2, typed2) : std::nullopt;
        if (!field2)
            return 1;
        // A pair that no query could use is not recorded.
        if (const std::string fault
            = links::joinFieldsFault(run.session(), table1, *field1, table2, *field2);
            !fault.empty())
            return run.fail("Invalid Join Fields: " + fault);
        fields.push_back({*field1, *field2});
    }
    // As Define Multi-Tables Links does before the link form opens: every pair has its row.
    if (const int rebuilt = run.rebuild(); rebuilt != 0)
        return rebuilt;
    // The joins are kept under the pair in the order `orderPair` gives, whatever order was typed;
    // `unlink` uses the same function to find them again.
    const links::TablePair pair = links::orderPair(table1, table2);
    // The fields have to change sides with their tables. If B and A are typed with x=y and A comes
    // first in the pair, then x belongs to B and the recorded pair must be y=x.
    if (pair.first != table1) {
        for (auto& field : fields)
            std::swap(field.first, field.second);
    }
    const Outcome outcome = links::recordJoins(run.session(), pair.first, pair.second, fields);
    run.print(outcome);
    if (!outcome.done())
        return run.fail("no join field was recorded for " + pair.first + "+" + pair.second);
    // Printed in the recorded order, so a line may show the tables and fields the other way round
    // from the command line.
    for (const auto& field : fields)
        std::cout << pair.first << "+" << pair.second << ": " << field.first << "=" << field.second
                  << '\n';
    return 0;
}

// Removes all join field pairs of two tables. The two names may be typed in either order, as they
// are put into the order `link` records them under.
int unlink(const CatalogueOptions& options)
{
    Run run("velta unlink", options);
    if (const auto failed = run.begin(true))
        return *failed;
    const auto names = run.cataloguedTables({options.table, options.otherTable});
    if (!names)
        return 1;
    const links::TablePair pair = links::orderPair((*names)[0], (*names)[1]);
    int64_t removed = 0;
    const Outcome outcome = links::removeJoins(run.session(), pair, removed);
    // A pair without joins comes back as a refusal with this one notice and nothing removed. It is
    // recognised by the notice's title, so that title and this text have to stay the same; any
    // other refusal is printed and fails.
    if (outcome.status == catalogue::Status::Refused && removed == 0 && outcome.notices.size() == 1
        && outcome.notices.front().title == "Qlocate failed") {
        std::cerr << "velta unlink: " << pair.first << "+" << pair.second
                  << " has no join fields; nothing was removed\n";
        // The wanted state already holds, so the status is 0 and a script can repeat the command.
        return 0;
    }
    run.print(outcome);
    if (!outcome.done())
        return 1;
    std::cout << pair.first << "+" << pair.second << ": " << removed << " join field"
              << (removed == 1 ? "" : "s") << " removed\n";
    return 0;
}

/// The options every command that changes the tables takes.
void addWriteOptions(CLI::App& command, CatalogueOptions& options)
{
    options.host.addTo(command, "wa");
    command.add_flag("--password-stdin", options.passwordStdin,
        "Read the catalogue password, when one is set, as one line from standard input");
}

} // namespace

// Registers the commands; nothing runs until the parser calls a callback. `link` and `unlink` hang
// from the application itself, the others from `catalogue`. The context is captured by reference
// and must still exist when the parser runs.
void addCatalogueCommands(CLI::App& app, CommandContext& context)
{
    auto* catalogueCommand = app.add_subcommand("catalogue",
        "Keep the catalogue of queryable tables as the Table Maintenance form does: list, "
        "add, remove, describe and move tables; adding and removing rebuild the links");
    catalogueCommand->require_subcommand(1);

    // Makes a subcommand with its own options and returns both, so that each block below can bind
    // arguments to them. The callback stores the function's result as the exit code.
    const auto command = [&context](CLI::App& parent, const std::string& name,
                             const std::string& help, int (*run)(const CatalogueOptions&)) {
        // The callback shares ownership of the options, which keeps them alive after this function
        // returns. The parser also writes through references into them, so they must not be moved
        // or copied elsewhere.
        auto options = std::make_shared<CatalogueOptions>();
        auto* sub = parent.add_subcommand(name, help);
        sub->callback([options, run, &context] { context.exitCode = run(*options); });
        return std::make_pair(sub, options);
    };

    {
        auto [sub, options] = command(*catalogueCommand, "list",
            "Print the catalogued tables in the order the main form offers them: the name, "
            "a tab, the description",
            list);
        // A read-only command: it takes neither the password flag nor the other options that
        // `addWriteOptions` adds.
        options->host.addTo(*sub, "w");
    }
    {
        auto [sub, options] = command(*catalogueCommand, "add",
            "Catalogue tables of the working directory, at the end, each described by its "
            "name without extension or by --desc",
            add);
        sub->add_option("TABLE", options->tables, "Tables (.DB is added to a name without one)")
            ->required();
        // Bound to an optional, so `add` can tell a description that was not given, which calls
        // for the default, from one that was.
        sub->add_option("--desc", options->description,
               "The description (one table only; at most 20 characters are kept)")
            ->type_name("TEXT");
        addWriteOptions(*sub, *options);
    }
    {
        auto [sub, options]
            = command(*catalogueCommand, "remove", "Take tables out of the catalogue", remove);
        sub->add_option("TABLE", options->tables, "Catalogued tables")->required();
        addWriteOptions(*sub, *options);
    }
    {
        auto [sub, options] = command(*catalogueCommand, "describe",
            "Set a catalogued table's description (at most 20 characters are kept)", describe);
        sub->add_option("TABLE", options->table, "A catalogued table")->required();
        sub->add_option("TEXT", options->text, "The description")->required();
        addWriteOptions(*sub, *options);
    }
    {
        auto [sub, options] = command(*catalogueCommand, "move",
            "Move a catalogued table one place up or down the order the main form offers", move);
        sub->add_option("TABLE", options->table, "A catalogued table")->required();
        // This check is what lets `move` treat each value other than "up" as "down".
        sub->add_option("DIRECTION", options->direction, "up or down")
            ->required()
            ->check(CLI::IsMember({"up", "down"}));
        addWriteOptions(*sub, *options);
    }
    {
        auto [sub, options] = command(app, "link",
            "Join two catalogued tables on field pairs, as the link form's Link does: "
            "FIELD1 of TABLE1 to FIELD2 of TABLE2",
            link);
        sub->add_option("TABLE1", options->table, "A catalogued table")->required();
        sub->add_option("TABLE2", options->otherTable, "Another catalogued table")->required();
        // Each use adds one entry to the vector, and `link` checks the form of each entry, since
        // the parser takes any text here.
        sub->add_option("--on", options->joins, "A field pair, FIELD1=FIELD2 (repeatable)")
            ->required()
            ->type_name("FIELD1=FIELD2");
        addWriteOptions(*sub, *options);
    }
    {
        auto [sub, options] = command(app, "unlink",
            "Remove every join field pair of two catalogued tables, as the link form's "
            "Un-Link does",
            unlink);
        sub->add_option("TABLE1", options->table, "A catalogued table")->required();
        sub->add_option("TABLE2", options->otherTable, "Another catalogued table")->required();
        addWriteOptions(*sub, *options);
    }
}

} // namespace app
