// A cursor on a large table of a server's working database: how long opening it takes,
// counting its rows, a step through a page of rows (each row read), and a jump far down.
//   server_cursor_bench LOCATION TABLE [PAGE]
#include "host/data/session.h"
#include "host/data/tcursor.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace host::data;
using Clock = std::chrono::steady_clock;

namespace {

double microseconds(Clock::time_point since)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: server_cursor_bench LOCATION TABLE [PAGE]\n");
        return 2;
    }
    std::string error;
    Aliases aliases {".", ".", "."};
    aliases.workServer = parseServerLocation(argv[1], error);
    if (!aliases.workServer) {
        std::fprintf(stderr, "server_cursor_bench: %s\n", error.c_str());
        return 2;
    }
    const int page = argc > 3 ? std::stoi(argv[3]) : 1000;
    Session session(aliases);
    TCursor cursor(session);
    auto start = Clock::now();
    if (!cursor.open(argv[2])) {
        std::fprintf(stderr, "server_cursor_bench: %s\n", cursor.lastError().c_str());
        return 1;
    }
    const double open = microseconds(start);
    // The count needs the whole order of the rows, which the cursor reads once.
    start = Clock::now();
    const int64_t rows = cursor.nRecords();
    const double count = microseconds(start);
    start = Clock::now();
    int64_t read = 0;
    for (int i = 0; i < page && cursor.nextRecord(); ++i)
        read += static_cast<int64_t>(cursor.value(1).display().size());
    const double step = microseconds(start) / page;
    start = Clock::now();
    const bool jumped = cursor.moveToRecord(rows / 2) && !cursor.value(1).isBlank();
    const double jump = microseconds(start);
    std::printf("rows %lld  open %.0f ms  count %.0f ms  step %.1f us (a page of %d rows)  "
                "jump %.0f us%s\n",
        static_cast<long long>(rows), open / 1000, count / 1000, step, page, jump,
        jumped ? "" : " (failed)");
    return read > 0 && jumped ? 0 : 1;
}
