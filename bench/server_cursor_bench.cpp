// A cursor on a large table of a server's working database: opening it (its count and
// first window of rows), reading the first page of rows, a jump to the middle record, and
// a step forwards and backwards amortised over a page of rows (each row read). Prints the
// figures as NAME=VALUE on one line, for bench/server.sh.
//   server_cursor_bench LOCATION TABLE [PAGE]
#include "host/data/cursor/tcursor.h"
#include "host/data/session.h"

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

/// Steps through `page` rows, reading each; false when a step fails.
bool walk(TCursor& cursor, int page, bool forwards, int64_t& read)
{
    for (int i = 0; i < page; ++i) {
        if (!(forwards ? cursor.nextRecord() : cursor.priorRecord()))
            return false;
        read += static_cast<int64_t>(cursor.value(1).display().size());
    }
    return true;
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
        std::fprintf(stderr, "server_cursor_bench: %s\n", cursor.status().message().c_str());
        return 1;
    }
    const int64_t rows = cursor.nRecords();
    const double open = microseconds(start);
    start = Clock::now();
    int64_t read = static_cast<int64_t>(cursor.value(1).display().size());
    const bool paged = walk(cursor, page - 1, true, read);
    const double firstPage = microseconds(start);
    start = Clock::now();
    const bool jumped = cursor.moveToRecord(rows / 2) && !cursor.value(1).isBlank();
    const double jump = microseconds(start);
    start = Clock::now();
    const bool forwards = walk(cursor, page, true, read);
    const double step = microseconds(start) / page;
    start = Clock::now();
    const bool backwards = walk(cursor, 2 * page, false, read);
    const double back = microseconds(start) / (2 * page);
    const bool ok = paged && jumped && forwards && backwards && read > 0;
    if (!ok)
        std::fprintf(stderr, "server_cursor_bench: %s\n", cursor.status().message().c_str());
    std::printf("rows=%lld open_ms=%.1f page_ms=%.1f jump_ms=%.1f step_us=%.1f back_us=%.1f\n",
        static_cast<long long>(rows), open / 1000, firstPage / 1000, jump / 1000, step, back);
    return ok ? 0 : 1;
}
