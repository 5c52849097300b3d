// velta import: tables from CSV and JSON files and from the tables of SQLite databases,
// named for the catalogue, with a line per table that shows the types it got; with
// --catalogue, catalogued and linked along the database's foreign keys.
#include "app/catalogue_password_prompt.h"
#include "app/host_options.h"
#include "app/import_staging.h"
#include "catalogue/catalogue_edits.h"
#include "catalogue/links_rebuild.h"
#include "host/base/text.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/file/output_file.h"
#include "host/data/import/sqlite_import.h"
#include "host/data/import/table_import.h"
#include "host/data/import/table_names.h"
#include "links/join_fields.h"
#include "links/link_edits.h"
#include "query/working_table_schemas.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace app {

namespace {

using host::data::DatabaseImport;
using host::data::FileImport;
using host::data::ImportedTable;
using host::data::ImportFormat;

// Holds the options as typed. importOptions turns the ones that concern reading into the
// importer's form; the rest steer runImport.
struct ImportCommand {
    HostOptions host;
    std::vector<std::string> files;
    std::string name;
    std::string delimiter, encoding, dateOrder, decimal;
    std::vector<std::string> nulls, types, tables;
    bool replace = false, catalogue = false, dryRun = false, passwordStdin = false;
};

/// One table to make: from a file, or from a table of a database.
struct Planned {
    // Either `file` or `database` is set, and that choice decides how the table is run and named.
    // Several entries share one DatabaseImport when they come from the same input, with
    // `sourceTable` telling them apart.
    std::string input; // the file as given
    std::shared_ptr<FileImport> file;
    std::shared_ptr<DatabaseImport> database;
    std::string sourceTable; // of the database
    std::string target; // the table's file name in the working directory
};

constexpr std::string_view Command = "velta import: ";

// Status 2 is for a command line that makes no sense as typed; `failed` gives 1 for work that
// could not be done.
int usage(const std::string& message)
{
    std::cerr << Command << message << "\n";
    return 2;
}

int failed(const std::string& message)
{
    std::cerr << Command << message << "\n";
    return 1;
}

/// The options as the import takes them; false (a usage error said) when one is bad.
bool importOptions(const ImportCommand& command, host::data::ImportOptions& options)
{
    if (!command.delimiter.empty()) {
        const std::string& d = command.delimiter;
        // A tab can be given as a backslash and "t", as the word "tab" in any case, or as the
        // character itself through the next branch. Quote and line ends are refused because CSV
        // gives them a meaning of their own, and so is a character that takes more than one byte.
        if (d == "\\t" || host::equalsIgnoreCase(d, "tab"))
            options.delimiter = '\t';
        else if (d.size() == 1 && d != "\"" && d != "\r" && d != "\n")
            options.delimiter = d[0];
        else {
            usage("--delimiter takes one character (\",\", \";\", \"|\", or tab as \"\\t\")");
            return false;
        }
    }
    options.encoding = command.encoding;
    options.nullMarkers = command.nulls;
    if (!command.dateOrder.empty()) {
        // Month first is what remains after the two tests. The membership check on --date-order in
        // addImportCommand has let only "dmy", "mdy" and "ymd" through, in any case, hence the
        // lowering.
        const std::string order = host::toLower(command.dateOrder);
        options.dateOrder = order == "dmy" ? host::data::DateOrder::DayMonthYear
            : order == "ymd"               ? host::data::DateOrder::YearMonthDay
                                           : host::data::DateOrder::MonthDayYear;
    }
    if (!command.decimal.empty())
        options.decimalPoint = command.decimal[0];
    // A delimiter of 0 means none was given, and then there is nothing to compare: `--decimal ,`
    // alone passes, while `--decimal ,` with `--delimiter ,` is refused.
    if (options.delimiter != 0 && options.delimiter == options.decimalPoint) {
        usage("--delimiter and --decimal can't be the same character");
        return false;
    }
    for (const auto& type : command.types) {
        // The last sign splits, unlike in `velta link`, so a field name may contain one: "A=B=I"
        // is field "A=B" with type "I". An empty field or type is refused.
        const size_t equals = type.rfind('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == type.size()) {
            usage("--type takes FIELD=TYPE (Id=I, Name=A40, Seq=I* for a key field): " + type);
            return false;
        }
        options.types.emplace_back(type.substr(0, equals), type.substr(equals + 1));
    }
    options.replace = command.replace;
    options.dryRun = command.dryRun;
    return true;
}

std::string fieldsText(const ImportedTable& table)
{
    std::string out;
    for (const auto& field : table.fields) {
        // The key is a list of field names in the schema, so membership is looked up by name and
        // shown as a star after the type.
        const bool key = std::find(table.schema.key.begin(), table.schema.key.end(), field.def.name)
            != table.schema.key.end();
        out += (out.empty() ? "" : ", ") + field.def.name + " " + field.def.typeSpec()
            + (key ? "*" : "") + (field.note.empty() ? "" : " (" + field.note + ")");
    }
    return out;
}

std::string counted(int64_t count, const std::string& what)
{
    // Adds an "s" for any count but 1, 0 included, so `what` must form its plural that way: "1
    // row", "0 rows".
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::string delimiterText(char delimiter)
{
    // A comma, or 0 when there is no delimiter to tell of, adds nothing to the table's line; other
    // characters are worth showing because the user may not expect them.
    switch (delimiter) {
    case 0:
    case ',':
        return "";
    case '\t':
        return " (fields separated by tabs)";
    default:
        return std::string(" (fields separated by \"") + delimiter + "\")";
    }
}

/// Prints the notices of a catalogue or links edit; true when it was done.
bool edited(const catalogue::Outcome& outcome)
{
    // Printed before the result is looked at, so the notices of a successful edit are shown too.
    for (const auto& notice : outcome.notices)
        std::cerr << Command << notice.title << ": " << notice.text << "\n";
    return outcome.done();
}

/// The join field pairs the joins table holds for the pair, in key order; nullopt, having
/// said why, when the links or the joins table can't be read.
std::optional<std::vector<links::FieldPair>> joinFields(
    host::data::Session& session, const links::TablePair& pair)
{
    catalogue::Outcome outcome;
    const int64_t seq = links::linkSequence(session, pair.first, pair.second, outcome);
    if (seq <= 0) {
        edited(outcome);
        return std::nullopt;
    }
    host::data::TCursor joins(session);
    std::vector<links::FieldPair> fields;
    if (joins.open(query::tables::Joins.path) && joins.setRange({host::data::Value(seq)})
        && joins.nRecords() > 0) {
        do {
            fields.push_back({joins.value(query::tables::FldLink1).display(),
                joins.value(query::tables::FldLink2).display()});
        } while (joins.nextRecord());
    }
    if (!joins.status().message().empty()) {
        failed(std::string(query::tables::Joins.path) + ": " + joins.status().message());
        return std::nullopt;
    }
    return fields;
}

/// The links table's rows: one per pair of catalogued tables after a rebuild.
int64_t linkRows(host::data::Session& session)
{
    host::data::TCursor links(session);
    // A table that does not open counts as 0; the number is used for the summary line only.
    return links.open(query::tables::Links.path) ? links.nRecords() : 0;
}

/// True when both hold the same field pairs, in any order.
bool sameFields(std::vector<links::FieldPair> a, std::vector<links::FieldPair> b)
{
    // Taken by value, the lists can be sorted without changing the caller's. {A=X, B=Y} equals
    // {B=Y, A=X}, but A=X does not equal X=A, so both lists must be in the pair's stored order.
    // Lists of different lengths are unequal, as the four-iterator std::equal checks both ends.
    const auto key = [](const links::FieldPair& p) { return std::tie(p.first, p.second); };
    const auto less
        = [&key](const links::FieldPair& x, const links::FieldPair& y) { return key(x) < key(y); };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [&key](const links::FieldPair& x, const links::FieldPair& y) { return key(x) == key(y); });
}

/// The tables made, catalogued at the end of the catalogue (those it holds already stay
/// where they are), the links rebuilt as the catalogue form does when it closes, and each
/// foreign key of the databases recorded as the join of its pair, as Link does. The exit
/// status.
int catalogueTables(host::data::Session& session, const std::vector<Planned>& planned,
    const std::vector<catalogue::CatalogueRow>& rows,
    const std::map<std::pair<std::string, std::string>, std::string>& made, bool anyDatabase)
{
    std::vector<catalogue::CatalogueRow> present;
    std::string error;
    if (!catalogue::createWorkingTables(session, error))
        return failed(error);
    if (!catalogue::readCatalogue(session, present, error))
        return failed("the catalogue " + std::string(query::tables::Catalogue.path)
            + " cannot be read: " + error);
    std::vector<catalogue::CatalogueRow> added;
    for (const auto& row : rows) {
        const bool there = std::any_of(present.begin(), present.end(),
            [&row](const catalogue::CatalogueRow& other) { return other.name == row.name; });
        if (!there)
            added.push_back(row);
    }
    std::vector<std::string> left;
    if (!edited(catalogue::addTables(session, added, left)) || !left.empty())
        return 1;
    if (!edited(catalogue::rebuildLinks(session, [](std::string_view) {})))
        return 1;

    // One join per pair: the first foreign key between two tables; a pair that joins on
    // other fields already keeps them.
    std::vector<std::string> skipped;
    std::set<std::pair<std::string, std::string>> pairs;
    std::set<const DatabaseImport*> seen;
    int64_t joins = 0;
    for (const auto& table : planned) {
        if (!table.database || !seen.insert(table.database.get()).second)
            continue;
        for (const auto& key : table.database->foreignKeys()) {
            const auto child = made.find({table.input, host::toLower(key.table)});
            const auto parent = made.find({table.input, host::toLower(key.parent)});
            const std::string what = key.table + " -> " + key.parent;
            if (child == made.end() || parent == made.end())
                continue; // a table left out
            if (child->second == parent->second) {
                skipped.push_back(what + ": a table that refers to itself");
                continue;
            }
            const links::TablePair pair = links::orderPair(child->second, parent->second);
            if (!pairs.insert({pair.first, pair.second}).second) {
                skipped.push_back(what + ": the pair joins on an earlier foreign key");
                continue;
            }
            std::vector<links::FieldPair> fields;
            for (size_t i = 0; i < key.fields.size(); ++i) {
                if (pair.first == child->second)
                    fields.push_back({key.fields[i], key.parentFields[i]});
                else
                    fields.push_back({key.parentFields[i], key.fields[i]});
            }
            // A key whose fields no query could join on (a number to a text) is left out.
            std::string fault;
            for (const auto& field : fields) {
                if (fault.empty())
                    fault = links::joinFieldsFault(
                        session, pair.first, field.first, pair.second, field.second);
            }
            if (!fault.empty()) {
                skipped.push_back(what + ": " + fault);
                continue;
            }
            const auto joined = joinFields(session, pair);
            if (!joined)
                return 1;
            if (!joined->empty()) {
                if (!sameFields(*joined, fields))
                    skipped.push_back(what + ": the pair joins on other fields already");
                continue;
            }
            const catalogue::Outcome outcome
                = links::recordJoins(session, pair.first, pair.second, fields);
            if (!edited(outcome))
                return failed("no join field was recorded for " + pair.first + "+" + pair.second);
            joins += static_cast<int64_t>(fields.size());
        }
    }
    std::cout << "VLTTBLS.DB: " << counted(static_cast<int64_t>(added.size()), "table")
              << " catalogued; VLTLINKS.DB: " << counted(linkRows(session), "pair");
    if (anyDatabase)
        std::cout << "; VLTJOINS.DB: " << counted(joins, "field pair") << " from foreign keys";
    std::cout << "\n";
    for (const auto& reason : skipped)
        std::cout << "not linked: " << reason << "\n";
    return 0;
}

/// True when `field` is one of `fields`, without regard to case.
bool hasField(const std::vector<std::string>& fields, std::string_view field)
{
    return std::any_of(fields.begin(), fields.end(),
        [&field](const std::string& name) { return host::equalsIgnoreCase(name, field); });
}

/// Gives the tables of the databases the types --type names for them: TABLE.FIELD, or
/// FIELD when the run imports one table of a database. Every --type must name a field of
/// a file (`fileFields`) or of a table imported. The exit status: 0 when all is well.
int giveDatabaseTypes(const std::vector<Planned>& planned,
    const std::vector<std::pair<std::string, std::string>>& types,
    const std::vector<std::string>& fileFields)
{
    const auto databaseTables = std::count_if(planned.begin(), planned.end(),
        [](const Planned& table) { return table.database != nullptr; });
    std::string error;
    for (const auto& [name, spec] : types) {
        bool known = hasField(fileFields, name);
        for (const auto& table : planned) {
            if (!table.database)
                continue;
            const auto fields = table.database->fieldNames(table.sourceTable);
            const std::string& source = table.sourceTable;
            std::string field = name;
            if (name.size() > source.size() && name[source.size()] == '.'
                && host::equalsIgnoreCase(std::string_view(name).substr(0, source.size()), source)
                && hasField(fields, name.substr(source.size() + 1)))
                field = name.substr(source.size() + 1);
            else if (!hasField(fields, name))
                continue;
            else if (databaseTables > 1)
                return usage("--type " + name + "=" + spec + ": more than one table of a database "
                    + "is imported; --type TABLE." + name + "=" + spec + " names the table");
            if (!table.database->giveType(source, field, spec, error))
                return failed(error);
            known = true;
        }
        if (!known)
            return failed("--type " + name + "=" + spec + ": no file or table imported has a field "
                + name + " (TABLE.FIELD names the field of a database's table)");
    }
    return 0;
}

/// Why --replace can't replace the file at `path` (a directory, a FIFO, a device), or
/// empty when it can: a table file, or a symbolic link to one (whose target is replaced).
std::string unreplaceable(const std::filesystem::path& path)
{
    auto target = host::data::files::outputTarget(path);
    if (!target.ok())
        return target.status().message() + ": --replace replaces only a table's file";
    if (target->inPlace)
        return target->path.string()
            + " is no regular file: --replace replaces only a table's file";
    return {};
}

int runImport(const ImportCommand& command)
{
    host::data::ImportOptions options;
    if (!importOptions(command, options))
        return 2;
    if (command.passwordStdin
        && std::find(command.files.begin(), command.files.end(), "-") != command.files.end())
        return usage("--password-stdin and - can't both read standard input");
    std::string error;
    if (!command.host.check(error))
        return failed(error);
    host::data::Session session(command.host.aliases());
    // Every table of the run is built aside and put in place with the others at the end,
    // so that a run that fails or is killed leaves all of its tables or none.
    ImportStaging staging;
    if (!command.dryRun) {
        if (host::data::Status begun = staging.begin(session); !begun.ok())
            return failed(begun.message());
        std::istringstream recovered(staging.recovered());
        for (std::string line; std::getline(recovered, line);)
            std::cerr << Command << line << "\n";
    }
    host::data::Session& building = command.dryRun ? session : staging.session();

    // Every input opened and every name settled before any table is made.
    std::vector<Planned> planned;
    std::vector<std::string> fieldNames; // of the CSV and JSON files
    bool anyDatabase = false;
    for (const auto& input : command.files) {
        const ImportFormat format = host::data::importFormatOf(input);
        if (format == ImportFormat::Sqlite) {
            anyDatabase = true;
            auto database = std::make_shared<DatabaseImport>(building, options);
            if (!database->open(input, error))
                return failed(error);
            std::vector<std::string> chosen = command.tables;
            if (chosen.empty())
                chosen = database->tableNames();
            for (const auto& table : chosen) {
                if (!database->check(table, error))
                    return failed(error);
                // As the database names it.
                planned.push_back({input, nullptr, database, database->tableNamed(table), {}});
            }
            continue;
        }
        if (input == "-" && command.name.empty())
            return usage("standard input (-) needs --name NAME for its table");
        auto file = std::make_shared<FileImport>(building, options);
        if (!file->open(input, error))
            return failed(error);
        for (auto& field : file->fieldNames())
            fieldNames.push_back(std::move(field));
        planned.push_back({input, file, nullptr, {}, {}});
    }
    if (!command.tables.empty() && !anyDatabase)
        return usage("--table names tables of an SQLite database, and no FILE is one");
    if (const int status = giveDatabaseTypes(planned, options.types, fieldNames); status != 0)
        return status;
    if (!command.name.empty() && planned.size() != 1)
        return usage("--name needs exactly one table to make (one file, or one --table)");

    // Named among every table of each database, so that a table's name is the same
    // whichever of them are imported.
    std::vector<host::data::SourceName> sources;
    std::map<std::pair<std::string, std::string>, size_t> sourceIndex; // (input, table)
    for (const auto& table : planned) {
        if (!table.database) {
            sourceIndex[{table.input, {}}] = sources.size();
            sources.push_back({std::filesystem::path(table.input).stem().string(), {}});
            continue;
        }
        const auto names = table.database->tableNames();
        if (sourceIndex.count({table.input, names.front()}) > 0)
            continue;
        for (const auto& name : names) {
            sourceIndex[{table.input, name}] = sources.size();
            sources.push_back({name, std::filesystem::path(table.input).filename().string()});
        }
    }
    const std::vector<std::string> sourceNames = host::data::tableNamesFor(sources);
    for (auto& table : planned) {
        if (!command.name.empty()) {
            table.target = command.name;
            if (std::filesystem::path(table.target).extension().empty())
                table.target += ".DB";
            const auto at = session.resolve(table.target);
            if (!at)
                return failed("refused table name: " + command.name);
            const auto work = session.resolve(":WORK:" + table.target);
            if (!work || at->table().place() != work->table().place())

                return failed("--name " + command.name
                    + ": tables are made in the working directory (--work DIR); give the name "
                      "without an alias");
        } else {
            // Standard input always has --name.
            table.target = sourceNames[sourceIndex.at({table.input, table.sourceTable})];
        }
        if (command.catalogue && !catalogue::fitsCatalogue(table.target))
            return failed(table.target + ": the catalogue holds table names of at most "
                + std::to_string(catalogue::MaxTableNameLength)
                + " characters; --name gives a shorter name");
        const auto at = session.resolve(table.target);
        if (at && at->exists) {
            // What is no table's file is named as it is, with --replace or without: the
            // option would not replace it.
            const std::string why = at->home == host::data::TableRef::Home::Directory
                ? unreplaceable(at->full())
                : std::string();
            if (!why.empty() && (command.replace || !command.dryRun))
                return failed(why);
            if (!command.replace && !command.dryRun)
                return failed(
                    "a file is already there: " + at->full().string() + " (--replace replaces it)");
        }
    }

    if (command.catalogue && !command.dryRun) {
        if (const auto refused
            = askCataloguePassword("velta import", session.aliases().velta, command.passwordStdin))
            return *refused;
    }

    // The tables.
    std::vector<catalogue::CatalogueRow> rows;
    std::vector<std::string> lines, names;
    std::map<std::pair<std::string, std::string>, std::string> made; // (input, table) -> target
    for (const auto& table : planned) {
        ImportedTable imported;
        const bool ok = table.database
            ? table.database->run(table.sourceTable, table.target, imported, error)
            : table.file->run(table.target, imported, error);
        if (!ok)
            return failed(error);
        std::string from = table.input == "-" ? "standard input" : table.input;
        if (table.database)
            from += ", table " + table.sourceTable;
        const std::string name = command.dryRun ? table.target : imported.file.filename().string();
        lines.push_back(name + (command.dryRun ? " (dry run, nothing written)" : "") + ": "
            + counted(imported.rows, "row") + " from " + from + delimiterText(imported.delimiter)
            + "; " + fieldsText(imported) + "\n");
        names.push_back(name);
        const std::string description = table.database
            ? table.sourceTable
            : (table.input == "-" ? catalogue::defaultDescription(table.target)
                                  : std::filesystem::path(table.input).stem().string());
        rows.push_back({name, catalogue::cutDescription(description)});
        made[{table.input, host::toLower(table.sourceTable)}] = name;
    }
    if (!command.dryRun) {
        if (host::data::Status placed = staging.commit(names); !placed.ok())
            return failed(placed.message());
    }
    for (const auto& line : lines)
        std::cout << line;
    if (!command.catalogue || command.dryRun)
        return 0;
    return catalogueTables(session, planned, rows, made, anyDatabase);
}

} // namespace

