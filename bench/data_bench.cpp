// The table engine on a table of 1,000,000 rows (built once, in a temporary directory):
// opening, walking, searching, inserting, recNo and moveToRecord.
#include "bench/bench_tables.h"
#include "host/data/cursor/tcursor.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace host::data;

namespace {

// Number of rows each table is built with. The insert benchmarks add more, so once they have run
// this is a lower bound. A position or id drawn from 1 to Rows still exists then, since nothing
// here deletes.
constexpr int64_t Rows = 1'000'000;

// Two tables with the same rows. BIG.DB has no key and KEYED.DB is keyed on Id, so a difference in
// timing between them comes from the key.
class Fixture {
public:
    Fixture()
    {
        build("BIG.DB", {});
        build("KEYED.DB", {"Id"});
    }
    Session& session() { return m_tables.session(); }

private:
    void build(const std::string& name, std::vector<std::string> key)
    {
        m_tables.build(
            name, {{"Id", "I"}, {"Name", "A20"}, {"Amount", "N"}}, Rows,
            [](int64_t i) {
                // Row 1000 gives "name 23" (1000 % 977) and amount 10.0. Names repeat every 977
                // rows, while Id is unique and can serve as the key.
                return std::vector<Value> {Value(i), Value("name " + std::to_string(i % 977)),
                    Value(static_cast<double>(i) / 100)};
            },
            std::move(key));
    }

