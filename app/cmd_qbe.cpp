// velta qbe: runs a QBE text, or the query that the main form's Query button composes
// from a saved selection, and writes the answer as CSV or XLSX, to standard output or a
// file.
#include "app/host_options.h"
#include "app/standard_output.h"
#include "host/data/cursor/tcursor.h"
#include "host/data/table.h"
#include "host/qbe/query.h"
#include "host/report/csv.h"
#include "host/report/table_export.h"
#include "host/ui/script.h"
#include "query/included_rows.h"
#include "query/query_composer.h"
#include "query/working_table_schemas.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace app {

namespace {

struct QbeOptions {
    HostOptions host;
    std::string file;
    std::string selection; // a selection file instead of a query text
    std::string answer = ":PRIV:__VELTA.DB";
    std::string format = "csv";
    std::string output; // empty: standard output
};

/// Writes the answer to standard output or the output file; the reason in `error`.
bool writeAnswer(const QbeOptions& options, host::data::TCursor& cursor, std::string& error)
{
    const auto format = options.format == "xlsx" ? host::report::ExportFormat::Xlsx
                                                 : host::report::ExportFormat::Csv;
    if (!options.output.empty())
        return host::report::exportTable(cursor, format, options.output, {}, error);
    std::string reason;
    if (format == host::report::ExportFormat::Csv) {
        if (host::report::writeCsv(cursor, std::cout) && flushStandardOutput(reason))
            return true;
        error = std::cout ? "cannot write the answer: " + cursor.status().message()
                          : "cannot write the answer to standard output: " + reason;
        return false;
    }
    // A workbook is a zip file, which is written to a file first.
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("velta-qbe-" + std::to_string(getpid()) + ".xlsx");
    bool ok = host::report::exportTable(cursor, format, file, {}, error);
    if (ok) {
        std::ifstream in(file, std::ios::binary);
        std::cout << in.rdbuf();
        ok = in && flushStandardOutput(reason);
        if (!ok)
            error = "cannot write the answer to standard output: " + reason;
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return ok;
}

/// A directory of its own for one run, removed with everything in it.
class ScratchDirectory {
public:
    ScratchDirectory()
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "velta-qbe-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchDirectory()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// The text that Query composes from the rows of a selection file that the query can
/// still take, with the links and joins as they stand. The rows go into an included-fields
/// table of a private directory of its own, so that the user's stays as it is. Boxes go
/// to standard error in the transcript's form, as for velta compose.
bool composeSelection(const QbeOptions& options, std::string& text)
{
    std::string error;
    const auto rows = query::readSelectionFile(options.selection, error);
    if (!rows) {
        std::cerr << "velta qbe: cannot open the selection " << options.selection << ": " << error
                  << "\n";
        return false;
    }
    host::data::Aliases aliases = options.host.aliases();
    host::data::Session session(aliases);
    std::vector<std::string> leftOut;
    const auto kept = query::availableRows(session, *rows, leftOut);
    for (std::size_t i = 0; i < leftOut.size(); ++i)
        std::cerr << (i == 0 ? "velta qbe: left out, no longer catalogued or no longer in its "
                               "table: "
                             : ", ")
                  << leftOut[i] << (i + 1 == leftOut.size() ? "\n" : "");
    const ScratchDirectory scratch;
    aliases.priv = scratch.path();
    host::data::Session composing(aliases);
    const auto& schema = query::tables::IncludedFields;
    host::data::Table table(composing);
    host::data::TCursor cursor(composing);
    bool filled = !scratch.path().empty() && table.attach(schema.path)
        && table.create(schema.creationFields(), schema.keyFields()) && cursor.open(schema.path)
        && cursor.edit();
    for (std::size_t i = 0; filled && i < kept.size(); ++i)
        filled = query::appendIncludedRow(cursor, kept[i].table, kept[i].field, kept[i].filter);
    if (!filled || !cursor.endEdit()) {
        std::cerr << "velta qbe: cannot write the included fields: " << cursor.status().message()
                  << "\n";
        return false;
    }
    cursor.close();
    query::QueryComposer composer(composing);
    query::ComposerHooks hooks;
    hooks.msgStop = [](std::string_view title, std::string_view box) {
        std::cerr << "stop " << host::ui::quote(title) << ' ' << host::ui::quote(box) << '\n';
    };
    if (!composer.compose(hooks))
        return false;
    if (composer.includedRows() == 0) {
        std::cerr << "velta qbe: the included field list is empty\n";
        return false;
    }
    if (composer.hasLineBreak()) {
        std::cerr << "velta qbe: a filter of the selection holds a line break\n";
        return false;
    }
    text = composer.text();
    return true;
}

bool readText(const std::string& file, std::string& text)
{
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return !std::cin.bad();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

/// Where the answer goes: an alias path (":PRIV:ANSWER.DB") as the engine names tables,
/// anything else a file path as typed, absolute or from the current directory (.DB is
/// added to a name without extension, as for table names).
struct AnswerTarget {
    std::string aliasPath; // empty for a file path
    std::filesystem::path file;
};

AnswerTarget answerTarget(const std::string& given)
{
    if (!given.empty() && given.front() == ':')
        return {given, {}};
    std::filesystem::path file = std::filesystem::absolute(given).lexically_normal();
    if (!file.has_extension())
        file += ".DB";
    return {{}, file};
}

int runQbe(const QbeOptions& options)
{
    std::string error;
    if (!options.host.check(error)) {
        std::cerr << "velta qbe: " << error << "\n";
        return 1;
    }
    if (options.format == "xlsx" && options.output.empty() && isatty(STDOUT_FILENO)) {
        std::cerr << "velta qbe: an XLSX answer goes to a file: give --output FILE or redirect "
                     "standard output\n";
        return 2;
    }
    if (options.file.empty() == options.selection.empty()) {
        std::cerr << "velta qbe: give a query text FILE or --selection FILE\n";
        return 2;
    }
    std::string text;
    if (!options.selection.empty()) {
        if (!composeSelection(options, text))
            return 1;
    } else if (!readText(options.file, text)) {
        std::cerr << "velta qbe: cannot read " << options.file << "\n";
        return 1;
    }
    const AnswerTarget answer = answerTarget(options.answer);
    if (std::error_code ec;
        answer.aliasPath.empty() && !std::filesystem::is_directory(answer.file.parent_path(), ec)) {
        std::cerr << "velta qbe: the answer's directory " << answer.file.parent_path().string()
                  << " does not exist\n";
        return 1;
    }
    host::data::Session session(options.host.aliases());
    host::qbe::Query query(session);
    const bool ran = query.readFromString(text)
        && (answer.aliasPath.empty() ? query.executeQBEIntoFile(answer.file)
                                     : query.executeQBE(answer.aliasPath));
    if (!ran) {
        std::cerr << "velta qbe: " << query.errorMessage() << "\n";
        return 1;
    }
    // The rows this run wrote, even when another run has renamed its answer over ours.
    host::data::TCursor cursor(session);
    if (!query.openAnswer(cursor)) {
        std::cerr << "velta qbe: cannot read the answer " << options.answer << ": "
                  << cursor.status().message() << "\n";
        return 1;
    }
    if (!writeAnswer(options, cursor, error)) {
        std::cerr << "velta qbe: " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

void addQbeCommand(CLI::App& app, CommandContext& context)
{
    auto options = std::make_shared<QbeOptions>();
    CLI::App* command
        = app.add_subcommand("qbe", "Run a QBE query text and write the answer as CSV or XLSX");
    auto* file
        = command->add_option("FILE", options->file, "The query text, or - for standard input");
    command
        ->add_option("--selection", options->selection,
            "A selection file the main form saved: runs the query that Query composes from its "
            "rows, the links and the joins")
        ->type_name("FILE")
        ->excludes(file);
    options->host.addTo(*command, "wp");
    command
        ->add_option("--answer", options->answer,
            "The answer table: a file path, or an alias path such as :PRIV:ANSWER.DB")
        ->type_name("PATH")
        ->capture_default_str();
    command->add_option("--format", options->format, "csv or xlsx")
        ->check(CLI::IsMember({"csv", "xlsx"}))
        ->capture_default_str();
    command->add_option("-o,--output", options->output,
        "The file to write the answer to (default: standard output)");
    command->callback([options, &context] { context.exitCode = runQbe(*options); });
}

} // namespace app
