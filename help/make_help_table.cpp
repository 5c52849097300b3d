// make_help_table: builds the help table VELTAHLP.DB from its Markdown sources at build
// time. Refuses (and writes nothing) when a source is malformed or a row would never be
// found by the help lookup.
#include "help/help_source.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv)
{
    CLI::App app {"Writes the help table from its Markdown sources, one row per section"};
    std::string output;
    std::vector<std::string> sources;
    app.add_option("--output", output, "The table to write (VELTAHLP.DB)")->required();
    app.add_option("sources", sources, "Markdown sources, read in the order given")->required();
    CLI11_PARSE(app, argc, argv);

    std::vector<help::HelpRow> rows;
    std::vector<std::string> errors;
    for (const auto& source : sources) {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            std::cerr << source << ": cannot read\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        help::parseHelpSource(text.str(), source, rows, errors);
    }
    help::checkHelpRows(rows, errors);
    for (const auto& e : errors)
        std::cerr << e << '\n';
    if (!errors.empty())
        return 1;

    std::string error;
    if (!help::writeHelpTable(output, rows, error)) {
        std::cerr << "make_help_table: " << error << '\n';
        return 1;
    }
    return 0;
}
