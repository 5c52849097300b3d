// How soon a query stops once Cancel is pressed: a join of two tables of N rows each
// (N squared answer rows) is run to its end, then run again and cancelled once a hundredth
// of its rows are found, or written; each stop is timed from the cancel to the end of the
// work, beside the whole run on the same rows. Usage: cancel_stop WORK N (WORK a directory
// or a server's URI).
#include "host/data/import/table_builder.h"
#include "host/data/long_work.h"
#include "host/data/server/server_location.h"
#include "host/data/session.h"
#include "host/qbe/query.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

enum class Phase { None, Finding, Writing };

/// Runs the work on a thread of its own, as the desktop does, and cancels it in `phase`
/// once `at` rows are found or written; the time from the cancel to the work's end.
class Runner final : public host::data::WorkRunner {
public:
    Runner(Phase phase, int64_t at)
        : m_phase(phase)
        , m_at(at)
    {
    }
    void run(std::string_view, const std::function<void(host::data::WorkProgress&)>& work) override
    {
        host::data::WorkProgress progress;
        std::atomic<bool> done {false};
        std::thread worker([&] {
            work(progress);
            done = true;
        });
        if (m_phase != Phase::None) {
            while (!done
                && (m_phase == Phase::Finding ? progress.rowsFound() : progress.rows()) < m_at)
                std::this_thread::yield();
            m_cancelled = Clock::now();
            progress.cancel();
        }
        worker.join();
        m_stopped = Clock::now();
        m_found = progress.rowsFound();
        m_written = progress.rows();
    }
    double stop() const { return seconds(m_stopped - m_cancelled); }
    int64_t found() const { return m_found; }
    int64_t written() const { return m_written; }

private:
    Phase m_phase;
    int64_t m_at;
    Clock::time_point m_cancelled, m_stopped;
    int64_t m_found = 0, m_written = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: cancel_stop WORK N\n");
        return 2;
    }
    const std::string work = argv[1];
    const int64_t n = std::atoll(argv[2]);
    const auto priv
        = std::filesystem::temp_directory_path() / ("velta-cancel-" + std::to_string(getpid()));
    std::filesystem::create_directories(priv);
    host::data::Aliases aliases {work, priv, priv};
    std::string unreadable;
    aliases.workServer = host::data::parseServerLocation(work, unreadable);
    host::data::Session session(aliases);
    const host::data::TableSchema schema {
        {*host::data::FieldDef::make("N", "I"), *host::data::FieldDef::make("M", "I")}, {}};
    for (const char* table : {"LEFT.DB", "RIGHT.DB"}) {
        host::data::TableBuilder builder(session);
        bool built = builder.begin(table, schema, true).ok();
        for (int64_t i = 1; built && i <= n; ++i)
            built = builder.append({i, int64_t {0}}).ok();
        if (!built || !builder.finish().ok()) {
            std::fprintf(stderr, "cancel_stop: can't make %s\n", table);
            return 1;
        }
    }
    const std::string text = "Query\r\n\r\nLEFT.DB | N | M |\r\n | check | _m |\r\n\r\n"
                             "RIGHT.DB | N | M |\r\n | check | _m |\r\n\r\nEndQuery";
    const int64_t rows = n * n;
    const auto run = [&](Phase phase) {
        Runner runner(phase, rows / 100);
        session.setWorkRunner(&runner);
        host::qbe::Query query(session);
        const auto start = Clock::now();
        const bool written = query.readFromString(text) && query.executeQBE(":PRIV:ANSWER.DB");
        const double whole = seconds(Clock::now() - start);
        session.setWorkRunner(nullptr);
        if (written == (phase != Phase::None)) {
            std::fprintf(stderr, "cancel_stop: %s\n", query.errorMessage().c_str());
            std::exit(1);
        }
        return std::make_tuple(whole, runner);
    };
    const auto [whole, all] = run(Phase::None);
    std::printf("%s, %lld answer rows: the whole run %.3f s\n",
        aliases.workServer ? "server" : "directory", static_cast<long long>(rows), whole);
    for (const auto& [phase, name] :
        {std::pair {Phase::Finding, "found"}, std::pair {Phase::Writing, "written"}}) {
        const auto [time, runner] = run(phase);
        std::printf("  cancelled once 1%% of the rows were %s: stopped %.1f ms after Cancel"
                    " (%.2f%% of the whole run), %lld found, %lld written\n",
            name, runner.stop() * 1000, runner.stop() / whole * 100,
            static_cast<long long>(runner.found()), static_cast<long long>(runner.written()));
    }
    std::filesystem::remove_all(priv);
    return 0;
}
