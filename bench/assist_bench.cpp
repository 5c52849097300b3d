// The condition assistant on a table of 10^7 rows (or the ROWS given): a filter typed key
// by key into the main form's filter cell, and for each filter the time from its last
// key to the first count the assistant shows (an estimate past a million rows) and to the
// count with the table's own row count; and the time a key takes with the assistant
// following the cell and without it. The peer is the sqlite3 shell counting the same
// rows exactly, in the same run. Headless: the keys go through the runtime as a
// script's do, the counts run on the assistant's worker as on the desktop.
//   assist_bench [ROWS]
#include "bench/bench_tables.h"
#include "bench/peer.h"
#include "host/ui/headless.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using host::data::Value;

double seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

/// The headless driver, noting when the assistant's worker has something to show.
class TimedDriver final : public host::ui::HeadlessDriver {
public:
    TimedDriver(std::ostream& out, std::ostream& err)
        : HeadlessDriver(out, err)
    {
    }
    void wakeForAssistant() override { ++m_wakes; }
    int wakes() const { return m_wakes.load(); }

private:
    std::atomic<int> m_wakes {0};
};

struct Filter {
    int64_t row; // of the included fields: Id, Name, City
    const char* typed; // key by key
    const char* sql; // the same rows counted by the peer
};

constexpr Filter Filters[] = {
    {1, "> 7500000", "\"Id\" > 7500000"},
    {3, "City1..", "\"City\" LIKE 'City1%'"},
    {2, "Name 12..", "\"Name\" LIKE 'Name 12%'"},
};

} // namespace

int main(int argc, char** argv)
{
    const int64_t rows = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    const char* runsGiven = std::getenv("VELTA_BENCH_RUNS");
    const int runs = runsGiven ? std::atoi(runsGiven) : 3;
    bench::BenchTables tables;
    std::fprintf(stderr, "building BIG.DB of %lld rows\n", static_cast<long long>(rows));
    tables.build("BIG.DB", {{"Id", "I"}, {"Name", "A40"}, {"City", "A20"}}, rows, [](int64_t i) {
        return std::vector<Value> {Value(i), Value("Name " + std::to_string((i * 7919) % 9999991)),
            Value("City" + std::to_string(i % 50))};
    });
    tables.build("VLTTBLS.DB", {{"TblName", "A12"}, {"TblDesc", "A20"}}, 1, [](int64_t) {
        return std::vector<Value> {Value("BIG.DB"), Value("Big")};
    });
    for (const char* file : {"VELTA.so", "VELTARP.VRL"})
        std::filesystem::create_symlink(
            std::filesystem::path(VELTA_MODULE_DIR) / file, tables.root() / file);

    std::ostringstream transcript, errors;
    TimedDriver driver(transcript, errors);
    host::ui::Runtime runtime(tables.session(), driver);
    // The main form with the three fields included.
    std::shared_ptr<host::ui::Form> form;
    const auto open = [&] {
        std::string error;
        form = runtime.openForm(":VELTA:VELTA", host::ui::WinStyle::Default, error);
        if (!form) {
            std::fprintf(stderr, "cannot open VELTA: %s\n", error.c_str());
            std::exit(1);
        }
        runtime.clickButton(form->get<host::ui::Button>("IncludeAddAllBtn"));
    };
    open();
    auto& assistant = runtime.assistant();
    const auto cell
        = [&]() -> host::ui::Field& { return form->get<host::ui::Field>("AI_FldFilter"); };
    const auto type = [&](const std::string& text) {
        std::vector<double> keys;
        for (char c : text) {
            host::ui::KeyPress key;
            // Letters and digits by their own codes, a blank as Space, the rest by character only.
            key.code = c >= 'a' && c <= 'z'                        ? c - 'a' + 'A'
                : (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c
                : c == ' '                                         ? host::ui::vk::Space
                                                                   : 0;
            key.character = std::string(1, c);
            const auto start = Clock::now();
            runtime.pressKey(key);
            keys.push_back(seconds(start, Clock::now()));
        }
        return keys;
    };
    const auto clear = [&] {
        runtime.typeText(cell(), "");
        assistant.settle();
    };

    bench::Comparison first("first count shown, after the last key");
    bench::Comparison exact("count with the table's row count");
    std::vector<double> withAssistant, without;
    for (int run = 0; run < runs; ++run) {
        for (const Filter& filter : Filters) {
            runtime.moveToRow(form->get<host::ui::TableFrame>("VELTASRC"), filter.row);
            runtime.focus(cell());
            clear();
            const int wakes = driver.wakes();
            const auto keys = type(filter.typed);
            const auto typed = Clock::now();
            withAssistant.insert(withAssistant.end(), keys.begin(), keys.end());
            // The first thing the worker shows for the last filter, then its last count.
            while (driver.wakes() == wakes)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const auto shown = Clock::now();
            assistant.settle();
            const auto settled = Clock::now();
            first.ours(seconds(typed, shown));
            exact.ours(seconds(typed, settled));
            // The table's row count is read once; after it, each count is one estimate.
            if (run == 0 && &filter == &Filters[0])
                std::printf("first filter on the table: first count shown %.2f ms, with the "
                            "table's row count %.2f ms\n",
                    seconds(typed, shown) * 1e3, seconds(typed, settled) * 1e3);
            if (run == 0)
                std::printf("%s: %s\n", filter.typed,
                    assistant.lines().empty() ? "" : assistant.lines().front().c_str());
            const auto script = tables.root() / "peer.sql";
            std::ofstream(script) << "SELECT count(*) FROM data WHERE " << filter.sql << ";\n";
            const double peer = bench::timeCommand(
                "sqlite3 " + (tables.root() / "BIG.DB").string() + " < " + script.string());
            first.peer(peer);
            exact.peer(peer);
        }
        // The same keys with nothing following the cell.
        runtime.setAssistHandler(*form, [] {});
        for (const Filter& filter : Filters) {
            runtime.moveToRow(form->get<host::ui::TableFrame>("VELTASRC"), filter.row);
            runtime.focus(cell());
            clear();
            const auto keys = type(filter.typed);
            without.insert(without.end(), keys.begin(), keys.end());
        }
        clear();
        runtime.closeAll();
        open();
    }
    first.print();
    exact.print();
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    const auto worst = [](const std::vector<double>& times) {
        return *std::max_element(times.begin(), times.end());
    };
    std::printf("a key with the assistant: median %.3f ms, slowest %.3f ms; without: median "
                "%.3f ms, slowest %.3f ms; added %.3f ms\n",
        median(withAssistant) * 1e3, worst(withAssistant) * 1e3, median(without) * 1e3,
        worst(without) * 1e3, (median(withAssistant) - median(without)) * 1e3);
    return 0;
}
