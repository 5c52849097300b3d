// Copies every table of a working directory into a server's working database, so that a
// scripted session made for a directory runs again on the server.
//   copy_to_server DIR LOCATION
#include "host/data/server/server_copy.h"
#include "host/data/session.h"
#include "host/data/table.h"

#include <cstdio>

using namespace host::data;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_to_server DIR LOCATION\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::string error;
    const auto server = parseServerLocation(argv[2], error);
    if (!server) {
        std::fprintf(stderr, "copy_to_server: not a server location: %s\n", error.c_str());
        return 2;
    }
    Session session({directory, directory, directory});
    std::vector<std::string> files, tables;
    if (!session.enumDataBaseTables(files, directory.string(), "*")) {
        std::fprintf(stderr, "copy_to_server: can't list %s\n", argv[1]);
        return 1;
    }
    for (const auto& file : files) {
        Table table(session);
        if (table.attach(file) && table.isTable())
            tables.push_back(file);
    }
    if (Status copied = host::data::server::copyTablesToServer(directory, tables, *server);
        !copied.ok()) {
        std::fprintf(stderr, "copy_to_server: %s\n", copied.message().c_str());
        return 1;
    }
    return 0;
}
