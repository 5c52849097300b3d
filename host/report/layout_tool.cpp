// Checks a report layout and copies it into place; the build makes VELTARP with it.
//   velta_report_layout SOURCE DESTINATION [NAME:KIND...]
// Each NAME:KIND (GTF:tableframe) is an object the layout must have.
#include "host/report/report_layout.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

// Validates a layout with the same parser the reports use, checks that it holds the objects asked
// for, and then writes the unchanged text to the destination. The checks come before any writing,
// so a malformed layout or an absent object leaves the destination as it was. Exit code 2 means
// wrong usage, 1 a failed step, 0 success.
int main(int argc, char** argv)
{
    using namespace host::report;
    if (argc < 3) {
        std::cerr << "usage: velta_report_layout SOURCE DESTINATION [NAME:KIND...]\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": can't be read\n";
        return 1;
    }
    const std::string text(std::istreambuf_iterator<char>(in), {});
    std::string error;
    const auto layout = parseLayout(text, error);
    if (!layout) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const std::string wanted = argv[i];
        const std::string name = wanted.substr(0, wanted.find(':'));
        // Skips the colon when there is one: GTF:tableframe gives substr(4), while a bare GTF
        // gives substr(3), an empty kind that matches any object of that name.
        const std::string kind = wanted.substr(name.size() + (name.size() < wanted.size()));
        bool found = false;
        for (const auto& object : layout->objects) {
            // Indexed by ObjectKind, so the order must follow that enum.
            const char* kinds[] = {"label", "tableframe", "band"};
            found = found
                || (object.name == name
                    && (kind.empty() || kind == kinds[static_cast<int>(object.kind)]));
        }
        if (!found) {
            std::cerr << argv[1] << ": the layout has no " << (kind.empty() ? "object" : kind)
                      << " " << name << "\n";
            return 1;
        }
    }
    const std::filesystem::path destination = argv[2];
    const std::filesystem::path partial = destination.string() + ".part";
    {
        // The block closes the stream before the rename below, as Windows may refuse to move an
        // open file.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            std::cerr << destination << ": can't be written\n";
            return 1;
        }
    }
    std::filesystem::rename(partial, destination);
    return 0;
}
