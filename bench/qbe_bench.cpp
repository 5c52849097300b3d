// The QBE engine's own work on a query text: reading it (parse, bind to the tables,
// plan), and a run into the answer table over small tables.
#include "bench/bench_tables.h"
#include "host/qbe/parser.h"
#include "host/qbe/query.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

using host::data::Value;

/// Tables T1 to T3 with a thousand rows each, made once.
struct Fixture {
    Fixture()
    {
        for (const char* name : {"T1.DB", "T2.DB", "T3.DB"}) {
            // Row 205 becomes "a5", "b205", 205. Column a has 100 distinct values shared by ten
            // rows each, while b is unique within a table.
            tables.build(name, {{"a", "A10"}, {"b", "A10"}, {"n", "N"}}, 1000, [](int64_t i) {
                return std::vector<Value> {Value("a" + std::to_string(i % 100)),
                    Value("b" + std::to_string(i)), Value(static_cast<double>(i))};
            });
        }
    }
    bench::BenchTables tables;
    // Refers into `tables`, so it must stay declared after it: members are initialized in
    // declaration order.
    host::data::Session& session = tables.session();
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

// T1 and T2 each appear twice, with different columns. _A1 links T1.a with T2.a, and _B2 links
// T2.b with T3.b, so binding has to connect all three tables.
const std::string Text = "QUERY\r\n\r\n"
                         ":WORK:T1.DB | a | \r\n | check  _A1, a1.. | \r\n\r\n"
                         ":WORK:T1.DB | n | \r\n | check >500 or <10 | \r\n\r\n"
                         ":WORK:T2.DB | b | \r\n | check  _B2 | \r\n\r\n"
                         ":WORK:T3.DB | b | \r\n | check  _B2, not b9.. | \r\n\r\n"
                         ":WORK:T2.DB | a | \r\n | _A1 | \r\n\r\n"
                         "\r\nENDQUERY";

void parseText(benchmark::State& state)
{
    for (auto _ : state) {
        // Fresh results for each iteration, so no parse starts from what the last one left behind.
        host::qbe::QueryText text;
        host::qbe::QueryError error;
        benchmark::DoNotOptimize(host::qbe::parseQueryText(Text, text, error));
    }
}
BENCHMARK(parseText);

void readText(benchmark::State& state)
{
    // One Query is reused, so each iteration reads the text over the previous reading.
    host::qbe::Query query(fixture().session);
    for (auto _ : state) {
        if (!query.readFromString(Text))
            state.SkipWithError(query.errorMessage().c_str());
    }
}
BENCHMARK(readText)->Unit(benchmark::kMicrosecond);

void runText(benchmark::State& state)
{
    host::qbe::Query query(fixture().session);
    // Reading happens once, outside the timing. An error reported here keeps the loop below from
    // running at all.
    if (!query.readFromString(Text))
        state.SkipWithError(query.errorMessage().c_str());
    for (auto _ : state) {
        // Each iteration writes to the same answer table, so later runs meet the answer of the one
        // before.
        if (!query.executeQBE(":PRIV:ANSWER.DB"))
            state.SkipWithError(query.errorMessage().c_str());
    }
}
BENCHMARK(runText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
