// velta qbe: runs a QBE text and prints the answer as CSV.
#include "host/data/tcursor.h"
#include "host/qbe/query.h"
#include "host/report/csv.h"
#include "host_options.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

namespace app {

namespace {

struct QbeOptions {
    HostOptions host;
    std::string file;
    std::string answer = ":PRIV:__VELTA.DB";
};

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

int runQbe(const QbeOptions& options)
{
    std::string text;
    if (!readText(options.file, text)) {
        std::cerr << "velta qbe: cannot read " << options.file << "\n";
        return 2;
    }
    host::data::Session session(options.host.aliases());
    host::qbe::Query query(session);
    if (!query.readFromString(text) || !query.executeQBE(options.answer)) {
        std::cerr << "velta qbe: " << query.errorMessage() << "\n";
        return 1;
    }
    host::data::TCursor cursor(session);
    if (!cursor.open(options.answer) || !host::report::writeCsv(cursor, std::cout)) {
        std::cerr << "velta qbe: cannot read the answer " << options.answer << ": "
                  << cursor.lastError() << "\n";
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
        = app.add_subcommand("qbe", "Run a QBE query text and print the answer as CSV");
    command->add_option("FILE", options->file, "The query text, or - for standard input")
        ->required();
    options->host.addTo(*command, "wp");
    command->add_option("--answer", options->answer, "The answer table")->capture_default_str();
    command->callback([options, &context] { context.exitCode = runQbe(*options); });
}

} // namespace app
