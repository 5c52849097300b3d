// velta qbe: runs a QBE text and writes the answer as CSV or XLSX, to standard output
// or a file.
#include "host/data/tcursor.h"
#include "host/qbe/query.h"
#include "host/report/csv.h"
#include "host/report/table_export.h"
#include "host_options.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace app {

namespace {

struct QbeOptions {
    HostOptions host;
    std::string file;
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
    if (format == host::report::ExportFormat::Csv) {
        if (host::report::writeCsv(cursor, std::cout))
            return true;
        error = "cannot write the answer: " + cursor.lastError();
        return false;
    }
    // A workbook is a zip file, which is written to a file first.
    const std::filesystem::path file = std::filesystem::temp_directory_path()
        / ("velta-qbe-" + std::to_string(getpid()) + ".xlsx");
    bool ok = host::report::exportTable(cursor, format, file, {}, error);
    if (ok) {
        std::ifstream in(file, std::ios::binary);
        std::cout << in.rdbuf();
        ok = in && std::cout;
        if (!ok)
            error = "cannot write the answer to standard output";
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return ok;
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
    std::string text;
    if (!readText(options.file, text)) {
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
    // An answer file outside the aliases' directories is read through a session of its own.
    std::optional<host::data::Session> fileSession;
    std::string readPath = answer.aliasPath;
    if (readPath.empty()) {
        const std::filesystem::path folder = answer.file.parent_path();
        fileSession.emplace(host::data::Aliases {folder, folder, folder});
        readPath = ":WORK:" + answer.file.filename().string();
    }
    host::data::TCursor cursor(fileSession ? *fileSession : session);
    if (!cursor.open(readPath)) {
        std::cerr << "velta qbe: cannot read the answer " << options.answer << ": "
                  << cursor.lastError() << "\n";
        return 1;
    }
    if (!writeAnswer(options, cursor, error)) {
        std::cerr << "velta qbe: " << error << "\n";
        return 1;
    }
    std::cout.flush();
    return 0;
}

} // namespace

void addQbeCommand(CLI::App& app, CommandContext& context)
{
    auto options = std::make_shared<QbeOptions>();
    CLI::App* command
        = app.add_subcommand("qbe", "Run a QBE query text and write the answer as CSV or XLSX");
    command->add_option("FILE", options->file, "The query text, or - for standard input")
        ->required();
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