    bench::BenchTables m_tables;
};

Fixture& fixture()
{
    // Built on the first call and shared from then on. Callers fetch it before their timing loop,
    // so building two million rows is not measured. Rows inserted by one benchmark stay for those
    // that run later.
    static Fixture instance;
    return instance;
}

void BM_Open(benchmark::State& state)
{
    auto& session = fixture().session();
    for (auto _ : state) {
        // The cursor is made inside the loop, so every iteration opens from a closed state and its
        // destruction is timed too.
        TCursor cursor(session);
        benchmark::DoNotOptimize(cursor.open("BIG.DB"));
    }
}
BENCHMARK(BM_Open)->Unit(benchmark::kMicrosecond);

// The first step after opening reads the row order of the whole table.
void BM_OpenAndFirstStep(benchmark::State& state)
{
    auto& session = fixture().session();
    for (auto _ : state) {
        TCursor cursor(session);
        benchmark::DoNotOptimize(cursor.open("BIG.DB") && cursor.nextRecord());
    }
}
BENCHMARK(BM_OpenAndFirstStep)->Unit(benchmark::kMillisecond);

// Walks the whole table once per iteration. With `read` set it also fetches a field on each row,
// so the difference from a plain walk is the cost of reading values.
void walk(benchmark::State& state, const char* table, bool read)
{
    TCursor cursor(fixture().session());
    if (!cursor.open(table))
        std::abort();
    // Takes the first step here, so that reading the row order falls outside the timed loop.
    cursor.nextRecord();
    int64_t steps = 0;
    for (auto _ : state) {
        cursor.home();
        // home() already stands on a record, so that record is counted before the first move.
        // Testing first would lose one row per walk.
        do {
            if (read)
                benchmark::DoNotOptimize(cursor.value("Name"));
            ++steps;
        } while (cursor.nextRecord());
    }
    // `steps` sums the rows of all iterations, from which the library reports rows per second.
    state.SetItemsProcessed(steps);
}

void BM_FullWalk(benchmark::State& state)
{
    walk(state, "BIG.DB", false);
}
BENCHMARK(BM_FullWalk)->Unit(benchmark::kMillisecond);

void BM_FullWalkReadingAField(benchmark::State& state)
{
    walk(state, "BIG.DB", true);
}
BENCHMARK(BM_FullWalkReadingAField)->Unit(benchmark::kMillisecond);

void BM_FullWalkKeyed(benchmark::State& state)
{
    walk(state, "KEYED.DB", false);
}
BENCHMARK(BM_FullWalkKeyed)->Unit(benchmark::kMillisecond);

void BM_MoveToRecord(benchmark::State& state)
{
    TCursor cursor(fixture().session());
    if (!cursor.open(state.range(0) ? "KEYED.DB" : "BIG.DB"))
        std::abort();
    // A fixed seed repeats the same sequence of positions in each run, which keeps results
    // comparable.
    std::mt19937_64 random(1);
    // The remainder is 0 to 999,999; adding 1 turns it into a record number from 1 to 1,000,000.
    for (auto _ : state)
        benchmark::DoNotOptimize(cursor.moveToRecord(static_cast<int64_t>(random() % Rows) + 1));
}
BENCHMARK(BM_MoveToRecord)->Arg(0)->Arg(1)->ArgName("keyed");

void BM_RecNo(benchmark::State& state)
{
    TCursor cursor(fixture().session());
    // Positions the cursor at record 500,000 before timing, so the loop measures recNo() alone.
    if (!cursor.open("BIG.DB") || !cursor.moveToRecord(Rows / 2))
        std::abort();
    for (auto _ : state)
        benchmark::DoNotOptimize(cursor.recNo());
}
BENCHMARK(BM_RecNo);

// locate scans the table in SQL (no index on Id); qLocate uses the key's index.
void BM_Locate(benchmark::State& state)
{
    TCursor cursor(fixture().session());
    if (!cursor.open("BIG.DB"))
        std::abort();
    std::mt19937_64 random(2);
    for (auto _ : state) {
        // The drawn id was built into the table, so a miss means a broken search and ends the run
        // instead of timing it.
        if (!cursor.locate("Id", Value(static_cast<int64_t>(random() % Rows) + 1)))
            std::abort();
    }
}
BENCHMARK(BM_Locate)->Unit(benchmark::kMillisecond);

void BM_QLocateKeyed(benchmark::State& state)
{
    TCursor cursor(fixture().session());
    if (!cursor.open("KEYED.DB"))
        std::abort();
    std::mt19937_64 random(3);
    for (auto _ : state) {
        if (!cursor.qLocate({Value(static_cast<int64_t>(random() % Rows) + 1)}))
            std::abort();
    }
}
BENCHMARK(BM_QLocateKeyed)->Unit(benchmark::kMicrosecond);

// One insert is one transaction, synced to disk.
void insert(benchmark::State& state, const char* table, bool middle)
{
    TCursor cursor(fixture().session());
    if (!cursor.open(table) || !cursor.edit())
        std::abort();
    // Static, so the counter also carries on across the three insert benchmarks and both tables.
    // The first new id is 1,000,001, past every built one, which avoids duplicate keys in
    // KEYED.DB.
    static int64_t id = Rows + 1; // the benchmark runs this more than once: keys stay new
    for (auto _ : state) {
        // The middle is worked out anew each time because the table grows: with 1,000,001 records
        // the cursor goes to record 500,000. This positioning is part of the measured time.
        const bool placed = middle ? cursor.moveToRecord(cursor.nRecords() / 2) : cursor.end();
        // The chain stops at the first failing step, and `id` advances only once a new record has
        // been started. postRecord() comes last, after both fields are set.
        if (!placed || !cursor.insertAfterRecord() || !cursor.setValue("Id", Value(id++))
            || !cursor.setValue("Name", Value("new")) || !cursor.postRecord()) {
            std::fprintf(stderr, "insert failed: %s\n", cursor.status().message().c_str());
            std::abort();
        }
    }
}

void BM_InsertAppend(benchmark::State& state)
{
    insert(state, "BIG.DB", false);
}
BENCHMARK(BM_InsertAppend)->Unit(benchmark::kMicrosecond);

void BM_InsertInTheMiddle(benchmark::State& state)
{
    insert(state, "BIG.DB", true);
}
BENCHMARK(BM_InsertInTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_InsertKeyed(benchmark::State& state)
{
    insert(state, "KEYED.DB", false);
}
BENCHMARK(BM_InsertKeyed)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