void addImportCommand(CLI::App& app, CommandContext& context)
{
    auto import = std::make_shared<ImportCommand>();
    auto* command = app.add_subcommand("import",
        "Make tables from CSV or JSON files, or from the tables of an SQLite database, and "
        "print each table's fields with the types they got");
    command->add_option("FILE", import->files, "CSV, JSON or SQLite files; - is standard input")
        ->required();
    import->host.addTo(*command, "wa");
    import->host.makesSchema = true;
    command
        ->add_option("--name", import->name,
            "Table name in the working directory (default: made from the file's or the "
            "table's name, at most 12 characters); one table only")
        ->type_name("NAME");
    command->add_flag("--replace", import->replace, "Replace a table of the same name");
    command
        ->add_option("--delimiter", import->delimiter,
            "The character between fields of a CSV file (default: a comma, semicolon, tab or "
            "| found from the first lines; \\t for a tab)")
        ->type_name("C");
    command
        ->add_option("--encoding", import->encoding,
            "The text's encoding (default: UTF-8, or UTF-16 by its byte order mark)")
        ->type_name("ENCODING")
        ->check(CLI::IsMember({"utf-8", "latin1", "cp1252", "utf-16"}, CLI::ignore_case));
    command
        ->add_option("--null", import->nulls,
            "A text that is blank in every field (repeatable; default: NA, N/A and NULL are "
            "blank in a field that is not text)")
        ->type_name("TEXT");
    command
        ->add_option("--date-order", import->dateOrder,
            "How dates in numbers read, such as 3/4/2021 (default: as the values show, or "
            "text when they read both ways)")
        ->type_name("ORDER")
        ->check(CLI::IsMember({"dmy", "mdy", "ymd"}, CLI::ignore_case));
    command->add_option("--decimal", import->decimal, "The decimal point of numbers (default: .)")
        ->type_name("C")
        ->check(CLI::IsMember({".", ","}));
    command
        ->add_option("--type", import->types,
            "The type of a field, as a header cell NAME:TYPE gives it (repeatable; * after "
            "the type for a key field; TABLE.FIELD=TYPE for a database's table)")
        ->type_name("FIELD=TYPE");
    command
        ->add_option("--table", import->tables,
            "A table of an SQLite database to import (repeatable; default: every table)")
        ->type_name("NAME");
    command->add_flag("--catalogue", import->catalogue,
        "Also catalogue the tables made, and link them along the database's foreign keys");
    command->add_flag("--password-stdin", import->passwordStdin,
        "With --catalogue, read the catalogue password, when one is set, as one line from "
        "standard input");
    command->add_flag(
        "--dry-run", import->dryRun, "Read the files and print the tables' lines; make nothing");
    command->callback([import, &context]() { context.exitCode = runImport(*import); });
}

} // namespace app
