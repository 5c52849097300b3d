// Paging a report over a table of a million rows: opening the pages and reading one
// page in the middle, as the preview does when it shows it.
#include "bench_tables.h"
#include "host/report/report.h"
#include "host/report/report_pages.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using host::data::Value;

constexpr int64_t Rows = 1000000;

/// A directory with ROWS.DB (a million rows) and the layout PAGES.VRL, made once.
struct Fixture {
    Fixture()
    {
        tables.build(
            "ROWS.DB", {{"Number", "I"}, {"Label", "A20"}, {"Amount", "N"}}, Rows, [](int64_t i) {
                return std::vector<Value> {
                    Value(i), Value("row " + std::to_string(i)), Value(static_cast<double>(i) / 4)};
            });
        std::ofstream(root / "PAGES.VRL") << "velta-report 1\nobject GTF tableframe\n"
                                             "    TableName \"ROWS.DB\"\nobject GTFHeader band\n"
                                             "    of GTF\n";
    }
    bench::BenchTables tables;
    const std::filesystem::path& root = tables.root();
    host::data::Session& session = tables.session();
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void openPages(benchmark::State& state)
{
    const std::filesystem::path root = fixture().root;
    for (auto _ : state) {
        host::data::Session session(host::data::Aliases {root, root, root});
        host::report::Report report(session, nullptr);
        if (!report.load(":VELTA:PAGES"))
            state.SkipWithError("layout");
        host::report::ReportPages pages(report);
        if (!pages.open())
            state.SkipWithError("open");
        benchmark::DoNotOptimize(pages.pageCount());
    }
}
BENCHMARK(openPages)->Unit(benchmark::kMillisecond);

void readMiddlePage(benchmark::State& state)
{
    host::report::Report report(fixture().session, nullptr);
    if (!report.load(":VELTA:PAGES"))
        state.SkipWithError("layout");
    host::report::ReportPages pages(report);
    if (!pages.open())
        state.SkipWithError("open");
    std::vector<std::vector<Value>> rows;
    const int64_t middle = pages.pageCount() / 2;
    for (auto _ : state) {
        if (!pages.rows(middle, rows))
            state.SkipWithError("rows");
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(readMiddlePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
